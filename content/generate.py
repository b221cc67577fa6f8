#!/usr/bin/env python3
"""Writes the SVG sources of the sample album (photo/*.svg), the folder items (pic/Spare/*.svg)
and the strip background tiles (backgrounds/*.svg). Commit what it writes.

The portraits are 480 x 500, frontal, the face centred near (216, 200) so that the catalog's
hair styles sit on it where they are first placed.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(path, w, h, body):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def portrait(bg1, bg2, skin, shadow, hair, shirt, collar, lips, eyes, brows_col, long_hair=False, beard=None):
    cx, cy = 216, 205
    b = [f'<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{bg1}"/>'
         f'<stop offset="1" stop-color="{bg2}"/></linearGradient>'
         f'<radialGradient id="face" cx="0.45" cy="0.4" r="0.7"><stop offset="0" stop-color="{skin}"/>'
         f'<stop offset="1" stop-color="{shadow}"/></radialGradient></defs>',
         '<rect width="480" height="500" fill="url(#bg)"/>',
         f'<circle cx="380" cy="90" r="120" fill="{bg1}" opacity="0.35"/>']
    # hair behind the head (tied back, so catalog hair can go on top)
    if long_hair:
        b.append(f'<path d="M{cx - 90} 150 C{cx - 120} 300 {cx - 110} 380 {cx - 80} 430 H{cx + 80} C{cx + 110} 380 {cx + 120} 300 {cx + 90} 150z" fill="{hair}"/>')
    # shoulders and clothes
    b.append(f'<path d="M20 500 C30 400 100 360 170 345 L262 345 C332 360 410 400 420 500z" fill="{shirt}"/>')
    if long_hair:
        # an open, rounded neckline: a necklace lies on skin, over the collarbones
        b.append(f'<path d="M{cx - 86} 350 C{cx - 60} 436 {cx + 60} 436 {cx + 86} 350 L{cx + 40} 330 L{cx - 40} 330z" fill="{shadow}"/>')
        for s in (-1, 1):
            b.append(f'<path d="M{cx + s * 10} 384 C{cx + s * 30} 376 {cx + s * 52} 372 {cx + s * 72} 368" fill="none" '
                     f'stroke="#2A1810" stroke-width="3" stroke-linecap="round" opacity="0.16"/>')
            b.append(f'<path d="M{cx + s * 12} 380 C{cx + s * 30} 372 {cx + s * 52} 368 {cx + s * 70} 364" fill="none" '
                     f'stroke="{skin}" stroke-width="2.5" stroke-linecap="round" opacity="0.3"/>')
        b.append(f'<path d="M{cx - 86} 350 C{cx - 60} 436 {cx + 60} 436 {cx + 86} 350" fill="none" stroke="{collar}" '
                 f'stroke-width="6" stroke-linecap="round"/>')
    else:
        # a shirt under the jumper: its collar stands round the neck, where a tie's knot sits
        b.append(f'<path d="M{cx - 40} 330 L{cx - 40} 370 C{cx - 20} 400 {cx + 20} 400 {cx + 40} 370 L{cx + 40} 330z" fill="{shadow}"/>')
        b.append(f'<path d="M{cx - 42} 330 L{cx - 50} 348 L{cx} 436 L{cx + 50} 348 L{cx + 42} 330 L{cx} 352z" fill="{collar}"/>')
        b.append(f'<path d="M{cx} 360 L{cx} 436" stroke="#2A1810" stroke-width="1.5" opacity="0.15"/>')
        for s in (-1, 1):
            wing = (f'M{cx + s * 40} 322 L{cx + s * 3} 356 L{cx + s * 18} 384 L{cx + s * 50} 346z')
            b.append(f'<path d="{wing}" fill="#2A1810" opacity="0.12" transform="translate({s * 2} 3)"/>')
            b.append(f'<path d="{wing}" fill="{collar}" stroke="#2A1810" stroke-opacity="0.25" stroke-width="1.2" stroke-linejoin="round"/>')
        b.append(f'<path d="M{cx - 46} 350 L{cx} 430 L{cx + 46} 350 L{cx + 56} 356 L{cx} 448 L{cx - 56} 356z" fill="#2A1810" opacity="0.22"/>')
    # neck
    b.append(f'<path d="M{cx - 38} 280 L{cx - 40} 360 C{cx - 20} 380 {cx + 20} 380 {cx + 40} 360 L{cx + 38} 280z" fill="{shadow}"/>')
    # ears
    for s in (-1, 1):
        b.append(f'<ellipse cx="{cx + s * 82}" cy="{cy + 10}" rx="14" ry="24" fill="{shadow}"/>')
        b.append(f'<path d="M{cx + s * 86} {cy - 6} C{cx + s * 92} {cy + 2} {cx + s * 92} {cy + 18} {cx + s * 84} {cy + 26}" fill="none" '
                 f'stroke="#2A1810" stroke-width="3" stroke-linecap="round" opacity="0.2"/>')
    # face
    b.append(f'<ellipse cx="{cx}" cy="{cy}" rx="80" ry="106" fill="url(#face)"/>')
    # close-cropped or tied-back hair, its hairline high in the middle so the catalog's hair styles cover it
    b.append(f'<path d="M{cx - 88} {cy + 4} C{cx - 100} {cy - 92} {cx - 62} {cy - 130} {cx} {cy - 130} '
             f'C{cx + 62} {cy - 130} {cx + 100} {cy - 92} {cx + 88} {cy + 4} C{cx + 82} {cy - 40} {cx + 70} {cy - 62} {cx + 30} {cy - 78} '
             f'C{cx + 10} {cy - 68} {cx - 30} {cy - 74} {cx - 58} {cy - 64} C{cx - 76} {cy - 50} {cx - 84} {cy - 26} {cx - 88} {cy + 4}z" fill="{hair}"/>')
    b.append(f'<path d="M{cx - 52} {cy - 104} C{cx - 20} {cy - 122} {cx + 30} {cy - 120} {cx + 56} {cy - 100}" fill="none" '
             f'stroke="#F6F2EA" stroke-width="8" stroke-linecap="round" opacity="0.12"/>')
    # brows, eyes, nose, mouth
    for s in (-1, 1):
        ex = cx + s * 34
        b.append(f'<path d="M{ex - 20} {cy - 28} q20 -10 40 {-2 * s}" fill="none" stroke="{brows_col}" stroke-width="5" stroke-linecap="round"/>')
        b.append(f'<ellipse cx="{ex}" cy="{cy - 5}" rx="15" ry="8" fill="#F6F2EA"/>')
        b.append(f'<circle cx="{ex}" cy="{cy - 5}" r="7" fill="{eyes}"/><circle cx="{ex}" cy="{cy - 5}" r="3" fill="#15110F"/>')
        b.append(f'<circle cx="{ex + 2}" cy="{cy - 8}" r="1.8" fill="#F6F2EA"/>')
        b.append(f'<path d="M{ex - 16} {cy - 6} q16 -12 32 0" fill="none" stroke="#3A2A22" stroke-width="2.5"/>')
    b.append(f'<path d="M{cx - 4} {cy + 5} q-6 26 -2 30 q6 4 14 0" fill="none" stroke="{shadow}" stroke-width="3" stroke-linecap="round"/>')
    b.append(f'<path d="M{cx - 26} {cy + 58} q26 16 52 0 q-26 8 -52 0z" fill="{lips}" stroke="{lips}" stroke-width="3" stroke-linejoin="round"/>')
    if beard:
        b.append(f'<path d="M{cx - 78} {cy + 20} C{cx - 70} {cy + 110} {cx + 70} {cy + 110} {cx + 78} {cy + 20} '
                 f'C{cx + 60} {cy + 70} {cx + 30} {cy + 50} {cx} {cy + 48} C{cx - 30} {cy + 50} {cx - 60} {cy + 70} {cx - 78} {cy + 20}z" fill="{beard}" opacity="0.85"/>')
    # cheeks
    for s in (-1, 1):
        b.append(f'<ellipse cx="{cx + s * 48}" cy="{cy + 32}" rx="16" ry="10" fill="#E38B7A" opacity="0.25"/>')
    b.append(modelling(cx, cy))
    return "".join(b)


def modelling(cx, cy):
    """Light and shade as a photograph has them, so a face detector finds the drawn face: the
    face rounds off into shadow at its edges, the eyes sit in darker sockets, the nose casts a
    shadow and the chin shades the neck."""
    soft = ('<radialGradient id="{id}" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#2A1810" '
            'stop-opacity="{a}"/><stop offset="1" stop-color="#2A1810" stop-opacity="0"/></radialGradient>')
    g = ['<defs>',
         soft.format(id="socket", a=0.55), soft.format(id="nose", a=0.45), soft.format(id="chin", a=0.6),
         '<radialGradient id="round" cx="0.5" cy="0.45" r="0.55"><stop offset="0.6" stop-color="#2A1810" '
         'stop-opacity="0"/><stop offset="1" stop-color="#2A1810" stop-opacity="0.45"/></radialGradient>',
         '</defs>',
         f'<ellipse cx="{cx}" cy="{cy}" rx="80" ry="106" fill="url(#round)"/>',
         f'<ellipse cx="{cx}" cy="{cy + 112}" rx="52" ry="26" fill="url(#chin)"/>']
    for s in (-1, 1):
        g.append(f'<ellipse cx="{cx + s * 34}" cy="{cy - 10}" rx="30" ry="20" fill="url(#socket)"/>')
        g.append(f'<ellipse cx="{cx + s * 9}" cy="{cy + 20}" rx="9" ry="24" fill="url(#nose)"/>')
        g.append(f'<ellipse cx="{cx + s * 7}" cy="{cy + 36}" rx="4.5" ry="3" fill="#3A2218" opacity="0.7"/>')
    g.append(f'<path d="M{cx - 24} {cy + 62} q24 6 48 0" fill="none" stroke="#3A1A16" stroke-width="3" '
             'stroke-linecap="round" opacity="0.8"/>')
    return "".join(g)


PORTRAITS = {
    "anna": ("#CFE3E6", "#8FB9BF", "#F5D7C0", "#DDB096", "#3B2A22", "#7B3F69", "#F2E4D4", "#C0505A", "#4E6B3A", "#3B2A22", True, None),
    "bella": ("#F3E3C8", "#D9B98A", "#F0C9A8", "#D3A27E", "#1E1A1A", "#1F5F66", "#E9DCC6", "#B5404A", "#3A2A1E", "#1E1A1A", True, None),
    "chen": ("#E1E6EE", "#A9B7CC", "#EEC9A4", "#CFA17A", "#15110F", "#2B3A55", "#EDEFF3", "#B0645A", "#2A1E16", "#15110F", False, None),
    "david": ("#E6E0D4", "#B8A98E", "#E2B48E", "#BC8A64", "#4A2E1E", "#5E7A4A", "#E7E2D6", "#A0584E", "#3C5A7A", "#4A2E1E", False, "#4A2E1E"),
    "emma": ("#F4DCDC", "#D9A3A8", "#F8DEC8", "#E3B89C", "#B5652E", "#3C6E5A", "#F4EEE4", "#D0606A", "#3C7A9A", "#8A4A22", True, None),
    "feng": ("#DDEBD8", "#9EBF98", "#C98F66", "#A66E48", "#1E1A1A", "#B0303A", "#F0E6D8", "#8E4A40", "#2A1E16", "#1E1A1A", False, None),
}


def tile(name, body):
    write(f"backgrounds/{name}.svg", 64, 64, body)


if __name__ == "__main__":
    for name, args in PORTRAITS.items():
        write(f"photo/{name}.svg", 480, 500, portrait(*args))
    tile("cream-diamonds", '<rect width="64" height="64" fill="#FBF5E6"/>'
         '<path d="M32 4 L60 32 L32 60 L4 32z" fill="none" stroke="#EADDBF" stroke-width="1.5"/>'
         '<circle cx="32" cy="32" r="2.5" fill="#E2CF9F"/>')
    tile("teal-dots", '<rect width="64" height="64" fill="#EEF4F2"/>'
         + "".join(f'<circle cx="{x}" cy="{y}" r="3" fill="#CFE1DE"/>' for x, y in ((16, 16), (48, 48)))
         + "".join(f'<circle cx="{x}" cy="{y}" r="1.6" fill="#DCE9E6"/>' for x, y in ((48, 16), (16, 48))))
    tile("linen", '<rect width="64" height="64" fill="#F6F0E4"/>'
         + "".join(f'<path d="M0 {y + 0.5} H64" stroke="#ECE3D0" stroke-width="1"/>' for y in range(0, 64, 4))
         + "".join(f'<path d="M{x + 0.5} 0 V64" stroke="#EFE7D6" stroke-width="1"/>' for x in range(2, 64, 6)))
    tile("plum-petals", '<rect width="64" height="64" fill="#F8F0F2"/>'
         + "".join(f'<ellipse cx="32" cy="24" rx="4" ry="8" fill="#EBD5DD" transform="rotate({r} 32 32)"/>' for r in range(0, 360, 72))
         + '<circle cx="32" cy="32" r="3" fill="#E6C9A0"/>'
         '<circle cx="0" cy="0" r="3" fill="#EBD5DD"/><circle cx="64" cy="0" r="3" fill="#EBD5DD"/>'
         '<circle cx="0" cy="64" r="3" fill="#EBD5DD"/><circle cx="64" cy="64" r="3" fill="#EBD5DD"/>')
    # Two folder items for the spare category (they take that category's first strip page).
    write("pic/Spare/silk-scarf.svg", 120, 120,
          '<path d="M10 30 C40 10 80 10 110 30 L96 52 C70 40 50 40 24 52z" fill="#1F5F66"/>'
          '<path d="M24 52 C50 40 70 40 96 52 L84 110 L64 70 L56 110 L40 60z" fill="#2C7780"/>'
          + "".join(f'<circle cx="{x}" cy="{y}" r="3" fill="#D6A943"/>' for x, y in ((30, 30), (60, 22), (90, 30), (60, 50), (48, 80), (72, 80)))
          + '<path d="M10 30 C40 10 80 10 110 30" fill="none" stroke="#D6A943" stroke-width="3"/>')
    write("pic/Spare/pearl-hairpin.svg", 120, 120,
          '<path d="M20 104 L92 32" stroke="#A97F22" stroke-width="5" stroke-linecap="round"/>'
          + "".join(f'<circle cx="{92 + dx}" cy="{32 + dy}" r="9" fill="#EFE6D6" stroke="#BFAF94" stroke-width="1.5"/>'
                    for dx, dy in ((0, -14), (13, -4), (8, 12), (-8, 12), (-13, -4)))
          + '<circle cx="92" cy="32" r="7" fill="#7B3F69"/><circle cx="89" cy="29" r="2" fill="#F7F4EE"/>')
