#!/usr/bin/env python3
"""Writes the sample catalog's SVG sources, goodsinfo.txt and items.txt beside this script.

For every item ItemId two drawings: svg/ItemId.svg (the catalog picture, 216 x 264, the strip's
proportions) and svg/ItemId_1.svg (the layer picture at its layer size). White (255, 255, 255) is
the empty colour of a layer, so no drawing uses pure white inside an item: highlights are
off-white. items.txt lists "NAME WIDTH HEIGHT" for the renderer. Commit what it writes.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "svg")
CAT_W, CAT_H = 216, 264
HI = "#F7F4EE"  # highlight: never pure white
items = []       # (name, w, h)
goods = []       # "ItemId=description"
fits = []        # "ItemId x1 y1 x2 y2": the two anchor points in the layer picture


def write(name, w, h, body, vb=None):
    vb = vb or f"0 0 {w} {h}"
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}">\n{body}\n</svg>\n')
    items.append((name, w, h))


def add(item_id, layer_w, layer_h, drawing, desc, catalog_extra="", catalog_box=None, fit=None):
    """drawing: SVG of the item in layer coordinates; fit: its two anchor points there, as the
    category's fitting rule reads them (x1, y1, x2, y2)."""
    write(item_id + "_1", layer_w, layer_h, drawing)
    if fit:
        fits.append(f"{item_id} " + " ".join(f"{v:g}" for v in fit))
    # Catalog picture: the item centred on a soft floor shadow with its code beneath.
    bx, by, bw, bh = catalog_box or (0, 0, layer_w, layer_h)
    avail_w, avail_h = CAT_W - 36, CAT_H - 70
    s = min(avail_w / bw, avail_h / bh)
    tx = (CAT_W - bw * s) / 2 - bx * s
    ty = 18 + (avail_h - bh * s) / 2 - by * s
    body = (f'<ellipse cx="108" cy="{18 + avail_h + 14}" rx="70" ry="7" fill="#EDEAE4"/>'
            f'<g transform="translate({tx:.2f} {ty:.2f}) scale({s:.4f})">{catalog_extra}{drawing}</g>'
            f'<text x="108" y="252" text-anchor="middle" font-family="DejaVu Sans, sans-serif" font-size="11" '
            f'letter-spacing="1.5" fill="#8C857A">{item_id}</text>')
    write(item_id, CAT_W, CAT_H, body)
    goods.append(f"{item_id}={desc}")


def shade(hex_colour, f):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    if f >= 0:
        r, g, b = (int(c + (250 - c) * f) for c in (r, g, b))
    else:
        r, g, b = (int(c * (1 + f)) for c in (r, g, b))
    return f"#{min(r, 250):02X}{min(g, 250):02X}{min(b, 250):02X}"


# ---------------------------------------------------------------------------------- hair styles
# Layer 465 x 465; the face oval (left empty) is centred at (232, 235), 164 wide, 216 high.
CX = 232


def hair(colour, end_y, volume, fringe, curls=0, bun=False, part=0, tails=False):
    w = volume
    dark, light = shade(colour, -0.35), shade(colour, 0.35)
    we = w - 10 if end_y > 330 else w - 25
    # outer contour, left bottom -> crown -> right bottom
    def outer():
        return (f"M{CX - we} {end_y} C{CX - w - 12} {end_y - 90} {CX - w - 4} 150 {CX - w + 18} 120 "
                f"C{CX - w + 45} 75 {CX - 55} 52 {CX} 52 C{CX + 55} 52 {CX + w - 45} 75 {CX + w - 18} 120 "
                f"C{CX + w + 4} 150 {CX + w + 12} {end_y - 90} {CX + we} {end_y}")
    inner_bottom = min(end_y, 350)
    fr = {"straight": f"L{CX + 86} 178 C{CX + 40} 190 {CX - 40} 190 {CX - 86} 178",
          "side": f"L{CX + 88} 160 C{CX + 40} 130 {CX - 20} 150 {CX - 86} 205",
          "none": f"L{CX + 84} 165 C{CX + 60} 118 {CX - 60} 118 {CX - 84} 165",
          "part": f"L{CX + 86} 175 C{CX + 60} 140 {CX + part} 118 {CX + part} 118 C{CX + part - 30} 140 {CX - 70} 150 {CX - 88} 190"}[fringe]
    path = (outer() + f" L{CX + we - 30} {end_y} C{CX + 95} {end_y - 40} {CX + 92} {inner_bottom - 40} {CX + 88} 240 "
            + fr + f" L{CX - 88} 240 C{CX - 92} {inner_bottom - 40} {CX - 95} {end_y - 40} {CX - we + 30} {end_y}Z")
    g = f'<path d="{path}" fill="{colour}" stroke="{dark}" stroke-width="3" stroke-linejoin="round"/>'
    if curls:
        r = curls
        n = int(2 * math.pi * w / (r * 1.6))
        circles = []
        for i in range(n):
            a = math.pi * (1.05 + 0.9 * i / (n - 1))
            x, y = CX + (w + 4) * math.cos(a), 175 + (end_y - 175) * 0.0 + 130 * math.sin(a)
            circles.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="{colour}" stroke="{dark}" stroke-width="2"/>')
        for side in (-1, 1):
            for k in range(6):
                y = 180 + k * (end_y - 200) / 5
                circles.append(f'<circle cx="{CX + side * (w - 2 - k * 2):.1f}" cy="{y:.1f}" r="{r}" fill="{colour}" stroke="{dark}" stroke-width="2"/>')
        g = "".join(circles) + g
    if bun:
        g = (f'<circle cx="{CX}" cy="48" r="46" fill="{colour}" stroke="{dark}" stroke-width="3"/>'
             f'<path d="M{CX - 30} 40 C{CX - 10} 20 {CX + 20} 24 {CX + 32} 46" fill="none" stroke="{light}" stroke-width="5" opacity="0.5" stroke-linecap="round"/>'
             + g)
    if tails:
        for side in (-1, 1):
            x = CX + side * (w - 5)
            g = (f'<path d="M{x - 22} 250 C{x - 34} 330 {x - 10} 400 {x + side * 4} 455 C{x + 18} 400 {x + 30} 330 {x + 20} 250Z" '
                 f'fill="{colour}" stroke="{dark}" stroke-width="3"/>'
                 + "".join(f'<path d="M{x - 16} {280 + 40 * k} q16 14 32 0" fill="none" stroke="{dark}" stroke-width="3"/>' for k in range(4))
                 + g)
    # strands and a sheen on the crown
    # strands on the crown (above every hairline) and down the sides (outside the face opening)
    strands = "".join(
        f'<path d="M{CX + o * 0.4} 58 C{CX + o * 0.9} 72 {CX + o * 1.3} 92 {CX + o * 1.6} 112" fill="none" '
        f'stroke="{dark}" stroke-width="2" opacity="0.45"/>' for o in (-60, -36, -12, 12, 36, 60))
    for side in (-1, 1):
        for k in range(3):
            x0 = CX + side * (w - 30 + 8 * k)
            strands += (f'<path d="M{x0} 140 C{x0 + side * 6} 200 {x0 + side * 4} {end_y - 60} {CX + side * (we - 12 - 6 * k)} {end_y - 14}" '
                        f'fill="none" stroke="{dark}" stroke-width="2" opacity="0.4"/>') if end_y > 280 and w - 30 > 96 else ""
    sheen = (f'<path d="M{CX - 70} 100 C{CX - 40} 70 {CX + 30} 66 {CX + 66} 92" fill="none" stroke="{light}" '
             f'stroke-width="14" stroke-linecap="round" opacity="0.45"/>')
    return g + strands + sheen


MANNEQUIN = ('<path d="M150 470 C150 420 180 400 195 390 L195 330 L269 330 L269 390 C284 400 314 420 314 470Z" fill="#EED8C3"/>'
             '<ellipse cx="232" cy="235" rx="86" ry="112" fill="#F3DFCB"/>'
             '<ellipse cx="146" cy="245" rx="12" ry="22" fill="#EED8C3"/><ellipse cx="318" cy="245" rx="12" ry="22" fill="#EED8C3"/>'
             '<path d="M196 232q14-8 28 0M240 232q14-8 28 0" fill="none" stroke="#8C6B57" stroke-width="6" stroke-linecap="round"/>'
             '<path d="M226 250 q-6 22 6 26" fill="none" stroke="#D9B89E" stroke-width="5" stroke-linecap="round"/>'
             '<path d="M210 298q22 14 44 0" fill="none" stroke="#C98A7A" stroke-width="7" stroke-linecap="round"/>')

HAIR = [
    ("#2B2220", 260, 120, "straight", {}, "清爽短发|适合圆脸，打理方便"),
    ("#4A2E1E", 345, 128, "straight", {}, "齐刘海波波头|显脸小，减龄首选"),
    ("#1E1A1A", 455, 130, "none", {}, "黑长直发|柔顺垂坠，气质温婉"),
    ("#7A4A2A", 440, 140, "side", {"curls": 0}, "栗色侧分长发|层次自然，适合鹅蛋脸"),
    ("#C99A5B", 360, 132, "part", {"part": 30}, "蜂蜜金中长发|明亮提气色"),
    ("#5C3324", 300, 122, "side", {"bun": True}, "优雅丸子头|清爽利落，适合正式场合"),
    ("#3B2A25", 330, 150, "none", {"curls": 18}, "蓬松羊毛卷|俏皮活力"),
    ("#8E3B2E", 455, 136, "straight", {"tails": True}, "酒红双马尾|甜美可爱"),
    ("#9A9690", 275, 118, "part", {"part": -20}, "雾银短发|时尚个性"),
    ("#6B4030", 410, 150, "side", {"curls": 14}, "焦糖大波浪|浪漫女人味"),
    ("#2E2A33", 240, 114, "part", {"part": 40}, "经典男士侧分|干练商务"),
    ("#B5652E", 380, 128, "straight", {"bun": True}, "铜棕半扎发|温柔知性"),
]


def write_hair():
    for i, (c, end, vol, fr, opts, desc) in enumerate(HAIR, 1):
        add(f"HS{i}", 465, 465, hair(c, end, vol, fr, **opts), desc, catalog_extra=MANNEQUIN,
            catalog_box=(32, 0, 400, 489), fit=(CX - 86, 232, CX + 86, 232))


# ---------------------------------------------------------------------------------- glasses
def lens_path(kind, cx, cy):
    if kind == "round":
        return f'<circle cx="{cx}" cy="{cy}" r="28"/>'
    if kind == "rect":
        return f'<rect x="{cx - 34}" y="{cy - 20}" width="68" height="40" rx="7"/>'
    if kind == "square":
        return f'<rect x="{cx - 33}" y="{cy - 25}" width="66" height="50" rx="12"/>'
    if kind == "oval":
        return f'<ellipse cx="{cx}" cy="{cy}" rx="34" ry="23"/>'
    if kind == "aviator":
        return (f'<path d="M{cx - 34} {cy - 20} h68 c2 22-8 44-32 44 c-24 0-38-20-36-44z"/>')
    if kind == "cat":
        return (f'<path d="M{cx - 36} {cy - 18} c20-8 50-8 72-14 c-2 26-14 44-38 44 c-20 0-32-14-34-30z"/>')
    if kind == "hex":
        pts = " ".join(f"{cx + 32 * math.cos(math.radians(a)):.1f},{cy + 28 * math.sin(math.radians(a)):.1f}" for a in range(0, 360, 60))
        return f'<polygon points="{pts}"/>'
    if kind == "heart":
        return (f'<path d="M{cx} {cy + 26} C{cx - 40} {cy} {cx - 34} {cy - 30} {cx - 14} {cy - 24} C{cx - 6} {cy - 22} {cx} {cy - 14} {cx} {cy - 10} '
                f'C{cx} {cy - 14} {cx + 6} {cy - 22} {cx + 14} {cy - 24} C{cx + 34} {cy - 30} {cx + 40} {cy} {cx} {cy + 26}z"/>')
    raise ValueError(kind)


def glasses(kind, frame, width, tint=None, mirror_right=True, brow=None):
    out = []
    for cx in (55, 145):
        shape = lens_path(kind, cx, 36)
        if kind == "cat" and cx == 55:
            shape = f'<g transform="translate(110 0) scale(-1 1)">{lens_path(kind, 55, 36)}</g>'
        if tint:
            out.append(f'<g fill="{tint}" opacity="1">{shape}</g>')
            out.append(f'<g fill="none" stroke="{shade(tint, 0.5)}" stroke-width="3" opacity="0.6" transform="translate(-4 -3)">'
                       f'<path d="M{cx - 18} {30} q6-8 16-9"/></g>')
        else:
            out.append(f'<path d="M{cx - 16} 26 l10-8" stroke="#D9E2E8" stroke-width="3" stroke-linecap="round"/>')
        out.append(f'<g fill="none" stroke="{frame}" stroke-width="{width}" stroke-linejoin="round">{shape}</g>')
    if brow:
        out.append(f'<path d="M22 18 q33-10 66 0 M112 18 q33-10 66 0" fill="none" stroke="{brow}" stroke-width="8" stroke-linecap="round"/>')
    out.append(f'<path d="M86 30 q14-10 28 0" fill="none" stroke="{frame}" stroke-width="{max(width - 1, 2)}" stroke-linecap="round"/>')
    out.append(f'<path d="M20 28 L4 24 M180 28 L196 24" stroke="{frame}" stroke-width="{max(width - 1, 2.5)}" stroke-linecap="round"/>')
    return "".join(out)


GLASSES = [
    ("round", "#2A2A2A", 4, None, None, "复古圆框眼镜|文艺书卷气"),
    ("rect", "#1F3B5C", 5, None, None, "深海蓝方框|商务百搭"),
    ("cat", "#7B2D4A", 5, None, None, "猫眼框眼镜|妩媚复古"),
    ("aviator", "#B8934A", 3, "#3E4A3A", None, "金属飞行员墨镜|防紫外线"),
    ("oval", "#8A6A4A", 4, None, None, "玳瑁色椭圆框|温和气质"),
    ("rect", "#2A2A2A", 3, None, "#2A2A2A", "眉线框眼镜|精英感"),
    ("hex", "#A8893E", 3, None, None, "六边形金丝框|轻奢设计"),
    ("square", "#111111", 7, "#2B2B30", None, "黑色大方框墨镜|明星同款"),
    ("round", "#C0392B", 5, None, None, "红色圆框|活泼亮眼"),
    ("oval", "#6E7B85", 2.5, None, None, "无边感细框|轻至十二克"),
    ("heart", "#D6478A", 4, "#E89AB8", None, "爱心墨镜|度假拍照必备"),
    ("square", "#3C6E5A", 5, None, None, "墨绿板材方框|学院风"),
]


def write_glasses():
    for i, (kind, frame, width, tint, brow, desc) in enumerate(GLASSES, 1):
        add(f"GL{i}", 200, 70, glasses(kind, frame, width, tint, brow=brow), desc, fit=(55, 36, 145, 36))


# ---------------------------------------------------------------------------------- ear drops
def eardrop(metal, drop, kind):
    g = [f'<path d="M15 3 c-6 0-7 8-2 9" fill="none" stroke="{metal}" stroke-width="2" stroke-linecap="round"/>',
         f'<circle cx="15" cy="13" r="3" fill="{metal}"/>']
    if kind == "pearl":
        g += [f'<path d="M15 16v30" stroke="{metal}" stroke-width="1.6"/>',
              f'<circle cx="15" cy="58" r="12" fill="{drop}" stroke="#BFAF94" stroke-width="1.5"/><circle cx="11" cy="54" r="3.5" fill="{HI}" opacity="0.9"/>']
    elif kind == "tear":
        g += [f'<path d="M15 16v14" stroke="{metal}" stroke-width="1.6"/>',
              f'<path d="M15 30 c10 16 13 26 13 34 a13 13 0 0 1-26 0 c0-8 3-18 13-34z" fill="{drop}" stroke="{metal}" stroke-width="2"/>',
              f'<path d="M10 64 c0-6 2-10 4-14" fill="none" stroke="{HI}" stroke-width="2" stroke-linecap="round"/>']
    elif kind == "tassel":
        g += [f'<rect x="11" y="16" width="8" height="10" rx="2" fill="{metal}"/>']
        g += [f'<path d="M{12 + k} 26 L{6 + 3 * k} 86" stroke="{drop}" stroke-width="2" stroke-linecap="round"/>' for k in range(7)]
    elif kind == "hoop":
        g += [f'<circle cx="15" cy="50" r="13" fill="none" stroke="{metal}" stroke-width="3.5"/>',
              f'<path d="M15 16v21" stroke="{metal}" stroke-width="1.6"/>',
              f'<circle cx="15" cy="63" r="5" fill="{drop}"/>']
    elif kind == "chandelier":
        g += [f'<path d="M15 16v10 M5 30 q10 8 20 0" fill="none" stroke="{metal}" stroke-width="2"/>']
        g += [f'<path d="M{x} 31 v{l}" stroke="{metal}" stroke-width="1.3"/><path d="M{x} {31 + l} l4 7 -4 7 -4 -7z" fill="{drop}"/>' for x, l in
              ((6, 16), (15, 34), (24, 16))]
    elif kind == "leaf":
        g += [f'<path d="M15 16v8" stroke="{metal}" stroke-width="1.6"/>',
              f'<path d="M15 24 c14 14 14 40 0 58 c-14-18-14-44 0-58z" fill="{drop}"/>',
              f'<path d="M15 28 v50 M15 44 l-6-5 M15 54 l6-5 M15 64 l-6-5" fill="none" stroke="{metal}" stroke-width="1.4"/>']
    elif kind == "star":
        pts = " ".join(f"{15 + (12 if k % 2 == 0 else 5) * math.sin(k * math.pi / 5):.1f},{60 - (12 if k % 2 == 0 else 5) * math.cos(k * math.pi / 5):.1f}" for k in range(10))
        g += [f'<path d="M15 16v32" stroke="{metal}" stroke-width="1.6"/>', f'<polygon points="{pts}" fill="{drop}" stroke="{metal}" stroke-width="1.5"/>']
    elif kind == "jade":
        g += [f'<path d="M15 16v12" stroke="{metal}" stroke-width="1.6"/>',
              f'<circle cx="15" cy="48" r="13" fill="{drop}"/><circle cx="15" cy="48" r="4.5" fill="#FFFFFF"/>',
              f'<circle cx="15" cy="70" r="4" fill="{metal}"/>']
    return "".join(g)


# The lowest point of each kind of drop, under the hook's top at (15, 3).
EARDROP_LOWEST = {"pearl": 70, "tear": 77, "tassel": 86, "hoop": 68, "chandelier": 79, "leaf": 82,
                  "star": 72, "jade": 74}

EARDROPS = [
    ("#C9A23C", "#F2EEE6", "pearl", "淡水珍珠耳坠|温润典雅"),
    ("#B8B8C0", "#3D7CC9", "tear", "蓝晶水滴耳坠|清透灵动"),
    ("#C9A23C", "#B0303A", "tassel", "红色流苏耳坠|喜庆吉祥"),
    ("#D4AF37", "#2E8B57", "hoop", "金色圆环耳坠|简约百搭"),
    ("#B8B8C0", "#8A6FCF", "chandelier", "紫晶吊灯耳坠|晚宴首选"),
    ("#C9A23C", "#5E9E6E", "leaf", "翠叶耳坠|自然清新"),
    ("#C9A23C", "#E9C46A", "star", "星星耳坠|俏皮闪耀"),
    ("#C9A23C", "#7FBF9A", "jade", "和田玉平安扣耳坠|寓意平安"),
]


def write_eardrops():
    for i, (metal, drop, kind, desc) in enumerate(EARDROPS, 1):
        add(f"ED{i}", 30, 90, eardrop(metal, drop, kind), desc, fit=(15, 3, 15, EARDROP_LOWEST[kind]))


# ---------------------------------------------------------------------------------- necklaces
def chain_points(n, depth, x0=14, x1=206, top=8):
    pts = []
    for k in range(n):
        t = k / (n - 1)
        x = x0 + (x1 - x0) * t
        y = top + depth * (1 - (2 * t - 1) ** 2) ** 0.8
        pts.append((x, y))
    return pts


def necklace(kind, metal, accent):
    g = []
    if kind in ("pearls", "beads", "coral"):
        n = 23
        for k, (x, y) in enumerate(chain_points(n, 104)):
            c = accent if kind != "beads" else ["#C0392B", "#E9C46A", "#2A9D8F", "#264653", "#F4A261"][k % 5]
            r = 6.5 if kind == "pearls" else 6
            g.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="{c}" stroke="{shade(c, -0.3)}" stroke-width="1.2"/><circle cx="{x - 2:.1f}" cy="{y - 2:.1f}" r="1.8" fill="{HI}" opacity="0.8"/>')
        return "".join(g)
    d = 100 if kind != "choker" else 40
    pts = chain_points(40, d)
    path = "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in pts)
    g.append(f'<path d="{path}" fill="none" stroke="{shade(metal, -0.25)}" stroke-width="4.5"/>')
    g.append(f'<path d="{path}" fill="none" stroke="{metal}" stroke-width="2.5" stroke-dasharray="4 2"/>')
    if kind == "double":
        pts2 = chain_points(40, 118, 30, 190, 8)
        g.append('<path d="M' + " L".join(f"{x:.1f} {y:.1f}" for x, y in pts2) + f'" fill="none" stroke="{metal}" stroke-width="2"/>')
        g.append(f'<circle cx="110" cy="132" r="6" fill="{accent}" stroke="{metal}" stroke-width="2"/>')
    cy = 8 + d
    if kind == "heart":
        g.append(f'<path d="M110 {cy + 30} C90 {cy + 16} 92 {cy} 102 {cy + 2} C106 {cy + 3} 110 {cy + 8} 110 {cy + 10} '
                 f'C110 {cy + 8} 114 {cy + 3} 118 {cy + 2} C128 {cy} 130 {cy + 16} 110 {cy + 30}z" fill="{accent}" stroke="{metal}" stroke-width="2"/>')
    elif kind == "choker":
        g.append(f'<path d="M14 8 Q110 {2 * d + 8} 206 8" fill="none" stroke="{accent}" stroke-width="9" opacity="0.9"/>')
        g.append(f'<path d="M110 {cy + 2} l10 12 -10 14 -10 -14z" fill="{metal}"/><path d="M110 {cy + 5} l6 9 -6 9 -6 -9z" fill="{HI}" opacity="0.6"/>')
    elif kind == "jade":
        g.append(f'<path d="M110 {cy} v6" stroke="#B03A2E" stroke-width="3"/>'
                 f'<path d="M110 {cy + 6} c16 0 20 14 14 22 c-4 6-24 6-28 0 c-6-8-2-22 14-22z" fill="{accent}"/>'
                 f'<path d="M104 {cy + 14} q6 6 12 0" fill="none" stroke="{shade(accent, -0.3)}" stroke-width="2"/>')
    elif kind == "star":
        pts = " ".join(f"{110 + (14 if k % 2 == 0 else 6) * math.sin(k * math.pi / 5):.1f},{cy + 16 - (14 if k % 2 == 0 else 6) * math.cos(k * math.pi / 5):.1f}" for k in range(10))
        g.append(f'<polygon points="{pts}" fill="{accent}" stroke="{metal}" stroke-width="1.5"/>')
    elif kind == "gem":
        g.append(f'<ellipse cx="110" cy="{cy + 14}" rx="11" ry="14" fill="{accent}" stroke="{metal}" stroke-width="3"/>'
                 f'<ellipse cx="106" cy="{cy + 9}" rx="3" ry="4" fill="{HI}" opacity="0.7"/>')
    return "".join(g)


NECKLACES = [
    ("pearls", "#C9A23C", "#EFE6D6", "经典珍珠项链|温婉大方，送礼佳品"),
    ("heart", "#D4AF37", "#C0392B", "金链红心吊坠|甜蜜告白"),
    ("choker", "#C9A23C", "#2B2B3A", "丝绒颈链|法式复古"),
    ("beads", "#C9A23C", "#000000", "多彩串珠项链|民族风情"),
    ("jade", "#C9A23C", "#6FBF8E", "翡翠平安牌|温润如玉"),
    ("double", "#C9A23C", "#3D7CC9", "双层叠戴金链|层次时尚"),
    ("star", "#B8B8C0", "#9FC5E8", "银色星星吊坠|少女心"),
    ("gem", "#B8B8C0", "#7B2D4A", "石榴石吊坠|高贵典雅"),
    ("coral", "#C9A23C", "#E07A5F", "珊瑚红串珠|热情明艳"),
]


def write_necklaces():
    for i, (kind, metal, accent, desc) in enumerate(NECKLACES, 1):
        add(f"NL{i}", 220, 140, necklace(kind, metal, accent), desc, fit=(14, 8, 206, 8))


# ---------------------------------------------------------------------------------- brooches
def brooch(kind, a, b):
    if kind == "flower":
        return ("".join(f'<ellipse cx="35" cy="18" rx="10" ry="15" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="1.5" transform="rotate({r} 35 35)"/>' for r in range(0, 360, 60))
                + f'<circle cx="35" cy="35" r="9" fill="{b}"/><circle cx="32" cy="32" r="3" fill="{HI}" opacity="0.7"/>')
    if kind == "butterfly":
        return (f'<path d="M35 35 C20 8 2 12 6 30 C8 40 22 40 35 35z M35 35 C50 8 68 12 64 30 C62 40 48 40 35 35z" fill="{a}" stroke="{b}" stroke-width="2"/>'
                f'<path d="M35 35 C24 44 14 58 24 62 C32 64 34 50 35 35z M35 35 C46 44 56 58 46 62 C38 64 36 50 35 35z" fill="{shade(a, 0.3)}" stroke="{b}" stroke-width="2"/>'
                f'<ellipse cx="35" cy="36" rx="3.5" ry="16" fill="{b}"/>')
    if kind == "bow":
        return (f'<path d="M35 35 L8 18 C2 30 2 42 8 52z M35 35 L62 18 C68 30 68 42 62 52z" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="2"/>'
                f'<circle cx="35" cy="35" r="8" fill="{b}"/>')
    if kind == "star":
        pts = " ".join(f"{35 + (30 if k % 2 == 0 else 12) * math.sin(k * math.pi / 5):.1f},{37 - (30 if k % 2 == 0 else 12) * math.cos(k * math.pi / 5):.1f}" for k in range(10))
        return f'<polygon points="{pts}" fill="{a}" stroke="{b}" stroke-width="2.5" stroke-linejoin="round"/><circle cx="35" cy="37" r="6" fill="{b}"/>'
    if kind == "leaf":
        return (f'<path d="M10 62 C10 30 30 8 62 6 C62 38 42 60 10 62z" fill="{a}" stroke="{b}" stroke-width="2.5"/>'
                f'<path d="M12 60 L54 14 M26 44 l-2-14 M36 34 l12 2 M40 28 l-2-12" fill="none" stroke="{b}" stroke-width="2"/>')
    if kind == "cameo":
        return (f'<ellipse cx="35" cy="35" rx="26" ry="31" fill="{b}"/><ellipse cx="35" cy="35" rx="21" ry="26" fill="{a}"/>'
                f'<path d="M38 16 c-10 0-14 8-12 16 l-4 6 4 2 c0 6 4 10 10 10 v8 h10 c-4-6-2-12 2-18 c4-8 2-24-10-24z" fill="{HI}"/>')
    if kind == "dragonfly":
        return (f'<ellipse cx="35" cy="38" rx="3.5" ry="26" fill="{b}"/><circle cx="35" cy="12" r="5" fill="{b}"/>'
                f'<ellipse cx="20" cy="24" rx="16" ry="6" fill="{a}" opacity="0.85" transform="rotate(-12 20 24)"/><ellipse cx="50" cy="24" rx="16" ry="6" fill="{a}" opacity="0.85" transform="rotate(12 50 24)"/>'
                f'<ellipse cx="22" cy="36" rx="13" ry="5" fill="{a}" opacity="0.85" transform="rotate(14 22 36)"/><ellipse cx="48" cy="36" rx="13" ry="5" fill="{a}" opacity="0.85" transform="rotate(-14 48 36)"/>')
    raise ValueError(kind)


# Each brooch's pin (top middle) and lowest point.
BROOCH_ENDS = {"flower": (3, 67), "butterfly": (12, 63), "bow": (18, 52), "star": (7, 61),
               "leaf": (6, 62), "cameo": (4, 66), "dragonfly": (7, 64)}

BROOCHES = [
    ("flower", "#E8A0B4", "#D4AF37", "粉樱花胸针|春日气息"),
    ("butterfly", "#3D7CC9", "#C9A23C", "蓝蝶胸针|灵动优雅"),
    ("bow", "#B0303A", "#D4AF37", "红色蝴蝶结胸针|节日氛围"),
    ("star", "#E9C46A", "#A97F22", "金星胸针|闪耀自信"),
    ("leaf", "#5E9E6E", "#2F5E3A", "翠叶胸针|清新自然"),
    ("cameo", "#7B3F69", "#D4AF37", "浮雕贝壳胸针|古典韵味"),
    ("dragonfly", "#7FC8D8", "#3B5B6B", "蜻蜓胸针|轻盈别致"),
]


def write_brooches():
    for i, (kind, a, b, desc) in enumerate(BROOCHES, 1):
        top, bottom = BROOCH_ENDS[kind]
        add(f"BC{i}", 70, 70, brooch(kind, a, b), desc, fit=(35, top, 35, bottom))


# ---------------------------------------------------------------------------------- neckties
def necktie(base, pattern, accent):
    blade = "M32 28 L48 28 L60 190 L40 216 L20 190 Z"
    g = [f'<path d="M26 4 L54 4 L48 28 L32 28 Z" fill="{shade(base, -0.15)}" stroke="{shade(base, -0.4)}" stroke-width="2" stroke-linejoin="round"/>',
         f'<path d="{blade}" fill="{base}" stroke="{shade(base, -0.4)}" stroke-width="2" stroke-linejoin="round"/>']
    if pattern == "stripes":
        g += [f'<path d="M18 {50 + 22 * k} L62 {26 + 22 * k}" stroke="{accent}" stroke-width="6" opacity="0.9"/>' for k in range(1, 8)]
    elif pattern == "dots":
        g += [f'<circle cx="{40 + ((r % 2) * 2 - 1) * 7 * (1 if c == 0 else -1)}" cy="{48 + 18 * r}" r="3" fill="{accent}"/>' for r in range(8) for c in (0, 1)]
    elif pattern == "check":
        g += [f'<path d="M{22 + 8 * k} 40 V{200 - abs(k - 2.5) * 6}" stroke="{accent}" stroke-width="1.5" opacity="0.7"/>' for k in range(6)]
        g += [f'<path d="M{34 - y * 0.08} {y} H{46 + y * 0.08}" stroke="{accent}" stroke-width="1.5" opacity="0.7"/>' for y in range(44, 196, 12)]
    elif pattern == "motif":
        g += [f'<path d="M40 {52 + 30 * r} l5 6 -5 6 -5 -6z" fill="{accent}"/>' for r in range(5)]
    elif pattern == "solid":
        g += [f'<path d="M36 32 L32 180" stroke="{shade(base, 0.25)}" stroke-width="4" opacity="0.6" stroke-linecap="round"/>']
    if pattern == "stripes":
        # stripes overshoot the blade; cover them with white outside it (white is the empty colour)
        g += ['<path d="M0 28 H32 L20 190 L40 216 L60 190 L48 28 H80 V220 H0Z" fill="#FFFFFF"/>',
              f'<path d="{blade}" fill="none" stroke="{shade(base, -0.4)}" stroke-width="2" stroke-linejoin="round"/>']
    return "".join(g)


def bowtie(base, accent):
    return (f'<g transform="translate(0 80)">'
            f'<path d="M40 30 L6 10 C0 24 0 36 6 50 Z M40 30 L74 10 C80 24 80 36 74 50 Z" fill="{base}" stroke="{shade(base, -0.4)}" stroke-width="2" stroke-linejoin="round"/>'
            + "".join(f'<circle cx="{x}" cy="{y}" r="2.5" fill="{accent}"/>' for x, y in ((14, 22), (16, 38), (24, 30), (66, 22), (64, 38), (56, 30)))
            + f'<rect x="33" y="20" width="14" height="20" rx="4" fill="{shade(base, -0.2)}"/></g>')


NECKTIES = [
    ("#7B3F69", "solid", None, "梅紫纯色领带|沉稳大气"),
    ("#1F3B5C", "stripes", "#C9A23C", "藏青斜纹领带|经典商务"),
    ("#B0303A", "dots", "#EDE6DA", "酒红波点领带|年会焦点"),
    ("#3C6E5A", "check", "#E9C46A", "墨绿格纹领带|英伦学院"),
    ("#2B2B3A", "motif", "#C9A23C", "黑金菱纹领带|晚宴正装"),
    ("bow", "#1F5F66", "#E9C46A", "孔雀蓝领结|绅士风度"),
    ("#6E7B85", "stripes", "#B0303A", "银灰红条纹领带|干练利落"),
]


def write_neckties():
    for i, (a, b, c, desc) in enumerate(NECKTIES, 1):
        drawing = bowtie(b, c) if a == "bow" else necktie(a, b, c)
        # the knot's middle and the tip; a bow tie's knot sits 80 lower and is its own tip
        fit = (40, 110, 40, 120) if a == "bow" else (40, 16, 40, 216)
        add(f"NT{i}", 80, 220, drawing, desc, fit=fit)


# ---------------------------------------------------------------------------------- headdresses
def headdress(kind, a, b):
    if kind == "tiara":
        g = [f'<path d="M30 130 C80 100 220 100 270 130" fill="none" stroke="{a}" stroke-width="8" stroke-linecap="round"/>']
        for k, (x, h) in enumerate([(70, 30), (110, 48), (150, 70), (190, 48), (230, 30)]):
            g.append(f'<path d="M{x - 18} 114 Q{x} {114 - h * 1.6} {x + 18} 114" fill="none" stroke="{a}" stroke-width="5"/>')
            g.append(f'<path d="M{x} {112 - h} l7 10 -7 12 -7 -12z" fill="{b}" stroke="{a}" stroke-width="2"/>')
        g += [f'<circle cx="{x}" cy="118" r="4" fill="{HI}" stroke="{a}" stroke-width="1.5"/>' for x in range(50, 260, 20)]
        return "".join(g)
    if kind == "flowers":
        g = [f'<path d="M20 120 C80 80 220 80 280 120" fill="none" stroke="#4F7F4F" stroke-width="5"/>']
        for k in range(9):
            t = k / 8
            x = 24 + 252 * t
            y = 120 - 38 * (1 - (2 * t - 1) ** 2)
            c = [a, b, "#F4D06F"][k % 3]
            g.append(f'<ellipse cx="{x - 10:.0f}" cy="{y + 6:.0f}" rx="10" ry="5" fill="#5E9E6E" transform="rotate(-30 {x - 10:.0f} {y + 6:.0f})"/>')
            g += [f'<circle cx="{x + 8 * math.cos(r):.1f}" cy="{y + 8 * math.sin(r):.1f}" r="8" fill="{c}"/>' for r in [i * 2 * math.pi / 5 for i in range(5)]]
            g.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="5" fill="#E9A23C"/>')
        return "".join(g)
    if kind == "bow":
        return (f'<path d="M30 132 C70 70 230 70 270 132" fill="none" stroke="{a}" stroke-width="16" stroke-linecap="round"/>'
                f'<path d="M205 70 L160 40 C150 60 150 84 160 104z M205 70 L250 40 C260 60 260 84 250 104z" fill="{b}" stroke="{shade(b, -0.3)}" stroke-width="3"/>'
                f'<rect x="194" y="58" width="22" height="26" rx="7" fill="{shade(b, -0.15)}"/>')
    if kind == "hat":
        return (f'<ellipse cx="150" cy="118" rx="146" ry="28" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="3"/>'
                f'<path d="M70 118 C70 40 100 14 150 14 C200 14 230 40 230 118z" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="3"/>'
                f'<path d="M72 96 C110 104 190 104 228 96 L229 112 C190 120 110 120 71 112z" fill="{b}"/>'
                f'<path d="M120 22 C100 40 96 70 98 92" fill="none" stroke="{shade(a, 0.3)}" stroke-width="6" opacity="0.5" stroke-linecap="round"/>')
    if kind == "pearls":
        g = [f'<path d="M30 130 C80 92 220 92 270 130" fill="none" stroke="{a}" stroke-width="6"/>']
        for k in range(21):
            t = k / 20
            x = 30 + 240 * t
            y = 130 - 36 * (1 - (2 * t - 1) ** 2) ** 0.9
            g.append(f'<circle cx="{x:.1f}" cy="{y - 5:.1f}" r="7" fill="{b}" stroke="#BFAF94" stroke-width="1.5"/><circle cx="{x - 2:.1f}" cy="{y - 7:.1f}" r="2" fill="{HI}"/>')
        return "".join(g)
    if kind == "feather":
        return (f'<path d="M40 132 C90 96 210 96 260 132" fill="none" stroke="#2B2B3A" stroke-width="5"/>'
                f'<circle cx="210" cy="100" r="26" fill="{b}"/>'
                f'<path d="M210 100 C220 50 250 20 290 8 C270 40 250 70 210 100z" fill="{a}"/>'
                f'<path d="M210 100 C190 50 200 20 220 4 C230 40 226 70 210 100z" fill="{shade(a, 0.3)}"/>'
                f'<path d="M210 100 L280 14 M210 100 L218 10" stroke="{shade(a, -0.4)}" stroke-width="2"/>'
                f'<circle cx="210" cy="100" r="9" fill="#D4AF37"/>')
    if kind == "ears":
        return (f'<path d="M30 132 C80 86 220 86 270 132" fill="none" stroke="{a}" stroke-width="10" stroke-linecap="round"/>'
                f'<path d="M70 104 L80 30 L130 86z M230 104 L220 30 L170 86z" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="3" stroke-linejoin="round"/>'
                f'<path d="M84 88 L88 50 L114 82z M216 88 L212 50 L186 82z" fill="{b}"/>')
    raise ValueError(kind)


HEADDRESSES = [
    ("tiara", "#C9A23C", "#9FC5E8", "水晶皇冠|婚礼、舞会主角"),
    ("flowers", "#E8A0B4", "#F7F1E8", "森系花环|田园写真"),
    ("bow", "#2B2B3A", "#B0303A", "红色蝴蝶结发箍|甜美减龄"),
    ("hat", "#E3C98F", "#1F5F66", "草编遮阳帽|海边度假"),
    ("pearls", "#C9A23C", "#EDE6DA", "珍珠发箍|名媛气质"),
    ("feather", "#1F5F66", "#2B2B3A", "羽毛礼帽发饰|复古派对"),
    ("ears", "#3A3A42", "#E8A0B4", "猫耳发箍|俏皮可爱"),
]


# The ends of each headdress's band (a hat: where its crown meets the head).
HEADDRESS_BAND = {"tiara": (30, 130, 270, 130), "flowers": (20, 120, 280, 120),
                  "bow": (30, 132, 270, 132), "hat": (72, 110, 228, 110),
                  "pearls": (30, 130, 270, 130), "feather": (40, 132, 260, 132),
                  "ears": (30, 132, 270, 132)}


def write_headdresses():
    for i, (kind, a, b, desc) in enumerate(HEADDRESSES, 1):
        add(f"HD{i}", 300, 150, headdress(kind, a, b), desc, fit=HEADDRESS_BAND[kind])


# ---------------------------------------------------------------------------------- spare
def spare(kind, a, b):
    if kind == "clip":
        return (f'<rect x="10" y="38" width="80" height="24" rx="12" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="2.5"/>'
                + "".join(f'<circle cx="{x}" cy="50" r="5" fill="{b}"/>' for x in (28, 42, 58, 72)))
    if kind == "watch":
        return (f'<rect x="36" y="4" width="28" height="92" rx="8" fill="{a}"/>'
                f'<circle cx="50" cy="50" r="24" fill="{b}" stroke="#C9A23C" stroke-width="5"/>'
                f'<path d="M50 50 V34 M50 50 H62" stroke="#2B2B3A" stroke-width="3" stroke-linecap="round"/>'
                + "".join(f'<circle cx="{50 + 18 * math.cos(r):.1f}" cy="{50 + 18 * math.sin(r):.1f}" r="1.6" fill="#2B2B3A"/>' for r in [i * math.pi / 6 for i in range(12)]))
    if kind == "bag":
        return (f'<path d="M32 36 C32 10 68 10 68 36" fill="none" stroke="{shade(a, -0.3)}" stroke-width="5"/>'
                f'<path d="M14 36 H86 L80 92 H20Z" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="2.5" stroke-linejoin="round"/>'
                f'<rect x="42" y="48" width="16" height="10" rx="2" fill="{b}"/>')
    if kind == "ring":
        return (f'<circle cx="50" cy="60" r="28" fill="none" stroke="{a}" stroke-width="8"/>'
                f'<path d="M50 12 l14 14 -14 14 -14 -14z" fill="{b}" stroke="{a}" stroke-width="3"/>'
                f'<path d="M46 22 l4-4 4 4" fill="none" stroke="{HI}" stroke-width="2"/>')
    if kind == "pin":
        return (f'<path d="M14 86 L70 30" stroke="#8C857A" stroke-width="4" stroke-linecap="round"/>'
                + "".join(f'<circle cx="{70 + 12 * math.cos(r):.1f}" cy="{30 + 12 * math.sin(r):.1f}" r="11" fill="{a}"/>' for r in [i * 2 * math.pi / 5 for i in range(5)])
                + f'<circle cx="70" cy="30" r="7" fill="{b}"/>')
    if kind == "scrunchie":
        return ("".join(f'<ellipse cx="{50 + 30 * math.cos(r):.1f}" cy="{50 + 30 * math.sin(r):.1f}" rx="14" ry="11" fill="{a if i % 2 else shade(a, 0.2)}" '
                        f'transform="rotate({math.degrees(r):.0f} {50 + 30 * math.cos(r):.1f} {50 + 30 * math.sin(r):.1f})"/>' for i, r in enumerate([i * 2 * math.pi / 12 for i in range(12)]))
                + f'<circle cx="50" cy="50" r="14" fill="#FFFFFF"/>')
    if kind == "square":
        return (f'<path d="M10 50 L40 14 L62 40 L90 24 L76 60 L50 90Z" fill="{a}" stroke="{shade(a, -0.3)}" stroke-width="2.5" stroke-linejoin="round"/>'
                f'<path d="M40 14 L50 90 M62 40 L50 90" fill="none" stroke="{b}" stroke-width="2"/>')
    raise ValueError(kind)


SPARES = [
    ("clip", "#2B2B3A", "#EDE6DA", "珍珠一字发夹|精致点缀"),
    ("watch", "#6B4030", "#F7F1E8", "复古皮带手表|知性优雅"),
    ("bag", "#B0303A", "#D4AF37", "红色手提包|气场全开"),
    ("ring", "#D4AF37", "#9FC5E8", "蓝钻戒指|璀璨一生"),
    ("pin", "#E8A0B4", "#E9C46A", "樱花发簪|古风韵味"),
    ("scrunchie", "#7B3F69", "#000000", "丝绒发圈|温柔日常"),
    ("square", "#1F5F66", "#E9C46A", "口袋巾|绅士细节"),
]


def write_spares():
    for i, (kind, a, b, desc) in enumerate(SPARES, 1):
        add(f"SP{i}", 100, 100, spare(kind, a, b), desc)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        if f.endswith(".svg"):
            os.remove(os.path.join(OUT, f))
    write_hair()
    write_headdresses()
    write_glasses()
    write_eardrops()
    write_necklaces()
    write_brooches()
    write_neckties()
    write_spares()
    with open(os.path.join(HERE, "items.txt"), "w", encoding="utf-8") as f:
        f.write("# NAME WIDTH HEIGHT: svg/NAME.svg rendered to NAME.bmp\n")
        for name, w, h in items:
            f.write(f"{name} {w} {h}\n")
    with open(os.path.join(HERE, "fit.txt"), "w", encoding="utf-8") as f:
        f.write("# ItemId x1 y1 x2 y2: two anchor points in the layer picture ItemId_1, by category\n")
        for line in fits:
            f.write(line + "\n")
    with open(os.path.join(HERE, "goodsinfo.txt"), "w", encoding="utf-8", newline="\r\n") as f:
        for line in goods:
            f.write(line + "\n")
