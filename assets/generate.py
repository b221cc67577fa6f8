#!/usr/bin/env python3
"""Writes the program's built-in pictures as SVG files beside this script.

One flat style: deep teal tiles with cream pictograms and gold accents on the cream window
(255, 251, 240); light beige tiles with teal pictograms for the tool row. Every file's size is the
size of the control that shows it. Run it again after changing a drawing and commit the SVGs.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

TEAL = "#1F5F66"
TEAL_D = "#15464C"
TEAL_L = "#3A8089"
CREAM = "#FFF4DC"
WINDOW = "#FFFBF0"
GOLD = "#D6A943"
GOLD_D = "#A97F22"
PLUM = "#7B3F69"
PLUM_D = "#5C2D4E"
BEIGE = "#F0E2C2"
BEIGE_D = "#CDB586"
INK = "#1B3F44"
FONT = "DejaVu Sans, WenQuanYi Micro Hei, sans-serif"
CJK = "WenQuanYi Micro Hei, DejaVu Sans, sans-serif"


def svg(name, w, h, body, vb=None):
    vb = vb or f"0 0 {w} {h}"
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}">\n'
            f"{body}\n</svg>\n")
    with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(text)


# --- tiles -----------------------------------------------------------------------------------

def dark_tile(inner, size=32):
    """A teal key with a one-pixel darker lip; pictograms drawn on a 32 grid."""
    s = size / 32
    return (f'<g transform="scale({s})">'
            f'<rect x="1" y="2" width="30" height="29.5" rx="7" fill="{TEAL_D}"/>'
            f'<rect x="1" y="1" width="30" height="29" rx="7" fill="{TEAL}"/>'
            f'<rect x="2.5" y="2" width="27" height="1.2" rx="0.6" fill="{TEAL_L}" opacity="0.7"/>'
            f"{inner}</g>")


def light_tile(inner, size=32):
    s = size / 32
    return (f'<g transform="scale({s})">'
            f'<rect x="1" y="2" width="30" height="29.5" rx="7" fill="{BEIGE_D}"/>'
            f'<rect x="1" y="1" width="30" height="29" rx="7" fill="{BEIGE}"/>'
            f'<rect x="1.5" y="1.5" width="29" height="28" rx="6.5" fill="none" stroke="#E3D0A6" stroke-width="1"/>'
            f"{inner}</g>")


def st(color, width=2.2):
    return f'fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'


# --- pictograms on a 32 grid ---------------------------------------------------------------

def pict_hair(c, a):
    return (f'<path d="M16 6.5c-6 0-9.5 4.2-9.5 9.6 0 3.6 0.6 6.8-1.5 10.4h5.2c-1.3-2.6-1.4-5-1.2-7.4 '
            f'2.8-0.6 5.6-2.4 7.4-5.2 1.4 2.6 3.6 4.4 6.4 5.2 0.3 2.4 0.1 4.8-1.2 7.4h5.2c-2.1-3.6-1.5-6.8-1.5-10.4 '
            f'0-5.4-3.5-9.6-9.3-9.6z" fill="{c}"/>'
            f'<path d="M11.2 19.5c0.8 3.2 2.6 5 4.8 5s4-1.8 4.8-5" {st(a, 1.6)}/>')


def pict_headdress(c, a):
    return (f'<path d="M5.5 22.5 8 11l5 5.5L16 8l3 8.5 5-5.5 2.5 11.5z" fill="{c}" stroke="{c}" stroke-width="1.2" stroke-linejoin="round"/>'
            f'<rect x="5.5" y="23.5" width="21" height="3" rx="1.5" fill="{a}"/>'
            f'<circle cx="16" cy="8" r="1.9" fill="{a}"/><circle cx="8" cy="11" r="1.5" fill="{a}"/><circle cx="24" cy="11" r="1.5" fill="{a}"/>'
            f'<circle cx="16" cy="18.5" r="1.8" fill="{a}"/>')


def pict_glasses(c, a):
    return (f'<rect x="4" y="12.5" width="10" height="8" rx="3.6" {st(c, 2.2)}/>'
            f'<rect x="18" y="12.5" width="10" height="8" rx="3.6" {st(c, 2.2)}/>'
            f'<path d="M14 15.5c1.3-1.2 2.7-1.2 4 0" {st(c, 2)}/>'
            f'<path d="M4 14 2.5 12.5M28 14l1.5-1.5" {st(c, 1.8)}/>'
            f'<path d="M6.5 15.5l2.5-1.5" {st(a, 1.4)}/><path d="M20.5 15.5l2.5-1.5" {st(a, 1.4)}/>')


def pict_eardrop(c, a):
    return (f'<path d="M16 4.5c-2.4 0-3.6 1.8-3.6 3.4" {st(c, 1.8)}/>'
            f'<circle cx="16" cy="9.5" r="1.7" fill="{c}"/>'
            f'<path d="M16 11v3.5" {st(c, 1.6)}/>'
            f'<path d="M16 14.5c3.4 4.2 5 6.6 5 9a5 5 0 0 1-10 0c0-2.4 1.6-4.8 5-9z" fill="{a}"/>'
            f'<path d="M14.2 22.5c0-1 .5-2 1.2-2.9" {st(CREAM, 1.2)}/>')


def pict_necklace(c, a):
    return (f'<path d="M6 6c0 8.5 4.5 13.5 10 13.5S26 14.5 26 6" {st(c, 1.8)}/>'
            + "".join(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="1.25" fill="{c}"/>' for x, y in
                      [(6.8, 10.5), (8.9, 14.3), (12, 17.4), (20, 17.4), (23.1, 14.3), (25.2, 10.5)])
            + f'<path d="M16 19.5l-3.8 4.3L16 28.5l3.8-4.7z" fill="{a}"/>')


def pict_brooch(c, a):
    petals = "".join(
        f'<ellipse cx="16" cy="9.6" rx="3.6" ry="5" fill="{c}" transform="rotate({r} 16 16)"/>'
        for r in (0, 72, 144, 216, 288))
    return petals + f'<circle cx="16" cy="16" r="3.6" fill="{a}"/><circle cx="16" cy="16" r="1.4" fill="{TEAL}"/>'


def pict_necktie(c, a):
    return (f'<path d="M12 4.5h8l-1.8 4.5h-4.4z" fill="{c}"/>'
            f'<path d="M13.8 10h4.4l3.8 13.5L16 28.5l-6-5z" fill="{c}"/>'
            f'<path d="M12.6 15.5l7.5-3M11.6 20l9.4-3.8" {st(a, 1.5)}/>')


def pict_spare(c, a):
    return (f'<rect x="6" y="13" width="20" height="14" rx="2" fill="{c}"/>'
            f'<rect x="4.5" y="9.5" width="23" height="5" rx="1.6" fill="{c}"/>'
            f'<rect x="14.5" y="9.5" width="3" height="17.5" fill="{a}"/>'
            f'<path d="M16 9.5c-1.5-3.5-6.5-5-6.5-2.2 0 1.8 3.4 2.2 6.5 2.2zM16 9.5c1.5-3.5 6.5-5 6.5-2.2 0 1.8-3.4 2.2-6.5 2.2z" '
            f'fill="none" stroke="{a}" stroke-width="1.6" stroke-linejoin="round"/>')


def pict_album(c, a):
    return (f'<rect x="8.5" y="5" width="18" height="21" rx="2" fill="{a}" transform="rotate(8 17.5 15.5)"/>'
            f'<rect x="5.5" y="7" width="18" height="21" rx="2" fill="{c}"/>'
            f'<circle cx="14.5" cy="15" r="3.4" fill="{TEAL}"/>'
            f'<path d="M8.5 25.5c0.8-3.6 3.2-5.4 6-5.4s5.2 1.8 6 5.4z" fill="{TEAL}"/>')


def pict_photo(c, a):
    return (f'<rect x="5" y="5" width="22" height="22" rx="3" {st(c, 2)}/>'
            f'<circle cx="16" cy="13.5" r="4" fill="{c}"/>'
            f'<path d="M8.5 27c0.9-4.6 3.8-7 7.5-7s6.6 2.4 7.5 7z" fill="{c}"/>'
            f'<circle cx="23" cy="9" r="1.6" fill="{a}"/>')


def magnifier(c, sign, a, quick):
    s = (f'<circle cx="14" cy="14" r="7.5" {st(c, 2.4)}/>'
         f'<path d="M19.6 19.6l6.4 6.4" {st(c, 3.4)}/>'
         f'<path d="M10.3 14h7.4" {st(c, 2.2)}/>')
    if sign == "+":
        s += f'<path d="M14 10.3v7.4" {st(c, 2.2)}/>'
    if quick:
        s += f'<path d="M23 4.5l2.4 2.5-2.4 2.5M26.5 4.5l2.4 2.5-2.4 2.5" {st(a, 1.6)}/>'
    return s


# --- files -----------------------------------------------------------------------------------

CATEGORY = {
    "HairStyle": pict_hair, "Headdress": pict_headdress, "Glas": pict_glasses, "Eardrop": pict_eardrop,
    "Neck": pict_necklace, "Brooch": pict_brooch, "Necktie": pict_necktie, "Spare": pict_spare,
}
MENU = {
    "MItemHeaddress": pict_headdress, "MItemHair": pict_hair, "MItemGlasses": pict_glasses,
    "MItemEardrop": pict_eardrop, "MItemNecklace": pict_necklace, "MItemBrooch": pict_brooch,
    "MItemNecktie": pict_necktie, "MItemSpare": pict_spare, "MItemPhoto": pict_photo,
}


def write_buttons():
    for name, pict in CATEGORY.items():
        svg("ImgBt" + name, 32, 32, dark_tile(pict(CREAM, GOLD)))
    svg("ImgBtAlmb", 32, 32, dark_tile(pict_album(CREAM, GOLD)))
    for name, pict in MENU.items():
        svg(name, 32, 32, dark_tile(pict(CREAM, GOLD)))

    # Tool row: light keys, teal pictograms.
    svg("ImgBtZoomOutQ", 32, 32, light_tile(magnifier(TEAL, "-", PLUM, True)))
    svg("ImgBtZoomOut", 32, 32, light_tile(magnifier(TEAL, "-", PLUM, False)))
    svg("ImgBtZoomIn", 32, 32, light_tile(magnifier(TEAL, "+", PLUM, False)))
    svg("ImgBtZoomInQ", 32, 32, light_tile(magnifier(TEAL, "+", PLUM, True)))
    svg("ImgBtOver", 32, 32, light_tile(
        f'<path d="M16 5v22" stroke="{PLUM}" stroke-width="1.6" stroke-dasharray="2.2 2" stroke-linecap="round"/>'
        f'<path d="M13 9.5v14L4.5 23.5z" fill="{TEAL}" stroke="{TEAL}" stroke-width="1.4" stroke-linejoin="round"/>'
        f'<path d="M19 9.5v14l8.5 0z" {st(TEAL, 1.8)}/>'))
    turn = (f'<path d="M23.5 16A7.5 7.5 0 1 1 16 8.5h3" {st(TEAL, 2.4)}/>'
            f'<path d="M17.5 4.5l4 4-4 4" {st(TEAL, 2.4)}/>'
            f'<circle cx="16" cy="16" r="1.8" fill="{PLUM}"/>')
    svg("ImgBtTurn", 52, 32,
        f'<rect x="30" y="2" width="21" height="29.5" rx="6" fill="{BEIGE_D}"/>'
        f'<rect x="30" y="1" width="21" height="29" rx="6" fill="#FAF1DD" stroke="#E3D0A6" stroke-width="1"/>'
        + light_tile(turn))
    svg("ImgAngUp", 7, 14, f'<path d="M3.5 2.5 6.5 10.5H0.5z" fill="{TEAL}" stroke="{TEAL}" stroke-width="1" stroke-linejoin="round"/>')
    svg("ImgAngDown", 7, 14, f'<path d="M3.5 11.5 6.5 3.5H0.5z" fill="{TEAL}" stroke="{TEAL}" stroke-width="1" stroke-linejoin="round"/>')
    svg("ImgBtSavePhoto", 32, 32, light_tile(
        f'<path d="M7 6.5h14.5l4 4V25a1.5 1.5 0 0 1-1.5 1.5H8A1.5 1.5 0 0 1 6.5 25V8A1.5 1.5 0 0 1 8 6.5z" fill="{TEAL}"/>'
        f'<rect x="10.5" y="6.5" width="10" height="6" rx="0.8" fill="{BEIGE}"/>'
        f'<rect x="17" y="7.7" width="2" height="3.6" fill="{TEAL}"/>'
        f'<rect x="9.5" y="16" width="13" height="8" rx="1" fill="{CREAM}"/>'
        f'<path d="M11.5 19h9M11.5 21.5h6" {st(GOLD_D, 1.2)}/>'))
    svg("ImgBtPreview", 32, 32, light_tile(
        f'<rect x="4.5" y="7" width="20" height="16" rx="2" fill="{TEAL}"/>'
        f'<path d="M6.5 21l5-6 3.5 4 2.5-2.5 4.5 4.5z" fill="{CREAM}"/>'
        f'<circle cx="19.5" cy="11.5" r="1.9" fill="{GOLD}"/>'
        f'<circle cx="22" cy="21" r="4.6" fill="{BEIGE}" stroke="{PLUM}" stroke-width="2"/>'
        f'<path d="M25.3 24.3l3 3" {st(PLUM, 2.6)}/>'))
    svg("ImgBtOpenPhoto", 32, 32, light_tile(
        f'<path d="M4.5 9a2 2 0 0 1 2-2h5.5l2.5 2.5h10a2 2 0 0 1 2 2V24a2 2 0 0 1-2 2h-18a2 2 0 0 1-2-2z" fill="{TEAL}"/>'
        f'<path d="M7.5 14h20.5l-3 12H4.5z" fill="{TEAL_L}"/>'
        f'<path d="M16 23.5v-6.5M13 19.8l3-3 3 3" {st(CREAM, 2)}/>'))
    svg("ImgBtPrintSheet", 26, 26, light_tile(
        f'<rect x="10" y="4.5" width="12" height="7.5" rx="1" fill="{CREAM}" stroke="{TEAL}" stroke-width="1.4"/>'
        f'<rect x="4.5" y="11" width="23" height="11" rx="2.5" fill="{TEAL}"/>'
        f'<circle cx="23.5" cy="14.5" r="1.2" fill="{GOLD}"/>'
        f'<rect x="9.5" y="18" width="13" height="9.5" rx="1" fill="{CREAM}" stroke="{TEAL}" stroke-width="1.4"/>'
        f'<path d="M12 21.3h8M12 24.3h5.5" {st(GOLD_D, 1.2)}/>', 26))
    svg("ImgBtCamera", 32, 32, light_tile(
        f'<path d="M4.5 12a2 2 0 0 1 2-2h4l2-3h7l2 3h4a2 2 0 0 1 2 2v12.5a2 2 0 0 1-2 2h-19a2 2 0 0 1-2-2z" fill="{TEAL}"/>'
        f'<circle cx="16" cy="18" r="5.6" fill="{CREAM}"/>'
        f'<circle cx="16" cy="18" r="3.4" fill="{TEAL_L}"/>'
        f'<circle cx="17.3" cy="16.7" r="1.1" fill="{CREAM}"/>'
        f'<circle cx="23.8" cy="13" r="1.1" fill="{GOLD}"/>'))
    svg("ImgRename", 27, 27, light_tile(
        f'<path d="M8 24h16" {st(GOLD_D, 2)}/>'
        f'<path d="M20.5 5.5l4 4L12 22l-5.2 1.2L8 18z" fill="{TEAL}" stroke="{TEAL}" stroke-width="1.2" stroke-linejoin="round"/>'
        f'<path d="M18 8l4 4" {st(BEIGE, 1.5)}/>', 27))
    svg("ImgAbout", 32, 32, dark_tile(
        f'<circle cx="16" cy="16" r="10.5" {st(CREAM, 2.2)}/>'
        f'<circle cx="16" cy="10.8" r="1.8" fill="{GOLD}"/>'
        f'<path d="M16 15v7.5" {st(CREAM, 2.8)}/>'))
    head = f'<circle cx="16" cy="15" r="8" fill="{TEAL}"/>'
    svg("ImgBtF", 32, 32, light_tile(
        head + f'<path d="M8.2 13.5c1.5-5 4.3-6.6 7.8-6.6s6.3 1.6 7.8 6.6c-3-1.2-6-3-7.8-4.4-1.8 1.4-4.8 3.2-7.8 4.4z" fill="{PLUM}"/>'
        f'<circle cx="13" cy="16" r="1.2" fill="{CREAM}"/><circle cx="19" cy="16" r="1.2" fill="{CREAM}"/>'
        f'<path d="M13.5 19.5c1.5 1.2 3.5 1.2 5 0" {st(CREAM, 1.2)}/>'
        f'<path d="M11 27.5c1-2.6 2.8-3.8 5-3.8s4 1.2 5 3.8" {st(TEAL, 2)}/>'))
    svg("ImgBtS", 32, 32, light_tile(
        f'<path d="M11 8.5c2-2 5.5-2.6 8.5-1.4 3 1.2 4.8 4 4.6 7.8-.1 2.6-1.4 4.6-3 6v4.6h-8v-3.4c-1 .2-2.4 0-2.8-1.2l-.6-2.4-1.8-.6 1.8-3.4c-.2-2.6.2-4.6 1.3-6z" fill="{TEAL}"/>'
        f'<path d="M12.5 8c3-2.2 8.5-2 11.2 2.6.6 2.4.2 4.4-.7 6-.4-3-1.8-5.2-4-6.4-2 1-4.2 1.4-6.5-.2z" fill="{PLUM}"/>'
        f'<circle cx="13.6" cy="13.6" r="1.1" fill="{CREAM}"/>'))
    svg("ImgBtB", 32, 32, light_tile(
        head + f'<path d="M8.1 16c-.3-6 3-9.2 7.9-9.2s8.2 3.2 7.9 9.2c-.6 3.6-3 6-7.9 6.4-4.9-.4-7.3-2.8-7.9-6.4z" fill="{PLUM}"/>'
        f'<path d="M16 8v12" {st("#955281", 1.2)}/>'
        f'<path d="M11 27.5c1-2.6 2.8-3.8 5-3.8s4 1.2 5 3.8" {st(TEAL, 2)}/>'))
    svg("ImgBtChgBg", 30, 30, light_tile(
        "".join(f'<rect x="{6 + 5 * (i % 4)}" y="{6 + 5 * (i // 4)}" width="5" height="5" '
                f'fill="{[TEAL, GOLD, PLUM, TEAL_L][(i + i // 4) % 4]}"/>' for i in range(16))
        + f'<rect x="6" y="6" width="20" height="20" rx="1" fill="none" stroke="{TEAL_D}" stroke-width="1.2"/>', 30))
    svg("ImgBtEye", 26, 24,
        f'<rect x="0.5" y="1" width="25" height="22.5" rx="6" fill="{BEIGE_D}"/>'
        f'<rect x="0.5" y="0.5" width="25" height="22" rx="6" fill="{BEIGE}" stroke="#E3D0A6" stroke-width="1"/>'
        f'<path d="M3.5 11.5C6.5 6.5 9.6 5 13 5s6.5 1.5 9.5 6.5C19.5 16.5 16.4 18 13 18s-6.5-1.5-9.5-6.5z" fill="{CREAM}" stroke="{TEAL}" stroke-width="1.8" stroke-linejoin="round"/>'
        f'<circle cx="13" cy="11.5" r="4" fill="{TEAL}"/><circle cx="13" cy="11.5" r="1.6" fill="{GOLD}"/>')
    svg("ImgBtClose", 40, 23,
        f'<rect x="0.5" y="1.5" width="39" height="21" rx="10.5" fill="{PLUM_D}"/>'
        f'<rect x="0.5" y="0.5" width="39" height="21" rx="10.5" fill="{PLUM}"/>'
        f'<path d="M20 5.5v5" {st(CREAM, 2.2)}/>'
        f'<path d="M16 7.8a5.6 5.6 0 1 0 8 0" {st(CREAM, 2.2)}/>')
    # Sits on the title band: its own ground is the band's colour.
    svg("ImgSysCls", 21, 21,
        f'<rect width="21" height="21" fill="{TEAL}"/>'
        f'<circle cx="10.5" cy="10.5" r="9" fill="{TEAL_D}" stroke="{GOLD}" stroke-width="1.4"/>'
        f'<path d="M6.5 12.5h8" {st(CREAM, 2.2)}/>'
        f'<path d="M10.5 5.5v4.5M8.5 8l2 2 2-2" {st(GOLD, 1.5)}/>')

    # Paging and nudging.
    def round_key(size, path):
        r = size / 2
        return (f'<circle cx="{r}" cy="{r + 0.6}" r="{r - 0.6}" fill="{TEAL_D}"/>'
                f'<circle cx="{r}" cy="{r}" r="{r - 0.6}" fill="{TEAL}"/>{path}')
    up2 = f'<path d="M5.5 9.5l4-4 4 4M5.5 14l4-4 4 4" {st(CREAM, 1.8)}/>'
    up1 = f'<path d="M5.5 11.5l4-4 4 4" {st(CREAM, 2)}/>'
    dn1 = f'<path d="M5.5 8l4 4 4-4" {st(CREAM, 2)}/>'
    dn2 = f'<path d="M5.5 5.5l4 4 4-4M5.5 10l4 4 4-4" {st(CREAM, 1.8)}/>'
    svg("ImgBtPagUp", 19, 19, round_key(19, up2))
    svg("ImgBtMovUp", 19, 19, round_key(19, up1))
    svg("ImgBtMovDn", 19, 19, round_key(19, dn1))
    svg("ImgBtPagDn", 19, 19, round_key(19, dn2))

    def nudge(rot):
        return (f'<rect x="0.5" y="1.3" width="22" height="21.2" rx="5" fill="{TEAL_D}"/>'
                f'<rect x="0.5" y="0.5" width="22" height="21.2" rx="5" fill="{TEAL}"/>'
                f'<path d="M11.5 6l5 6.5h-10z" fill="{CREAM}" transform="rotate({rot} 11.5 11)"/>')
    svg("ImgBtNarrowU", 23, 23, nudge(0))
    svg("ImgBtNarrowR", 23, 23, nudge(90))
    svg("ImgBtNarrowD", 23, 23, nudge(180))
    svg("ImgBtNarrowL", 23, 23, nudge(270))

    # View button: a frame around the edit layer's icon (x 10..42 is left empty: the window colour is
    # its transparent key), with the layer-menu button over its right end.
    svg("ImgBtSelLayer2", 64, 33,
        f'<path d="M8 1.5h50v30H8a6.5 6.5 0 0 1-6.5-6.5V8A6.5 6.5 0 0 1 8 1.5z" fill="none" stroke="{TEAL}" stroke-width="2"/>'
        f'<path d="M5.5 10v13" {st(GOLD, 1.6)}/>')
    svg("ImgBtSelLayer", 20, 33,
        f'<path d="M0.5 1H14a5.5 5.5 0 0 1 5.5 5.5v20A5.5 5.5 0 0 1 14 32H0.5z" fill="{TEAL}"/>'
        f'<path d="M5.5 15l4.5 4.5 4.5-4.5" {st(CREAM, 2)}/>'
        f'<rect x="0" y="31" width="1.5" height="2" fill="{WINDOW}"/>')

    # Tray menu pictures.
    svg("PopMini1", 16, 16,
        f'<rect x="1.5" y="3" width="13" height="11" rx="2" fill="{CREAM}" stroke="{TEAL}" stroke-width="1.4"/>'
        f'<rect x="1.5" y="3" width="13" height="3.2" rx="1.2" fill="{TEAL}"/>'
        f'<path d="M8 12.5v-4.5M6 10l2-2 2 2" {st(GOLD_D, 1.4)}/>')
    svg("PopMini3", 16, 16,
        f'<circle cx="8" cy="8" r="6.8" fill="{TEAL}"/><circle cx="8" cy="4.9" r="1.1" fill="{GOLD}"/>'
        f'<path d="M8 7.5v4.5" {st(CREAM, 1.8)}/>')
    svg("PopMini2", 16, 16,
        f'<circle cx="8" cy="8" r="6.8" fill="{PLUM}"/>'
        f'<path d="M8 3.8v4" {st(CREAM, 1.6)}/><path d="M5.3 5.6a3.8 3.8 0 1 0 5.4 0" {st(CREAM, 1.6)}/>')


def logo_mark(cx, cy, r):
    """The Tavix mark: a gold ring holding a teal oval mirror with a stylised T."""
    k = r / 13.5
    return (f'<g transform="translate({cx - 13.5 * k} {cy - 13.5 * k}) scale({k})">'
            f'<circle cx="13.5" cy="13.5" r="12.6" fill="{GOLD}"/>'
            f'<circle cx="13.5" cy="13.5" r="10.4" fill="{TEAL_D}"/>'
            f'<path d="M7.5 8.8c3.8-1.8 8.2-1.8 12 0" {st(CREAM, 2.4)}/>'
            f'<path d="M13.5 8.2v11.5" {st(CREAM, 2.6)}/>'
            f'<circle cx="18.8" cy="18.6" r="1.5" fill="{GOLD}"/>'
            f"</g>")


def write_chrome():
    svg("ImgTopHLine", 877, 33,
        f'<rect width="877" height="33" fill="{TEAL}"/>'
        f'<rect width="877" height="1.5" fill="{TEAL_L}" opacity="0.8"/>'
        f'<rect y="29" width="877" height="1" fill="{GOLD}"/>'
        f'<rect y="30" width="877" height="3" fill="{TEAL_D}"/>'
        # a quiet ornament to the right of the title
        f'<path d="M120 15.5h560" stroke="{TEAL_L}" stroke-width="1" opacity="0.55"/>'
        + "".join(f'<circle cx="{690 + 9 * i}" cy="15.5" r="{1.6 - 0.2 * i}" fill="{GOLD}" opacity="{0.9 - 0.15 * i}"/>' for i in range(4)))
    svg("ImgVLineLeft", 4, 678,
        f'<rect width="3" height="678" fill="{TEAL}"/><rect x="3" width="1" height="678" fill="{GOLD}"/>')
    svg("ImgVLineRight", 4, 679,
        f'<rect width="1" height="679" fill="{GOLD}"/><rect x="1" width="3" height="679" fill="{TEAL}"/>')
    svg("Image2", 868, 9,
        f'<rect width="868" height="9" fill="{TEAL}"/><rect width="866" height="1" fill="{GOLD}"/>')
    svg("ImgBlwLeftCone", 17, 9,
        f'<rect width="17" height="9" fill="{TEAL}"/>'
        f'<rect x="3" y="0" width="14" height="3" fill="{WINDOW}"/>'
        f'<path d="M3.5 0v3.5H17" fill="none" stroke="{GOLD}" stroke-width="1"/>')
    svg("ImgBlwRightCone", 13, 9,
        f'<rect width="13" height="9" fill="{TEAL}"/>'
        f'<rect x="0" y="0" width="3" height="3" fill="{WINDOW}"/>'
        f'<path d="M0 3.5h3.5V0" fill="none" stroke="{GOLD}" stroke-width="1"/>')
    # Frame behind the stage (the stage itself covers 21..644 x 17..542 of it).
    svg("ImgBakGrd", 665, 560,
        f'<rect x="0.5" y="0.5" width="664" height="559" rx="12" fill="#F5EAD3" stroke="{BEIGE_D}" stroke-width="1"/>'
        f'<rect x="6.5" y="6.5" width="652" height="547" rx="8" fill="none" stroke="{GOLD}" stroke-width="1" opacity="0.8"/>'
        f'<rect x="17.5" y="13.5" width="630" height="533" rx="3" fill="{TEAL}" opacity="0.18"/>'
        f'<rect x="19" y="15" width="627" height="530" rx="2" fill="#E9DBBB"/>'
        + "".join(f'<circle cx="{x}" cy="{y}" r="2" fill="{GOLD}"/>' for x, y in
                  [(12, 12), (653, 12), (12, 548), (653, 548)]))
    svg("ImgPageBack", 109, 31,
        f'<rect x="0.5" y="1.5" width="108" height="29" rx="14.5" fill="{BEIGE_D}"/>'
        f'<rect x="0.5" y="0.5" width="108" height="29" rx="14.5" fill="{BEIGE}" stroke="#E3D0A6" stroke-width="1"/>'
        f'<path d="M54.5 8v14" stroke="{BEIGE_D}" stroke-width="1"/>')
    svg("ImgTavixLogo", 27, 27, logo_mark(13.5, 13.5, 13.5))
    svg("AppIcon", 64, 64,
        f'<rect x="2" y="2" width="60" height="60" rx="14" fill="{TEAL}"/>'
        f'<rect x="2" y="2" width="60" height="60" rx="14" fill="none" stroke="{GOLD}" stroke-width="2.5"/>'
        + logo_mark(32, 32, 23))
    # The stamp on saved pictures (opaque).
    stamp = (f'<rect width="120" height="36" fill="{WINDOW}"/>'
             f'<rect x="0.5" y="0.5" width="119" height="35" rx="4" fill="none" stroke="{GOLD}" stroke-width="1"/>'
             + logo_mark(18, 18, 12.5) +
             f'<text x="36" y="24" font-family="{FONT}" font-size="19" font-weight="bold" font-style="italic" fill="{TEAL}">Tavix</text>'
             f'<text x="91" y="24" font-family="{CJK}" font-size="9" fill="{PLUM}">试戴</text>')
    svg("ImgLogo", 120, 36, stamp)

    svg("ImgAD", 215, 37,
        f'<rect x="0.5" y="0.5" width="214" height="36" rx="7" fill="{PLUM}"/>'
        f'<rect x="3" y="3" width="209" height="31" rx="5" fill="none" stroke="{GOLD}" stroke-width="0.8" opacity="0.9"/>'
        + logo_mark(20, 18.5, 11) +
        f'<text x="38" y="17" font-family="{CJK}" font-size="12" font-weight="bold" fill="{CREAM}">新品试戴季 · 金饰系列</text>'
        f'<text x="38" y="30" font-family="{FONT}" font-size="9" fill="{GOLD}">tavix.example · 到店体验</text>')
    svg("ImgURL", 280, 70,
        logo_mark(34, 37, 21) +
        f'<text x="64" y="39" font-family="{FONT}" font-size="30" font-weight="bold" font-style="italic" fill="{TEAL}">Tavix</text>'
        f'<path d="M160 26v20" stroke="{GOLD}" stroke-width="1.5"/>'
        f'<text x="170" y="33" font-family="{CJK}" font-size="14" fill="{PLUM}">先试戴，再选择</text>'
        f'<text x="170" y="49" font-family="{FONT}" font-size="9.5" fill="{TEAL_L}">Try the look first</text>'
        f'<path d="M64 50h80" stroke="{GOLD}" stroke-width="1.5" stroke-linecap="round"/>')


def write_about():
    # Light at the top right (the version label) and at the bottom left (the contact text).
    body = (f'<rect width="391" height="305" fill="{WINDOW}"/>'
            f'<path d="M0 0h391v200C300 238 170 176 0 214z" fill="{TEAL}"/>'
            f'<rect x="250" y="4" width="134" height="32" rx="16" fill="{WINDOW}" opacity="0.96"/>'
            + logo_mark(52, 70, 30) +
            f'<text x="92" y="82" font-family="{FONT}" font-size="38" font-weight="bold" font-style="italic" fill="{CREAM}">Tavix</text>'
            f'<text x="26" y="132" font-family="{CJK}" font-size="17" fill="{GOLD}">先试戴，再选择</text>'
            f'<text x="26" y="154" font-family="{FONT}" font-size="11" fill="#BFD9DB">Hair · Glasses · Jewellery · Ties</text>'
            # a frontal bust wearing the catalog's things: hair, glasses, ear drops, a necklace
            f'<g transform="translate(312 0)">'
            f'<path d="M-58 80 C-72 150 -60 200 -44 226 H44 C60 200 72 150 58 80 C40 36 -40 36 -58 80z" fill="{PLUM_D}"/>'
            f'<path d="M-96 260 C-90 214 -60 196 -30 190 H30 C60 196 90 214 96 260z" fill="{GOLD}"/>'
            f'<path d="M-20 150 V196 C-10 206 10 206 20 196 V150z" fill="#D9AF8E"/>'
            f'<ellipse cx="-44" cy="118" rx="7" ry="12" fill="#D9AF8E"/><ellipse cx="44" cy="118" rx="7" ry="12" fill="#D9AF8E"/>'
            f'<ellipse cx="0" cy="112" rx="42" ry="56" fill="#EBC6A6"/>'
            f'<path d="M-47 116 C-60 24 60 24 47 116 C42 84 22 70 -4 68 C-20 74 -38 88 -47 116z" fill="{PLUM}"/>'
            f'<rect x="-33" y="100" width="27" height="19" rx="7" fill="none" stroke="{INK}" stroke-width="3"/>'
            f'<rect x="6" y="100" width="27" height="19" rx="7" fill="none" stroke="{INK}" stroke-width="3"/>'
            f'<path d="M-6 106 q6-5 12 0" fill="none" stroke="{INK}" stroke-width="2.5"/>'
            f'<circle cx="-19" cy="110" r="3" fill="{INK}"/><circle cx="19" cy="110" r="3" fill="{INK}"/>'
            f'<path d="M-10 142 q10 7 20 0" fill="none" stroke="#B5505A" stroke-width="3" stroke-linecap="round"/>'
            f'<path d="M-44 130 v10 M44 130 v10" stroke="{GOLD}" stroke-width="2"/>'
            f'<path d="M-44 140 c5 7 6 10 6 13 a6 6 0 0 1-12 0 c0-3 1-6 6-13z M44 140 c5 7 6 10 6 13 a6 6 0 0 1-12 0 c0-3 1-6 6-13z" fill="{GOLD}"/>'
            f'<path d="M-22 192 C-16 214 16 214 22 192" fill="none" stroke="{CREAM}" stroke-width="3" stroke-dasharray="0.1 6" stroke-linecap="round"/>'
            f'</g>'
            f'<path d="M0 214C170 176 300 238 391 200V305H0z" fill="{WINDOW}"/>'
            f'<path d="M0 214C170 176 300 238 391 200" fill="none" stroke="{GOLD}" stroke-width="2"/>')
    svg("AboutPicture", 391, 305, body)


def write_cursors():
    hand = ('M11 1.5c-1.5 0-2.5 1.1-2.5 2.6v13.2l-2.1-2.1c-1.1-1.1-2.8-1.1-3.8 0-1 1-1 2.6 0 3.6l6.7 7.4'
            'c1.5 1.7 3.5 2.6 5.7 2.6h4.4c4 0 7-3.2 7-7.2v-6.4c0-1.4-1.1-2.5-2.5-2.5s-2.4 1.1-2.4 2.5v-1'
            'c0-1.4-1.1-2.5-2.5-2.5s-2.4 1.1-2.4 2.5v-.8c0-1.4-1.1-2.5-2.5-2.5s-2.4 1.1-2.4 2.5V4.1c0-1.5-1-2.6-2.6-2.6z')
    fingers = 'M13.5 13.5v6M18.4 14v5.5M23.3 15v4.5'
    svg("curHand", 32, 32,
        f'<path d="{hand}" fill="#FFFDF6" stroke="#1A1A1A" stroke-width="1.3" stroke-linejoin="round"/>'
        f'<path d="{fingers}" stroke="#1A1A1A" stroke-width="1" stroke-linecap="round"/>')
    svg("HAND2", 32, 32,
        f'<path d="{hand}" fill="{GOLD}" stroke="{TEAL_D}" stroke-width="1.4" stroke-linejoin="round"/>'
        f'<path d="{fingers}" stroke="{TEAL_D}" stroke-width="1" stroke-linecap="round"/>')


def write_history_buttons():
    """Undo and redo (24 x 24, tool-row keys) and the before/after key beside the view buttons."""
    def arrow(mirror):
        flip = ' transform="translate(32 0) scale(-1 1)"' if mirror else ""
        return (f'<g{flip}><path d="M9 13h10.5a6 6 0 0 1 0 12H14" {st(TEAL, 2.6)}/>'
                f'<path d="M13 7.5L7.5 13l5.5 5.5" {st(TEAL, 2.6)}/></g>')
    svg("ImgBtUndo", 24, 24, light_tile(arrow(False), 24))
    svg("ImgBtRedo", 24, 24, light_tile(arrow(True), 24))
    # A portrait split down the middle: the left half bare, the right half wearing a gold item.
    svg("ImgBtBeforeAfter", 32, 32, dark_tile(
        f'<path d="M16 6v21" stroke="{GOLD}" stroke-width="1.4" stroke-dasharray="2 1.6"/>'
        f'<circle cx="16" cy="14" r="6" {st(CREAM, 1.8)}/>'
        f'<path d="M7 26.5c1.5-4.5 5-6.5 9-6.5s7.5 2 9 6.5" {st(CREAM, 1.8)}/>'
        f'<path d="M16 8.5a5.5 5.5 0 0 1 5.5 5.5" {st(GOLD, 2.4)}/>'
        f'<circle cx="21.6" cy="17.6" r="1.6" fill="{GOLD}"/>'))


def write_fit_buttons():
    """The fit button (its greyed form while no face model is installed) and the switch that fits
    each new item: dark when on, light when off."""
    def face(c, a):
        return (f'<ellipse cx="16" cy="16.5" rx="8.5" ry="10.5" {st(c, 2)}/>'
                f'<rect x="8.6" y="12.6" width="6.2" height="4.6" rx="1.8" {st(a, 1.6)}/>'
                f'<rect x="17.2" y="12.6" width="6.2" height="4.6" rx="1.8" {st(a, 1.6)}/>'
                f'<path d="M14.8 14.2h2.4" {st(a, 1.4)}/>'
                f'<path d="M13.4 22c1.6 1.1 3.6 1.1 5.2 0" {st(c, 1.4)}/>')
    sparkle = f'<path d="M26.5 3.5l.9 2.3 2.3.9-2.3.9-.9 2.3-.9-2.3-2.3-.9 2.3-.9z" fill="{GOLD}"/>'
    svg("ImgBtFaceFit", 32, 32, dark_tile(face(CREAM, GOLD) + sparkle))
    grey = ('<g transform="scale(1.0)">'
            '<rect x="1" y="2" width="30" height="29.5" rx="7" fill="#A9A59C"/>'
            '<rect x="1" y="1" width="30" height="29" rx="7" fill="#C9C5BC"/>'
            f'{face("#EFEBE2", "#E0DBD0")}</g>')
    svg("ImgBtFaceFitOff", 32, 32, grey)

    def auto(c, a):
        return (pict_glasses(c, a)
                + f'<path d="M11 26.5h10" {st(a, 1.6)}/><path d="M18.5 24l2.5 2.5-2.5 2.5" {st(a, 1.6)}/>'
                + f'<path d="M16 3.5v5M13.5 6l2.5 2.5L18.5 6" {st(a, 1.6)}/>')
    svg("ImgBtFitOnApply", 32, 32, dark_tile(auto(CREAM, GOLD)))

    # Keep this look: a portrait card with a gold bookmark ribbon.
    svg("ImgBtKeepLook", 32, 32, dark_tile(
        f'<rect x="7" y="6" width="15" height="20" rx="2" {st(CREAM, 1.6)}/>'
        f'<circle cx="14.5" cy="13.5" r="3" {st(CREAM, 1.5)}/>'
        f'<path d="M9.5 23c1-3 3-4 5-4s4 1 5 4" {st(CREAM, 1.5)}/>'
        f'<path d="M19.5 4.5h6v12l-3-2.4-3 2.4z" fill="{GOLD}"/>'))
    # Compare looks: two portrait cards side by side.
    svg("ImgBtCompare", 32, 32, light_tile(
        f'<rect x="4" y="7" width="11" height="16" rx="1.6" {st(TEAL, 1.5)}/>'
        f'<rect x="17" y="7" width="11" height="16" rx="1.6" fill="{TEAL}"/>'
        f'<circle cx="9.5" cy="12.5" r="2.3" {st(TEAL, 1.3)}/>'
        f'<path d="M6 21c.8-2.3 2-3.2 3.5-3.2S12.2 18.7 13 21" {st(TEAL, 1.3)}/>'
        f'<circle cx="22.5" cy="12.5" r="2.3" fill="{CREAM}"/>'
        f'<path d="M19 21c.8-2.3 2-3.2 3.5-3.2S26.2 18.7 27 21" {st(CREAM, 1.3)}/>'
        f'<path d="M12 26.5h8" {st(GOLD_D, 1.6)}/>'))
    svg("ImgBtFitOnApplyOff", 32, 32, light_tile(auto(TEAL, GOLD_D)))
    # The customer's history: a stack of portrait cards and a gold clock (24 x 24, beside the
    # member-name box).
    svg("ImgBtHistory", 24, 24, light_tile(
        f'<rect x="9" y="4.5" width="15" height="19" rx="2" fill="{BEIGE}" stroke="{TEAL_L}" stroke-width="1.4"/>'
        f'<rect x="5" y="7.5" width="15" height="19.5" rx="2" fill="{TEAL}"/>'
        f'<circle cx="12.5" cy="14" r="3.2" fill="{CREAM}"/>'
        f'<path d="M7.5 24.5c1-3 2.8-4.3 5-4.3s4 1.3 5 4.3" fill="{CREAM}"/>'
        f'<circle cx="23" cy="22.5" r="6" fill="{GOLD}" stroke="{BEIGE}" stroke-width="1.4"/>'
        f'<path d="M23 19.3v3.4l2.3 1.5" {st(TEAL_D, 1.6)}/>', 24))


if __name__ == "__main__":
    write_buttons()
    write_history_buttons()
    write_chrome()
    write_about()
    write_cursors()
    write_fit_buttons()
    names = sorted(n for n in os.listdir(HERE) if n.endswith(".svg"))
    with open(os.path.join(HERE, "assets.qrc"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/assets">\n')
        for n in names:
            f.write(f"  <file>{n}</file>\n")
        f.write("</qresource>\n</RCC>\n")
