#!/usr/bin/env python3
"""Writes the sample catalog's SVG sources, goodsinfo.txt, items.txt and fit.txt beside this script.

For every item ItemId two drawings: svg/ItemId.svg (the catalog picture, 216 x 264, the strip's
proportions, drawn on white) and svg/ItemId_1.svg (the layer picture at its layer size).

Most layer pictures are rendered to PNG with transparency: soft hair ends, see-through lenses and
shadows only read as a photo when what lies under them shows through. The spare accessories and
one brooch stay keyed (rendered to BMP, white is empty), so the catalog keeps both kinds in use;
their drawings never use pure white inside the item: highlights are off-white.

items.txt lists "FILE WIDTH HEIGHT" for the renderer; fit.txt the two anchor points of each layer
picture, as its category's fitting rule reads them. Commit what it writes.
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "svg")
CAT_W, CAT_H = 216, 264
HI = "#F7F4EE"  # highlight of a keyed item: never pure white
items = []       # (file name, w, h)
goods = []       # "ItemId=description"
fits = []        # "ItemId x1 y1 x2 y2": the two anchor points in the layer picture


class Defs:
    """Gradients of one drawing, with ids unique within it."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.parts = []
        self.seen = {}

    def _add(self, tag, attrs, stops):
        # One gradient per look: beads and links of one colour share theirs.
        key = (tag, attrs, stops)
        if key not in self.seen:
            self.seen[key] = f"{self.prefix}{len(self.parts)}"
            self.parts.append(f'<{tag} id="{self.seen[key]}"{attrs}>{stops}</{tag}>')
        return f"url(#{self.seen[key]})"

    @staticmethod
    def _stops(stops):
        out = []
        for s in stops:
            offset, colour = s[0], s[1]
            opacity = s[2] if len(s) > 2 else 1
            out.append(f'<stop offset="{offset:g}" stop-color="{colour}" stop-opacity="{opacity:g}"/>')
        return "".join(out)

    def linear(self, stops, x1, y1, x2, y2, user=True):
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        return self._add("linearGradient", f'{units} x1="{x1:g}" y1="{y1:g}" x2="{x2:g}" y2="{y2:g}"',
                         self._stops(stops))

    def radial(self, stops, cx, cy, r, fx=None, fy=None, user=True):
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        focus = f' fx="{fx:g}" fy="{fy:g}"' if fx is not None else ""
        return self._add("radialGradient", f'{units} cx="{cx:g}" cy="{cy:g}" r="{r:g}"{focus}',
                         self._stops(stops))

    def svg(self):
        return "<defs>" + "".join(self.parts) + "</defs>" if self.parts else ""


def write(name, w, h, body, ext="bmp"):
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')
    items.append((f"{name}.{ext}", w, h))


def add(item_id, layer_w, layer_h, drawing, desc, catalog_extra="", catalog_box=None, fit=None, keyed=False):
    """drawing: SVG of the item in layer coordinates; fit: its two anchor points there, as the
    category's fitting rule reads them (x1, y1, x2, y2); keyed: drawn on white, white is empty."""
    write(item_id + "_1", layer_w, layer_h, drawing, "bmp" if keyed else "png")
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


def smooth(points):
    """A smooth path through the points (Catmull-Rom as cubic Beziers)."""
    d = f"M{points[0][0]:.1f} {points[0][1]:.1f}"
    n = len(points)
    for i in range(n - 1):
        p0, p1, p2, p3 = points[max(i - 1, 0)], points[i], points[i + 1], points[min(i + 2, n - 1)]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += f" C{c1[0]:.1f} {c1[1]:.1f} {c2[0]:.1f} {c2[1]:.1f} {p2[0]:.1f} {p2[1]:.1f}"
    return d


def polygon(points):
    return "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in points) + "Z"


def lerp(a, b, t):
    return a + (b - a) * t


def clip_convex(subject, clip):
    """The part of polygon `subject` inside the convex polygon `clip` (both clockwise on screen)."""
    def inside(p, a, b):
        return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) >= 0

    def cut(p, q, a, b):
        x1, y1, x2, y2 = p[0], p[1], q[0], q[1]
        x3, y3, x4, y4 = a[0], a[1], b[0], b[1]
        den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
        t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / den
        return (x1 + t * (x2 - x1), y1 + t * (y2 - y1))

    out = subject
    for i in range(len(clip)):
        a, b = clip[i], clip[(i + 1) % len(clip)]
        src, out = out, []
        for j in range(len(src)):
            p, q = src[j], src[(j + 1) % len(src)]
            if inside(q, a, b):
                if not inside(p, a, b):
                    out.append(cut(p, q, a, b))
                out.append(q)
            elif inside(p, a, b):
                out.append(cut(p, q, a, b))
        if not out:
            return []
    return out


def sphere(defs, x, y, r, colour, shadow=0.3, sheen="#FFFFFF"):
    """A bead or pearl: lit from the upper left, with a soft contact shadow under it."""
    g = ""
    if shadow:
        sh = defs.radial([(0, "#000000", shadow), (1, "#000000", 0)], 0.5, 0.5, 0.5, user=False)
        g += f'<ellipse cx="{x + r * 0.15:.1f}" cy="{y + r * 0.55:.1f}" rx="{r * 1.25:.1f}" ry="{r * 0.9:.1f}" fill="{sh}"/>'
    body = defs.radial([(0, shade(colour, 0.55)), (0.45, colour), (0.85, shade(colour, -0.3)), (1, shade(colour, -0.45))],
                       0.4, 0.36, 0.65, 0.32, 0.3, user=False)
    g += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="{body}"/>'
    g += (f'<ellipse cx="{x - r * 0.35:.1f}" cy="{y - r * 0.4:.1f}" rx="{r * 0.28:.1f}" ry="{r * 0.2:.1f}" '
          f'fill="{sheen}" opacity="0.9"/>')
    return g


# ---------------------------------------------------------------------------------- hair styles
# Layer 465 x 465; the face oval (left empty) is centred at (232, 235), 164 wide, 216 high, and the
# temples at eye height are the anchors (146, 232) and (318, 232). Hair is drawn as a body of
# graded colour under many single strands; the outermost strands reach past the body, so the edge
# is soft and the photo shows between them.
CX = 232
# The hairline over the middle of the forehead: a third of the face's height above the brows.
FACE_TOP = 150


class HairStyle:
    def __init__(self, colour, length, volume, fringe="none", part=0, wave=0, wave_period=60,
                 bun=False, tails=False, tuck=0):
        self.colour, self.length, self.volume = colour, length, volume
        self.fringe, self.part, self.wave, self.wave_period = fringe, part, wave, wave_period
        self.bun, self.tails, self.tuck = bun, tails, tuck


def hair_strand(st, side, u, t_end=1.0, samples=14, end_jitter=0.0, phase=0.0, wobble=0.0, sway=0.0):
    """Points of one strand of the side sheet (side -1 left, 1 right): u = 0 runs along the
    hairline beside the face, u = 1 over the outside of the head; from the parting to its end."""
    front = (CX + st.part, FACE_TOP + 4)
    back = (CX + st.part * 0.5, 50)
    sx, sy = lerp(front[0], back[0], u), lerp(front[1], back[1], u)
    # widest point of the head beside the temple
    reach = lerp(88, st.volume, u)
    mx, my = CX + side * reach, lerp(206, 188, u)
    end_y = max(my + 10, st.length - 34 * u + end_jitter)
    pts = []
    crown_n = 8
    for k in range(crown_n + 1):
        th = (math.pi / 2) * k / crown_n
        bump = 1 + wobble * math.sin(2 * th) * math.sin(phase * 5 + 1) * u
        pts.append((sx + (mx - sx) * math.sin(th) * bump, my - (my - sy) * math.cos(th) * bump))
    fall = end_y - my
    steps = max(2, samples - crown_n)
    for k in range(1, steps + 1):
        t = k / steps
        y = my + fall * t
        # long hair flares a little at the shoulders; a bob tucks its ends under
        x = mx * (1 + wobble * u * 0.5 * math.sin(t * 4 + phase * 3)) - CX * wobble * u * 0.5 * math.sin(t * 4 + phase * 3)
        x += side * sway * math.sin(math.pi * t)
        x += side * (6 * u * t * t * min(1.0, fall / 150)) - side * st.tuck * t ** 3
        if st.wave:
            ramp = min(1.0, t * 3)
            x += side * st.wave * ramp * math.sin(2 * math.pi * (y - my) / st.wave_period + phase)
        pts.append((x, y))
    if t_end < 1.0:
        pts = pts[:max(2, int(len(pts) * t_end))]
    return pts


def smooth_points(pts, n=6):
    """Points along the quadratic-ish curve through pts, for outlines built from strands."""
    out = []
    for i in range(len(pts) - 1):
        for k in range(n):
            t = k / n
            out.append((lerp(pts[i][0], pts[i + 1][0], t), lerp(pts[i][1], pts[i + 1][1], t)))
    out.append(pts[-1])
    return out


def fringe_strand(st, v, jitter):
    """A strand of the fringe across the forehead, v from 0 (left) to 1 (right)."""
    if st.fringe == "straight":
        x0 = lerp(CX - 60, CX + 60, v)
        x1 = lerp(CX - 84, CX + 84, v)
        # bangs end just above the brows
        y1 = 198 + jitter - 14 * abs(2 * v - 1) ** 3
        return [(x0 * 0.6 + CX * 0.4, 66), (lerp(x0, x1, 0.4), 110), (lerp(x0, x1, 0.85), 164),
                (x1, y1)]
    # "side": swept from the parting across the forehead to the temple on the other side
    x0, y0 = CX + st.part, lerp(62, FACE_TOP, v)
    x1 = lerp(CX - 94, CX + st.part - 16, v ** 0.8)
    y1 = lerp(214, 146, v) + jitter
    return [(x0, y0), (lerp(x0, x1, 0.3), y0 - 4 + 24 * (1 - v)), (lerp(x0, x1, 0.7), lerp(y0, y1, 0.55)),
            (x1, y1)]


def hair(style, seed):
    st = style
    rng = random.Random(seed)
    defs = Defs(f"h{seed}_")
    base = st.colour
    # strands differ from the body only a little: single hairs are seen as texture, not lines
    dark, deep = shade(base, -0.22), shade(base, -0.42)
    light, lighter = shade(base, 0.22), shade(base, 0.45)
    # lit from above: light on the crown, darker down the lengths and towards the face
    # and fading out towards the ends, where only strands are left
    body_fill = defs.radial([(0, shade(base, 0.3)), (0.3, shade(base, 0.08)), (0.6, base),
                             (0.82, shade(base, -0.3)), (1, shade(base, -0.35), 0)],
                            CX - 20, 80, max(st.length - 90, 200))
    back, body, strands, front, shadow = [], [], [], [], []

    def stroke(pts, colour, width, opacity, into):
        into.append(f'<path d="{smooth(pts)}" fill="none" stroke="{colour}" stroke-width="{width:.2f}" '
                    f'stroke-linecap="round" opacity="{opacity:.2f}"/>')

    def lock(pts, width, colour, opacity, into):
        # a lock of hair: growing out of the lengths, widest past its middle, a point at its tip
        left, right = [], []
        for k, (x, y) in enumerate(pts):
            nx, ny = pts[min(k + 1, len(pts) - 1)][0] - pts[max(k - 1, 0)][0], pts[min(k + 1, len(pts) - 1)][1] - pts[max(k - 1, 0)][1]
            n = math.hypot(nx, ny) or 1
            t = k / (len(pts) - 1)
            half = width * 0.9 * t ** 0.6 * (1 - t) ** 0.8
            left.append((x - ny / n * half, y + nx / n * half))
            right.append((x + ny / n * half, y - nx / n * half))
        into.append(f'<path d="{smooth(left + right[::-1])}Z" fill="{colour}" opacity="{opacity:.2f}"/>')

    # Where hair meets skin it casts a soft shadow onto it.
    for side in (-1, 1):
        edge = [(x - side * 2, y + 3) for x, y in hair_strand(st, side, 0.0)]
        stroke(edge, "#000000", 9, 0.07, shadow)
        stroke(edge, "#000000", 4, 0.08, shadow)

    # The body: both side sheets, each between its inner and outer strand.
    for side in (-1, 1):
        # it stops short of the ends, which are strands only
        short = -min(45.0, 0.3 * (st.length - 200))
        inner = hair_strand(st, side, 0.03, samples=20, end_jitter=short, phase=0.05 * 1.6)
        outer = hair_strand(st, side, 0.86, samples=20, end_jitter=short, phase=0.86 * 1.6)
        body.append(f'<path d="{polygon(inner + outer[::-1])}" fill="{body_fill}"/>')
    for side in (-1, 1):
        stroke(hair_strand(st, side, 0.1, samples=20)[3:], deep, 16, 0.22, body)
    # the parting: scalp shows as a fine line where the sheets meet
    pf = (CX + st.part, FACE_TOP + 6)
    pb = (CX + st.part * 0.55, 66)
    # strands of each sheet, inner to outer
    palette = [(deep, 0.22), (dark, 0.3), (base, 0.45), (base, 0.5), (light, 0.25), (dark, 0.25)]
    for side in (-1, 1):
        n = 110 if st.volume > 125 else 90
        for i in range(n):
            u = (i + rng.random() * 0.8) / n * 1.04
            colour, op = palette[rng.randrange(len(palette))]
            width = rng.uniform(0.7, 2.0)
            jitter = rng.uniform(-6, 22)
            phase = u * 1.6 + rng.uniform(-0.25, 0.25)
            start = 0
            if u > 0.9:
                # the outermost strands are few, thin, see-through and of many lengths: a soft edge
                op *= 0.55
                width *= 0.7
                start = rng.randrange(4, 10)
            pts = hair_strand(st, side, u, end_jitter=jitter, phase=phase, wobble=rng.uniform(0.0, 0.05),
                              sway=rng.uniform(-5, 5))
            stroke(pts[start:], colour, width, op, strands)
            if i % 2 == 0:
                lock(pts[-7:], rng.uniform(3, 7), colour if colour != light else base, min(0.8, op + 0.2), strands)
        # a few stray hairs past the edge
        for _ in range(3):
            u = rng.uniform(0.95, 1.05)
            pts = hair_strand(st, side, u, end_jitter=rng.uniform(-10, 25), phase=u * 1.6)
            stroke(pts[10:], dark, 0.7, 0.3, strands)
        # sheen across the crown: a soft band of light, then light strands in it
        for u, wdt, op in ((0.5, 34, 0.10), (0.58, 18, 0.14), (0.62, 8, 0.14)):
            stroke(hair_strand(st, side, u, samples=14)[2:7], lighter, wdt, op, strands)
        for _ in range(22):
            u = rng.uniform(0.25, 0.95)
            pts = hair_strand(st, side, u, samples=14)[2:7]
            stroke(pts, lighter if rng.random() < 0.3 else light, rng.uniform(0.8, 1.8), rng.uniform(0.15, 0.35), strands)
    strands.append(f'<path d="M{pf[0]:.1f} {pf[1]:.1f} L{pb[0]:.1f} {pb[1]:.1f}" stroke="{deep}" stroke-width="2" '
                   f'stroke-linecap="round" opacity="0.45"/>')

    if st.fringe in ("straight", "side"):
        ends = [fringe_strand(st, v / 20, 0) for v in range(21)]
        top = [e[0] for e in ends]
        bottom = [e[-1] for e in ends]
        shade_edge = [(x + 2, y + 4) for x, y in bottom]
        stroke(shade_edge, "#000000", 10, 0.08, front)
        stroke(shade_edge, "#000000", 4, 0.08, front)
        if st.fringe == "side":
            first, last = smooth_points(ends[0]), smooth_points(ends[-1])
            outline = first + [(x + 4, y - 10) for x, y in bottom[1:-1]] + last[::-1] + top[::-1]
        else:
            outline = top + [(x, y - 12) for x, y in bottom[::-1]]
        front.append(f'<path d="{polygon(outline)}" fill="{body_fill}"/>')
        for i in range(70):
            v = rng.random()
            colour, op = palette[rng.randrange(len(palette))]
            stroke(fringe_strand(st, v, rng.uniform(-8, 6)), colour, rng.uniform(1.0, 2.4), op, front)
        for _ in range(18):
            v = rng.random()
            stroke(fringe_strand(st, v, 0)[:3], light, rng.uniform(1.2, 2.2), 0.35, front)

    if st.bun:
        by = 40
        bun_fill = defs.radial([(0, light), (0.55, base), (1, dark)], CX - 12, by - 12, 50)
        back.append(f'<ellipse cx="{CX}" cy="{by}" rx="44" ry="36" fill="{bun_fill}"/>')
        for k in range(40):
            r = rng.uniform(10, 42)
            a0 = rng.uniform(0, 2 * math.pi)
            arc = [(CX + r * math.cos(a0 + a) * 1.05, by + r * math.sin(a0 + a) * 0.82) for a in
                   [i * 0.35 for i in range(8)]]
            colour, op = palette[rng.randrange(len(palette))]
            stroke(arc, colour, rng.uniform(1.0, 2.2), op * 0.9, back)
        back.append(f'<path d="M{CX - 38} {by + 26} Q{CX} {by + 42} {CX + 38} {by + 26}" fill="none" stroke="{deep}" '
                    f'stroke-width="5" opacity="0.35" stroke-linecap="round"/>')

    if st.tails:
        for side in (-1, 1):
            x = CX + side * (st.volume - 2)
            y0 = 236
            tail_fill = defs.linear([(0, base), (1, dark)], 0, y0, 0, 455)
            def half(k):
                return 9 + 16 * math.sin(math.pi * min(1.0, k / 5.5)) ** 0.7
            outline = ([(x - half(k) + side * 3 * k, y0 + 38 * k) for k in range(6)] +
                       [(x + side * 18, 440)] + [(x + half(k) + side * 3 * k, y0 + 38 * k) for k in range(5, -1, -1)])
            back.append(f'<path d="{smooth(outline)}Z" fill="{tail_fill}" opacity="0.9"/>')
            for k in range(60):
                o = rng.uniform(-24, 24)
                end = rng.uniform(420, 458)
                pts = [(x + o * 0.3, y0 + 4), (x + o * 0.8 + side * 5, y0 + 60), (x + o + side * 10, y0 + 130),
                       (x + o * 0.7 + side * 15 + 6 * math.sin(o), end - 50), (x + o * 0.2 + side * 18 + rng.uniform(-8, 8), end)]
                colour, op = palette[rng.randrange(len(palette))]
                stroke(pts, colour, rng.uniform(1.0, 2.4), op, back)
            # the band that holds the tail
            back.append(f'<ellipse cx="{x:.1f}" cy="{y0 + 4}" rx="15" ry="6" fill="#C0392B"/>'
                        f'<ellipse cx="{x - 4:.1f}" cy="{y0 + 2}" rx="6" ry="2" fill="#FFFFFF" opacity="0.35"/>')

    return defs.svg() + "".join(back + shadow + body + strands + front)


MANNEQUIN = ('<path d="M150 470 C150 420 180 400 195 390 L195 330 L269 330 L269 390 C284 400 314 420 314 470Z" fill="#EED8C3"/>'
             '<ellipse cx="232" cy="235" rx="86" ry="112" fill="#F3DFCB"/>'
             '<ellipse cx="146" cy="245" rx="12" ry="22" fill="#EED8C3"/><ellipse cx="318" cy="245" rx="12" ry="22" fill="#EED8C3"/>'
             '<path d="M196 232q14-8 28 0M240 232q14-8 28 0" fill="none" stroke="#8C6B57" stroke-width="6" stroke-linecap="round"/>'
             '<path d="M226 250 q-6 22 6 26" fill="none" stroke="#D9B89E" stroke-width="5" stroke-linecap="round"/>'
             '<path d="M210 298q22 14 44 0" fill="none" stroke="#C98A7A" stroke-width="7" stroke-linecap="round"/>')

HAIR = [
    (HairStyle("#2B2220", 262, 118, "straight", tuck=8), "清爽短发|适合圆脸，打理方便"),
    (HairStyle("#4A2E1E", 340, 126, "straight", tuck=14), "齐刘海波波头|显脸小，减龄首选"),
    (HairStyle("#1E1A1A", 452, 128, "none", part=0), "黑长直发|柔顺垂坠，气质温婉"),
    (HairStyle("#7A4A2A", 440, 136, "side", part=34, wave=5, wave_period=90), "栗色侧分长发|层次自然，适合鹅蛋脸"),
    (HairStyle("#C99A5B", 360, 130, "none", part=30, tuck=6), "蜂蜜金中长发|明亮提气色"),
    (HairStyle("#5C3324", 258, 116, "none", part=0, bun=True, tuck=10), "优雅丸子头|清爽利落，适合正式场合"),
    (HairStyle("#3B2A25", 330, 146, "none", part=-16, wave=9, wave_period=34), "蓬松羊毛卷|俏皮活力"),
    (HairStyle("#8E3B2E", 262, 122, "straight", tails=True, tuck=8), "酒红双马尾|甜美可爱"),
    (HairStyle("#9A9690", 262, 116, "none", part=-24, tuck=8), "雾银短发|时尚个性"),
    (HairStyle("#6B4030", 415, 146, "side", part=36, wave=12, wave_period=70), "焦糖大波浪|浪漫女人味"),
    (HairStyle("#2E2A33", 252, 110, "none", part=40, tuck=4), "经典男士侧分|干练商务"),
    (HairStyle("#B5652E", 385, 126, "none", part=0, bun=True, wave=4, wave_period=80), "铜棕半扎发|温柔知性"),
]


def write_hair():
    for i, (style, desc) in enumerate(HAIR, 1):
        add(f"HS{i}", 465, 465, hair(style, i), desc, catalog_extra=MANNEQUIN,
            catalog_box=(32, 0, 400, 489), fit=(CX - 86, 232, CX + 86, 232))


# ---------------------------------------------------------------------------------- glasses
def lens_path(kind, cx, cy):
    if kind == "round":
        return f'<circle cx="{cx}" cy="{cy}" r="27"/>'
    if kind == "rect":
        return f'<rect x="{cx - 34}" y="{cy - 19}" width="68" height="38" rx="8"/>'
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


def glasses(kind, frame, width, tint=None, brow=None, seed=0):
    defs = Defs(f"g{seed}_")
    shadow, lenses, frames = [], [], []
    light = shade(frame, 0.55)
    for cx in (55, 145):
        shape = lens_path(kind, cx, 36)
        if kind == "cat" and cx == 55:
            shape = f'<g transform="translate(110 0) scale(-1 1)">{lens_path(kind, 55, 36)}</g>'
        # the frame's shadow on the cheek, a little below it
        shadow.append(f'<g fill="none" stroke="#000000" stroke-width="{width + 3:g}" opacity="0.10" '
                      f'transform="translate(1 4)">{shape}</g>')
        if tint:
            fill = defs.linear([(0, shade(tint, -0.35), 0.9), (0.55, tint, 0.78), (1, shade(tint, 0.3), 0.5)],
                               0, 10, 0, 66)
        else:
            # clear lenses: a faint cool tint, barely there
            fill = defs.linear([(0, "#DDE9F2", 0.16), (1, "#EEF4F8", 0.06)], 0, 10, 0, 66)
        lenses.append(f'<g fill="{fill}">{shape}</g>')
        # a reflection of the sky: a soft diagonal band of light across the lens
        glare = defs.linear([(0, "#FFFFFF", 0), (0.42, "#FFFFFF", 0), (0.5, "#FFFFFF", 0.38 if tint else 0.28),
                             (0.6, "#FFFFFF", 0.05), (1, "#FFFFFF", 0)], cx - 30, 8, cx + 10, 60)
        lenses.append(f'<g fill="{glare}">{shape}</g>')
        frames.append(f'<g fill="none" stroke="{frame}" stroke-width="{width:g}" stroke-linejoin="round">{shape}</g>')
        frames.append(f'<g fill="none" stroke="{light}" stroke-width="{max(width * 0.3, 0.7):.2f}" opacity="0.55" '
                      f'transform="translate(-0.4 -{width * 0.28:.2f})">{shape}</g>')
        # nose pads, clear plastic
        frames.append(f'<ellipse cx="{100 + (cx - 100) * 0.22:.1f}" cy="46" rx="3" ry="5" fill="#E8EEF2" opacity="0.3" '
                      f'stroke="#9AA4AA" stroke-width="0.6"/>')
    if brow:
        frames.append(f'<path d="M22 19 q33-9 66 0 M112 19 q33-9 66 0" fill="none" stroke="{brow}" stroke-width="7" stroke-linecap="round"/>'
                      f'<path d="M26 16 q29-7 58 0 M116 16 q29-7 58 0" fill="none" stroke="{light}" stroke-width="1.2" opacity="0.5" stroke-linecap="round"/>')
    bridge = max(width * 0.8, 1.6)
    frames.append(f'<path d="M86 30 q14-10 28 0" fill="none" stroke="{frame}" stroke-width="{bridge:g}" stroke-linecap="round"/>')
    if kind in ("aviator", "hex"):
        frames.append(f'<path d="M84 20 H116" stroke="{frame}" stroke-width="{bridge:g}" stroke-linecap="round"/>')
    # the temples leave towards the ears, fading as they turn away
    for x0, x1 in ((21, 3), (179, 197)):
        arm = defs.linear([(0, frame, 1), (1, frame, 0.25)], x0, 0, x1, 0)
        frames.append(f'<path d="M{x0} 27 L{x1} 23" stroke="{arm}" stroke-width="{max(width * 0.8, 2):g}" stroke-linecap="round"/>')
    return defs.svg() + "".join(shadow + lenses + frames)


GLASSES = [
    ("round", "#2A2A2A", 2.6, None, None, "复古圆框眼镜|文艺书卷气"),
    ("rect", "#1F3B5C", 3.2, None, None, "深海蓝方框|商务百搭"),
    ("cat", "#7B2D4A", 3.4, None, None, "猫眼框眼镜|妩媚复古"),
    ("aviator", "#B8934A", 1.8, "#3E4A3A", None, "金属飞行员墨镜|防紫外线"),
    ("oval", "#8A6A4A", 2.8, None, None, "玳瑁色椭圆框|温和气质"),
    ("rect", "#2A2A2A", 1.6, None, "#2A2A2A", "眉线框眼镜|精英感"),
    ("hex", "#A8893E", 1.6, None, None, "六边形金丝框|轻奢设计"),
    ("square", "#111111", 4.6, "#2B2B30", None, "黑色大方框墨镜|明星同款"),
    ("round", "#C0392B", 3.2, None, None, "红色圆框|活泼亮眼"),
    ("oval", "#6E7B85", 1.2, None, None, "无边感细框|轻至十二克"),
    ("heart", "#D6478A", 2.6, "#E89AB8", None, "爱心墨镜|度假拍照必备"),
    ("square", "#3C6E5A", 3.2, None, None, "墨绿板材方框|学院风"),
]


def write_glasses():
    for i, (kind, frame, width, tint, brow, desc) in enumerate(GLASSES, 1):
        add(f"GL{i}", 200, 70, glasses(kind, frame, width, tint, brow=brow, seed=i), desc, fit=(55, 36, 145, 36))


# ---------------------------------------------------------------------------------- metals and gems
METALS = {"gold": ["#FFF3C4", "#E6C463", "#B8902E", "#7A5A14"],
          "silver": ["#FFFFFF", "#D8D9DE", "#A2A4AC", "#5E6068"]}


def metal_of(colour):
    return "silver" if colour in ("#B8B8C0", "#6E7B85") else "gold"


def metal_fill(defs, metal, user=None):
    a, b, c, d = METALS[metal]
    if user:
        x1, y1, x2, y2 = user
        return defs.linear([(0, a), (0.3, b), (0.65, c), (1, d)], x1, y1, x2, y2)
    return defs.linear([(0, a), (0.3, b), (0.65, c), (1, d)], 0, 0, 0.6, 1, user=False)


def gem_fill(defs, colour):
    return defs.radial([(0, shade(colour, 0.6)), (0.35, shade(colour, 0.15)), (0.8, colour), (1, shade(colour, -0.45))],
                       0.42, 0.38, 0.62, 0.35, 0.3, user=False)


def sparkle(x, y, r, opacity=0.9):
    return (f'<path d="M{x - r:.1f} {y:.1f} L{x + r:.1f} {y:.1f} M{x:.1f} {y - r:.1f} L{x:.1f} {y + r:.1f}" stroke="#FFFFFF" '
            f'stroke-width="{max(r / 4, 0.6):.2f}" stroke-linecap="round" opacity="{opacity:g}"/>'
            f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r / 3:.2f}" fill="#FFFFFF" opacity="{opacity:g}"/>')


# ---------------------------------------------------------------------------------- ear drops
def eardrop(metal_colour, drop, kind, seed):
    defs = Defs(f"e{seed}_")
    metal = metal_of(metal_colour)
    m = metal_fill(defs, metal)
    mline = METALS[metal][2]
    g = [f'<path d="M15 3 c-6 0-7 8-2 9" fill="none" stroke="{mline}" stroke-width="1.8" stroke-linecap="round"/>',
         f'<circle cx="15" cy="13" r="3" fill="{m}"/>']
    if kind == "pearl":
        g += [f'<path d="M15 16v30" stroke="{mline}" stroke-width="1.4"/>',
              f'<circle cx="15" cy="19" r="2" fill="{m}"/>',
              sphere(defs, 15, 57, 12, "#EFE6DA", shadow=0),
              f'<circle cx="15" cy="57" r="12" fill="#E8B8C8" opacity="0.12"/>']
    elif kind == "tear":
        g += [f'<path d="M15 16v14" stroke="{mline}" stroke-width="1.4"/>',
              f'<path d="M15 30 c10 16 13 26 13 34 a13 13 0 0 1-26 0 c0-8 3-18 13-34z" fill="{gem_fill(defs, drop)}" '
              f'stroke="{m}" stroke-width="1.6"/>',
              f'<path d="M15 33 L9 62 L15 76 L21 62Z" fill="#FFFFFF" opacity="0.12"/>',
              f'<path d="M9 64 c0-7 2-12 5-17" fill="none" stroke="#FFFFFF" stroke-width="1.8" stroke-linecap="round" opacity="0.7"/>',
              sparkle(19, 56, 4)]
    elif kind == "tassel":
        g += [f'<rect x="11" y="16" width="8" height="10" rx="2" fill="{m}"/>']
        for k in range(11):
            x = 7 + 1.6 * k
            g.append(f'<path d="M{11 + 0.8 * k:.1f} 26 Q{x:.1f} 60 {x - 1 + (k % 3):.1f} {80 + (k * 7) % 8}" fill="none" '
                     f'stroke="{shade(drop, -0.25 + 0.1 * (k % 4))}" stroke-width="1.6" stroke-linecap="round" opacity="0.9"/>')
    elif kind == "hoop":
        g += [f'<path d="M15 16v21" stroke="{mline}" stroke-width="1.4"/>',
              f'<circle cx="15" cy="50" r="13" fill="none" stroke="{metal_fill(defs, metal, (2, 37, 28, 63))}" stroke-width="3.5"/>',
              f'<path d="M6 42 a13 13 0 0 1 9-5" fill="none" stroke="#FFFFFF" stroke-width="1" opacity="0.7"/>',
              sphere(defs, 15, 63, 5, drop, shadow=0)]
    elif kind == "chandelier":
        g += [f'<path d="M15 16v10 M5 30 q10 8 20 0" fill="none" stroke="{mline}" stroke-width="1.8"/>']
        for x, l in ((6, 16), (15, 34), (24, 16)):
            g += [f'<path d="M{x} 31 v{l}" stroke="{mline}" stroke-width="1.2"/>',
                  f'<path d="M{x} {31 + l} l4 7 -4 7 -4 -7z" fill="{gem_fill(defs, drop)}"/>',
                  sparkle(x - 1, 31 + l + 5, 2.5, 0.8)]
    elif kind == "leaf":
        g += [f'<path d="M15 16v8" stroke="{mline}" stroke-width="1.4"/>',
              f'<path d="M15 24 c14 14 14 40 0 58 c-14-18-14-44 0-58z" fill="{gem_fill(defs, drop)}" opacity="0.92"/>',
              f'<path d="M15 28 v50 M15 44 l-6-5 M15 54 l6-5 M15 64 l-6-5" fill="none" stroke="{m}" stroke-width="1.3"/>']
    elif kind == "star":
        pts = " ".join(f"{15 + (12 if k % 2 == 0 else 5) * math.sin(k * math.pi / 5):.1f},{60 - (12 if k % 2 == 0 else 5) * math.cos(k * math.pi / 5):.1f}" for k in range(10))
        g += [f'<path d="M15 16v32" stroke="{mline}" stroke-width="1.4"/>',
              f'<polygon points="{pts}" fill="{metal_fill(defs, metal, (3, 48, 27, 72))}" stroke="{mline}" stroke-width="0.8"/>',
              f'<circle cx="15" cy="60" r="3.5" fill="{gem_fill(defs, drop)}"/>', sparkle(12, 56, 3)]
    elif kind == "jade":
        # a real hole: what lies under the ear drop shows through it
        g += [f'<path d="M15 16v12" stroke="{mline}" stroke-width="1.4"/>',
              f'<path d="M2 48 a13 13 0 1 0 26 0 a13 13 0 1 0 -26 0z M10.5 48 a4.5 4.5 0 1 1 9 0 a4.5 4.5 0 1 1 -9 0z" '
              f'fill="{gem_fill(defs, drop)}" fill-rule="evenodd" opacity="0.95"/>',
              f'<path d="M6 42 a11 11 0 0 1 9-6" fill="none" stroke="#FFFFFF" stroke-width="1.4" opacity="0.6" stroke-linecap="round"/>',
              f'<circle cx="15" cy="70" r="4" fill="{m}"/>']
    return defs.svg() + "".join(g)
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
        add(f"ED{i}", 30, 90, eardrop(metal, drop, kind, i), desc, fit=(15, 3, 15, EARDROP_LOWEST[kind]))


# ---------------------------------------------------------------------------------- necklaces
def chain_points(n, depth, x0=14, x1=206, top=8):
    pts = []
    for k in range(n):
        t = k / (n - 1)
        x = x0 + (x1 - x0) * t
        y = top + depth * (1 - (2 * t - 1) ** 2) ** 0.8
        pts.append((x, y))
    return pts


def end_fade(t, share=0.07):
    """Near its ends a necklace turns round the neck out of sight."""
    return max(0.0, min(1.0, t / share, (1 - t) / share))


def chain(defs, metal, depth, x0=14, x1=206, top=8, link=3.2):
    """A chain of small links, each lit as metal, fading where it goes round the neck."""
    m = metal_fill(defs, metal)
    pts = chain_points(int((x1 - x0) * 0.55), depth, x0, x1, top)
    g = []
    for k, (x, y) in enumerate(pts):
        t = k / (len(pts) - 1)
        nx, ny = pts[min(k + 1, len(pts) - 1)][0] - pts[max(k - 1, 0)][0], pts[min(k + 1, len(pts) - 1)][1] - pts[max(k - 1, 0)][1]
        a = math.degrees(math.atan2(ny, nx))
        op = end_fade(t)
        if op <= 0:
            continue
        rx, ry = (link, link * 0.55) if k % 2 == 0 else (link * 0.9, link * 0.3)
        g.append(f'<ellipse cx="{x:.1f}" cy="{y + 1.2:.1f}" rx="{rx + 0.6:.1f}" ry="{ry + 0.6:.1f}" fill="#000000" opacity="{0.18 * op:.2f}" '
                 f'transform="rotate({a:.0f} {x:.1f} {y + 1.2:.1f})"/>')
        g.append(f'<ellipse cx="{x:.1f}" cy="{y:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{m}" opacity="{op:.2f}" '
                 f'transform="rotate({a:.0f} {x:.1f} {y:.1f})"/>')
    return "".join(g)


def necklace(kind, metal_colour, accent, seed):
    defs = Defs(f"n{seed}_")
    metal = metal_of(metal_colour)
    m = metal_fill(defs, metal)
    g = []
    if kind in ("pearls", "beads", "coral"):
        n = 25
        pts = chain_points(n, 104)
        # the thread, barely seen between the beads
        g.append(f'<path d="{smooth(pts[2:-2])}" fill="none" stroke="#8C7A5A" stroke-width="1" opacity="0.5"/>')
        for k, (x, y) in enumerate(pts):
            t = k / (n - 1)
            c = accent if kind != "beads" else ["#C0392B", "#E9C46A", "#2A9D8F", "#264653", "#F4A261"][k % 5]
            r = 6.4 if kind == "pearls" else 5.8
            op = end_fade(t, 0.06)
            if op <= 0:
                continue
            sheen = "#FFFFFF" if kind == "pearls" else shade(c, 0.8)
            g.append(f'<g opacity="{op:.2f}">{sphere(defs, x, y, r, c, shadow=0.35, sheen=sheen)}</g>')
            if kind == "pearls":
                # pearls shimmer pink and green at their rims
                g.append(f'<circle cx="{x + 1.5:.1f}" cy="{y + 1.5:.1f}" r="{r * 0.55:.1f}" fill="#E8B8C8" opacity="{0.18 * op:.2f}"/>')
        return defs.svg() + "".join(g)
    # pendants hang a little higher than a plain chain would, so they stay inside the picture
    d = 40 if kind == "choker" else 100 if kind == "double" else 92
    cy = 8 + d
    if kind == "choker":
        pts = chain_points(40, d)
        g.append(f'<path d="{smooth(pts)}" fill="none" stroke="#000000" stroke-width="11" opacity="0.15" transform="translate(0 3)"/>')
        g.append(f'<path d="{smooth(pts)}" fill="none" stroke="{accent}" stroke-width="9"/>')
        g.append(f'<path d="{smooth(pts)}" fill="none" stroke="{shade(accent, 0.4)}" stroke-width="2" opacity="0.4" transform="translate(0 -2)"/>')
        g.append(f'<path d="M110 {cy - 2} l10 12 -10 16 -10 -16z" fill="{m}"/><path d="M110 {cy + 2} l6 8 -6 11 -6 -11z" fill="{gem_fill(defs, "#9FC5E8")}"/>')
        g.append(sparkle(107, cy + 7, 4))
        return defs.svg() + "".join(g)
    g.append(chain(defs, metal, d))
    if kind == "double":
        g.append(chain(defs, metal, 118, 30, 190, 8, link=2.6))
        g.append(sphere(defs, 110, 132, 6, accent, shadow=0.4))
    if kind == "heart":
        g.append(f'<path d="M110 {cy + 2} v4" stroke="{METALS[metal][2]}" stroke-width="1.6"/>')
        heart = (f"M110 {cy + 34} C88 {cy + 18} 90 {cy + 2} 101 {cy + 4} C105 {cy + 5} 110 {cy + 10} 110 {cy + 12} "
                 f"C110 {cy + 10} 115 {cy + 5} 119 {cy + 4} C130 {cy + 2} 132 {cy + 18} 110 {cy + 34}z")
        g.append(f'<path d="{heart}" fill="#000000" opacity="0.2" transform="translate(1 3)"/>')
        g.append(f'<path d="{heart}" fill="{gem_fill(defs, accent)}" stroke="{m}" stroke-width="2.2"/>')
        g.append(sparkle(103, cy + 12, 4))
    elif kind == "jade":
        g.append(f'<path d="M110 {cy} v6" stroke="#B03A2E" stroke-width="3"/>')
        plate = f"M110 {cy + 6} c16 0 20 14 14 22 c-4 6-24 6-28 0 c-6-8-2-22 14-22z"
        g.append(f'<path d="{plate}" fill="#000000" opacity="0.2" transform="translate(1 3)"/>')
        g.append(f'<path d="{plate}" fill="{gem_fill(defs, accent)}" opacity="0.94"/>'
                 f'<path d="M104 {cy + 14} q6 6 12 0" fill="none" stroke="{shade(accent, -0.3)}" stroke-width="2"/>'
                 f'<path d="M100 {cy + 12} q4 -4 8 -4" fill="none" stroke="#FFFFFF" stroke-width="1.5" opacity="0.6" stroke-linecap="round"/>')
    elif kind == "star":
        pts = " ".join(f"{110 + (14 if k % 2 == 0 else 6) * math.sin(k * math.pi / 5):.1f},{cy + 16 - (14 if k % 2 == 0 else 6) * math.cos(k * math.pi / 5):.1f}" for k in range(10))
        g.append(f'<polygon points="{pts}" fill="#000000" opacity="0.2" transform="translate(1 3)"/>')
        g.append(f'<polygon points="{pts}" fill="{m}" stroke="{METALS[metal][2]}" stroke-width="0.8"/>')
        g.append(f'<circle cx="110" cy="{cy + 16}" r="4.5" fill="{gem_fill(defs, accent)}"/>' + sparkle(108, cy + 14, 3.5))
    elif kind == "gem":
        g.append(f'<ellipse cx="111" cy="{cy + 17}" rx="12" ry="15" fill="#000000" opacity="0.2"/>')
        g.append(f'<ellipse cx="110" cy="{cy + 14}" rx="11" ry="14" fill="{gem_fill(defs, accent)}" stroke="{m}" stroke-width="3"/>'
                 f'<path d="M110 {cy + 2} L104 {cy + 14} L110 {cy + 26} L116 {cy + 14}Z" fill="#FFFFFF" opacity="0.1"/>')
        g.append(sparkle(106, cy + 9, 4))
    return defs.svg() + "".join(g)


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
        add(f"NL{i}", 220, 140, necklace(kind, metal, accent, i), desc, fit=(14, 8, 206, 8))


# ---------------------------------------------------------------------------------- brooches
def brooch(kind, a, b, seed, keyed=False):
    defs = Defs(f"b{seed}_")
    hi = HI if keyed else "#FFFFFF"
    m = metal_fill(defs, "gold")
    ga = gem_fill(defs, a)
    if kind == "flower":
        petals = "".join(f'<ellipse cx="35" cy="18" rx="10" ry="15" fill="{ga}" stroke="{shade(a, -0.3)}" stroke-width="1" '
                         f'transform="rotate({r} 35 35)"/>' for r in range(0, 360, 60))
        g = (petals + f'<circle cx="35" cy="35" r="9" fill="{m}"/>'
             + "".join(sphere(defs, 35 + 5 * math.cos(r), 35 + 5 * math.sin(r), 2.4, "#EFE6DA", shadow=0) for r in [i * math.pi / 3 for i in range(6)]))
    elif kind == "butterfly":
        g = (f'<path d="M35 35 C20 8 2 12 6 30 C8 40 22 40 35 35z M35 35 C50 8 68 12 64 30 C62 40 48 40 35 35z" fill="{ga}" stroke="{m}" stroke-width="2"/>'
             f'<path d="M35 35 C24 44 14 58 24 62 C32 64 34 50 35 35z M35 35 C46 44 56 58 46 62 C38 64 36 50 35 35z" fill="{gem_fill(defs, shade(a, 0.3))}" stroke="{m}" stroke-width="2"/>'
             f'<ellipse cx="35" cy="36" rx="3.5" ry="16" fill="{m}"/>' + sparkle(18, 22, 3.5) + sparkle(52, 22, 3))
    elif kind == "bow":
        g = (f'<path d="M35 35 L8 18 C2 30 2 42 8 52z M35 35 L62 18 C68 30 68 42 62 52z" fill="{ga}" stroke="{shade(a, -0.3)}" stroke-width="1.5"/>'
             f'<path d="M30 33 L12 24 M40 33 L58 24" stroke="{shade(a, -0.35)}" stroke-width="2" opacity="0.5"/>'
             f'<path d="M10 28 C8 34 8 40 10 46 M60 28 C62 34 62 40 60 46" fill="none" stroke="{hi}" stroke-width="1.5" opacity="0.5"/>'
             f'<circle cx="35" cy="35" r="8" fill="{m}"/><circle cx="32" cy="32" r="2.5" fill="{hi}" opacity="0.8"/>')
    elif kind == "star":
        pts = " ".join(f"{35 + (30 if k % 2 == 0 else 12) * math.sin(k * math.pi / 5):.1f},{37 - (30 if k % 2 == 0 else 12) * math.cos(k * math.pi / 5):.1f}" for k in range(10))
        facets = "".join(f'<path d="M35 37 L{35 + 30 * math.sin(k * math.pi / 5):.1f} {37 - 30 * math.cos(k * math.pi / 5):.1f}" '
                         f'stroke="{METALS["gold"][0]}" stroke-width="0.8" opacity="0.6"/>' for k in range(0, 10, 2))
        g = (f'<polygon points="{pts}" fill="{metal_fill(defs, "gold", (5, 7, 65, 67))}" stroke="{b}" stroke-width="1.2" stroke-linejoin="round"/>'
             + facets + f'<circle cx="35" cy="37" r="6" fill="{gem_fill(defs, "#C0392B")}"/>' + sparkle(33, 35, 3))
    elif kind == "leaf":
        g = (f'<path d="M10 62 C10 30 30 8 62 6 C62 38 42 60 10 62z" fill="{ga}" stroke="{m}" stroke-width="2.2"/>'
             f'<path d="M12 60 L54 14 M26 44 l-2-14 M36 34 l12 2 M40 28 l-2-12" fill="none" stroke="{m}" stroke-width="1.8"/>'
             + sparkle(22, 40, 3))
    elif kind == "cameo":
        g = (f'<ellipse cx="35" cy="35" rx="26" ry="31" fill="{m}"/><ellipse cx="35" cy="35" rx="21" ry="26" fill="{gem_fill(defs, a)}"/>'
             f'<path d="M38 16 c-10 0-14 8-12 16 l-4 6 4 2 c0 6 4 10 10 10 v8 h10 c-4-6-2-12 2-18 c4-8 2-24-10-24z" fill="#F4E9DC" opacity="0.95"/>'
             + "".join(sphere(defs, 35 + 23.5 * math.cos(r), 35 + 28.5 * math.sin(r), 1.8, "#EFE6DA", shadow=0) for r in [i * math.pi / 8 for i in range(16)]))
    elif kind == "dragonfly":
        wing = defs.linear([(0, a, 0.75), (1, shade(a, 0.5), 0.35)], 0, 0, 1, 1, user=False)
        g = (f'<ellipse cx="20" cy="24" rx="16" ry="6" fill="{wing}" stroke="{m}" stroke-width="0.8" transform="rotate(-12 20 24)"/>'
             f'<ellipse cx="50" cy="24" rx="16" ry="6" fill="{wing}" stroke="{m}" stroke-width="0.8" transform="rotate(12 50 24)"/>'
             f'<ellipse cx="22" cy="36" rx="13" ry="5" fill="{wing}" stroke="{m}" stroke-width="0.8" transform="rotate(14 22 36)"/>'
             f'<ellipse cx="48" cy="36" rx="13" ry="5" fill="{wing}" stroke="{m}" stroke-width="0.8" transform="rotate(-14 48 36)"/>'
             f'<ellipse cx="35" cy="38" rx="3.5" ry="26" fill="{metal_fill(defs, "silver")}"/>'
             f'<circle cx="35" cy="12" r="5" fill="{gem_fill(defs, b)}"/>' + sparkle(33, 11, 2.5))
    else:
        raise ValueError(kind)
    return defs.svg() + g


# Each brooch's pin (top middle) and lowest point.
BROOCH_ENDS = {"flower": (3, 67), "butterfly": (12, 63), "bow": (18, 52), "star": (7, 61),
               "leaf": (6, 62), "cameo": (4, 66), "dragonfly": (7, 64)}

# The bow stays keyed: a brooch drawn on white, as older catalogs are.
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
        keyed = kind == "bow"
        add(f"BC{i}", 70, 70, brooch(kind, a, b, i, keyed), desc, fit=(35, top, 35, bottom), keyed=keyed)


# ---------------------------------------------------------------------------------- neckties
BLADE = [(32, 28), (48, 28), (60, 190), (40, 216), (20, 190)]


def necktie(base, pattern, accent, seed):
    defs = Defs(f"t{seed}_")
    edge = shade(base, -0.45)
    # silk: darker where the blade turns away at its edges, a soft light down its middle
    across = defs.linear([(0, shade(base, -0.35)), (0.3, base), (0.5, shade(base, 0.12)), (0.72, base),
                          (1, shade(base, -0.4))], 20, 0, 60, 0)
    knot_fill = defs.linear([(0, shade(base, 0.1)), (0.6, shade(base, -0.1)), (1, shade(base, -0.45))], 0, 4, 0, 30)
    blade = polygon(BLADE)
    g = [f'<path d="{blade}" fill="#000000" opacity="0.16" transform="translate(1.5 2.5)"/>',
         f'<path d="{blade}" fill="{across}"/>']
    if pattern == "stripes":
        for k in range(-1, 9):
            band = [(10, 50 + 22 * k), (70, 18 + 22 * k), (70, 24 + 22 * k), (10, 56 + 22 * k)]
            part = clip_convex(band, BLADE)
            if part:
                g.append(f'<path d="{polygon(part)}" fill="{accent}" opacity="0.9"/>')
    elif pattern == "dots":
        g += [f'<circle cx="{40 + ((r % 2) * 2 - 1) * 7 * (1 if c == 0 else -1)}" cy="{48 + 18 * r}" r="2.8" fill="{accent}" opacity="0.92"/>'
              for r in range(8) for c in (0, 1)]
    elif pattern == "check":
        for k in range(6):
            x = 22 + 8 * k
            part = clip_convex([(x - 0.7, 30), (x + 0.7, 30), (x + 0.7, 214), (x - 0.7, 214)], BLADE)
            if part:
                g.append(f'<path d="{polygon(part)}" fill="{accent}" opacity="0.6"/>')
        for y in range(44, 200, 12):
            part = clip_convex([(10, y - 0.7), (70, y - 0.7), (70, y + 0.7), (10, y + 0.7)], BLADE)
            if part:
                g.append(f'<path d="{polygon(part)}" fill="{accent}" opacity="0.6"/>')
    elif pattern == "motif":
        g += [f'<path d="M40 {52 + 30 * r} l5 6 -5 6 -5 -6z" fill="{metal_fill(defs, "gold")}"/>' for r in range(5)]
    # folds: soft diagonal shadows and lights where the silk bends
    for y0, dy, colour, op in ((70, 10, "#000000", 0.10), (78, 6, "#FFFFFF", 0.10), (128, 12, "#000000", 0.09),
                               (137, 5, "#FFFFFF", 0.08), (170, 9, "#000000", 0.08)):
        part = clip_convex([(10, y0), (70, y0 - 14), (70, y0 - 14 + dy), (10, y0 + dy)], BLADE)
        if part:
            g.append(f'<path d="{polygon(part)}" fill="{colour}" opacity="{op}"/>')
    # the centre seam and the blade's edge
    g.append(f'<path d="M40 32 L40 212" stroke="{shade(base, 0.3)}" stroke-width="1.2" opacity="0.25"/>')
    g.append(f'<path d="{blade}" fill="none" stroke="{edge}" stroke-width="1.2" stroke-linejoin="round" opacity="0.8"/>')
    # the knot, and the shadow it casts onto the blade under it
    g.append(f'<path d="M28 26 L52 26 L48 40 L32 40Z" fill="#000000" opacity="0.18"/>')
    g.append(f'<path d="M26 4 L54 4 L48 28 L32 28 Z" fill="{knot_fill}" stroke="{edge}" stroke-width="1.2" stroke-linejoin="round"/>')
    g.append(f'<path d="M30 8 C36 14 44 14 50 8" fill="none" stroke="{shade(base, -0.5)}" stroke-width="1.5" opacity="0.35"/>'
             f'<path d="M31 6 L50 6" stroke="{shade(base, 0.4)}" stroke-width="1.2" opacity="0.35"/>'
             f'<path d="M37 28 C38 32 42 32 43 28" fill="none" stroke="{shade(base, -0.6)}" stroke-width="1.6" opacity="0.6"/>')
    return defs.svg() + "".join(g)


def bowtie(base, accent, seed):
    defs = Defs(f"t{seed}_")
    wings = defs.linear([(0, shade(base, -0.35)), (0.35, shade(base, 0.15)), (0.5, base), (0.65, shade(base, 0.15)),
                         (1, shade(base, -0.35))], 0, 0, 80, 0)
    shape = "M40 30 L6 10 C0 24 0 36 6 50 Z M40 30 L74 10 C80 24 80 36 74 50 Z"
    return (defs.svg() + f'<g transform="translate(0 80)">'
            f'<path d="{shape}" fill="#000000" opacity="0.16" transform="translate(1.5 2.5)"/>'
            f'<path d="{shape}" fill="{wings}" stroke="{shade(base, -0.45)}" stroke-width="1.2" stroke-linejoin="round"/>'
            f'<path d="M36 28 C24 22 14 20 8 22 M36 32 C24 38 14 40 8 38 M44 28 C56 22 66 20 72 22 M44 32 C56 38 66 40 72 38" '
            f'fill="none" stroke="{shade(base, -0.5)}" stroke-width="1.2" opacity="0.45"/>'
            + "".join(f'<circle cx="{x}" cy="{y}" r="2.3" fill="{accent}" opacity="0.9"/>' for x, y in ((14, 22), (16, 38), (24, 30), (66, 22), (64, 38), (56, 30)))
            + f'<rect x="33" y="20" width="14" height="20" rx="4" fill="{shade(base, -0.2)}"/>'
            f'<path d="M35 23 C39 25 41 25 45 23 M35 37 C39 35 41 35 45 37" fill="none" stroke="{shade(base, 0.35)}" stroke-width="1" opacity="0.5"/></g>')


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
        drawing = bowtie(b, c, i) if a == "bow" else necktie(a, b, c, i)
        # the knot's middle and the tip; a bow tie's knot sits 80 lower and is its own tip
        fit = (40, 110, 40, 120) if a == "bow" else (40, 16, 40, 216)
        add(f"NT{i}", 80, 220, drawing, desc, fit=fit)


# ---------------------------------------------------------------------------------- headdresses
def headdress(kind, a, b, seed):
    defs = Defs(f"d{seed}_")
    body = headdress_body(kind, a, b, defs)
    return defs.svg() + body


def headdress_body(kind, a, b, defs):
    if kind == "tiara":
        m = metal_fill(defs, "gold", (0, 40, 0, 136))
        g = [f'<path d="M30 132 C80 102 220 102 270 132" fill="none" stroke="#000000" stroke-width="8" opacity="0.15" stroke-linecap="round"/>',
             f'<path d="M30 130 C80 100 220 100 270 130" fill="none" stroke="{m}" stroke-width="7" stroke-linecap="round"/>']
        for x, h in [(70, 30), (110, 48), (150, 70), (190, 48), (230, 30)]:
            g.append(f'<path d="M{x - 18} 114 Q{x} {114 - h * 1.6} {x + 18} 114" fill="none" stroke="{m}" stroke-width="4"/>')
            g.append(f'<path d="M{x} {112 - h} l7 10 -7 12 -7 -12z" fill="{gem_fill(defs, b)}" stroke="{m}" stroke-width="1.5"/>')
            g.append(sparkle(x - 2, 119 - h, 3.5))
        g += [sphere(defs, x, 118, 3.6, "#F2F4F8", shadow=0) for x in range(50, 260, 20)]
        return "".join(g)
    if kind == "flowers":
        g = [f'<path d="M20 120 C80 80 220 80 280 120" fill="none" stroke="#4F7F4F" stroke-width="4" stroke-linecap="round"/>']
        for k in range(9):
            t = k / 8
            x = 24 + 252 * t
            y = 120 - 38 * (1 - (2 * t - 1) ** 2)
            c = [a, b, "#F4D06F"][k % 3]
            leaf = defs.linear([(0, "#7FBF7F"), (1, "#3F6F3F")], 0, 0, 1, 1, user=False)
            g.append(f'<ellipse cx="{x - 10:.0f}" cy="{y + 6:.0f}" rx="10" ry="5" fill="{leaf}" transform="rotate(-30 {x - 10:.0f} {y + 6:.0f})"/>')
            g.append(f'<circle cx="{x + 1:.1f}" cy="{y + 3:.1f}" r="13" fill="#000000" opacity="0.10"/>')
            petal = gem_fill(defs, c)
            g += [f'<circle cx="{x + 8 * math.cos(r):.1f}" cy="{y + 8 * math.sin(r):.1f}" r="8" fill="{petal}"/>' for r in [i * 2 * math.pi / 5 for i in range(5)]]
            g.append(sphere(defs, x, y, 4.5, "#E9A23C", shadow=0))
        return "".join(g)
    if kind == "bow":
        satin = defs.linear([(0, shade(b, -0.35)), (0.4, shade(b, 0.25)), (0.6, b), (1, shade(b, -0.4))], 0, 0, 1, 1, user=False)
        return (f'<path d="M30 134 C70 72 230 72 270 134" fill="none" stroke="#000000" stroke-width="16" opacity="0.12" stroke-linecap="round"/>'
                f'<path d="M30 132 C70 70 230 70 270 132" fill="none" stroke="{a}" stroke-width="15" stroke-linecap="round"/>'
                f'<path d="M36 124 C76 70 224 70 264 124" fill="none" stroke="{shade(a, 0.5)}" stroke-width="2" opacity="0.35" stroke-linecap="round"/>'
                f'<path d="M205 70 L160 40 C150 60 150 84 160 104z M205 70 L250 40 C260 60 260 84 250 104z" fill="{satin}" stroke="{shade(b, -0.4)}" stroke-width="1.5"/>'
                f'<path d="M198 66 L166 48 M198 76 L166 96 M212 66 L244 48 M212 76 L244 96" stroke="{shade(b, -0.5)}" stroke-width="2" opacity="0.35"/>'
                f'<rect x="194" y="58" width="22" height="26" rx="7" fill="{shade(b, -0.15)}"/>'
                f'<path d="M198 62 C203 65 207 65 212 62" fill="none" stroke="{shade(b, 0.4)}" stroke-width="1.5" opacity="0.6"/>')
    if kind == "hat":
        straw = defs.linear([(0, shade(a, 0.3)), (0.5, a), (1, shade(a, -0.3))], 0, 0, 0, 1, user=False)
        brim_shadow = defs.radial([(0, "#000000", 0.28), (1, "#000000", 0)], 0.5, 0.5, 0.5, user=False)
        weave = "".join(f'<path d="M{80 + 10 * k} {30 + abs(k - 7) * 2} C{78 + 10 * k} 60 {78 + 10 * k} 90 {76 + 10 * k} 116" fill="none" '
                        f'stroke="{shade(a, -0.25)}" stroke-width="1" opacity="0.35"/>' for k in range(15))
        return (f'<ellipse cx="150" cy="134" rx="140" ry="14" fill="{brim_shadow}"/>'
                f'<ellipse cx="150" cy="118" rx="146" ry="28" fill="{straw}" stroke="{shade(a, -0.3)}" stroke-width="1.5"/>'
                + "".join(f'<ellipse cx="150" cy="118" rx="{146 - 14 * k}" ry="{28 - 2.7 * k:.1f}" fill="none" stroke="{shade(a, -0.2)}" '
                          f'stroke-width="0.8" opacity="0.35"/>' for k in range(1, 6))
                + f'<path d="M70 118 C70 40 100 14 150 14 C200 14 230 40 230 118z" fill="{straw}" stroke="{shade(a, -0.3)}" stroke-width="1.5"/>'
                + weave
                + f'<path d="M72 96 C110 104 190 104 228 96 L229 112 C190 120 110 120 71 112z" fill="{b}"/>'
                f'<path d="M72 99 C110 107 190 107 228 99" fill="none" stroke="{shade(b, 0.4)}" stroke-width="1.2" opacity="0.5"/>'
                f'<path d="M120 22 C100 40 96 70 98 92" fill="none" stroke="{shade(a, 0.5)}" stroke-width="8" opacity="0.3" stroke-linecap="round"/>')
    if kind == "pearls":
        g = [f'<path d="M30 130 C80 92 220 92 270 130" fill="none" stroke="{metal_fill(defs, "gold", (0, 90, 0, 134))}" stroke-width="5" stroke-linecap="round"/>']
        for k in range(21):
            t = k / 20
            x = 30 + 240 * t
            y = 130 - 36 * (1 - (2 * t - 1) ** 2) ** 0.9
            g.append(sphere(defs, x, y - 5, 7, b, shadow=0.3))
        return "".join(g)
    if kind == "feather":
        vane = defs.linear([(0, shade(a, 0.35), 0.75), (1, a, 0.95)], 0, 0, 1, 1, user=False)
        barbs = "".join(f'<path d="M{210 + 7 * k} {100 - 9 * k} l{12 - k * 0.5:.1f} -{4 + k * 0.3:.1f}" stroke="{shade(a, 0.5)}" stroke-width="0.8" opacity="0.5"/>'
                        for k in range(1, 10))
        return (f'<path d="M40 132 C90 96 210 96 260 132" fill="none" stroke="#2B2B3A" stroke-width="4" stroke-linecap="round"/>'
                f'<circle cx="211" cy="103" r="27" fill="#000000" opacity="0.12"/>'
                f'<circle cx="210" cy="100" r="26" fill="{gem_fill(defs, b)}"/>'
                f'<path d="M210 100 C220 50 250 20 290 8 C270 40 250 70 210 100z" fill="{vane}"/>'
                f'<path d="M210 100 C190 50 200 20 220 4 C230 40 226 70 210 100z" fill="{vane}" opacity="0.85"/>'
                f'<path d="M210 100 L280 14 M210 100 L218 10" stroke="{shade(a, -0.4)}" stroke-width="1.5"/>' + barbs
                + sphere(defs, 210, 100, 9, "#D4AF37", shadow=0))
    if kind == "ears":
        fur = defs.linear([(0, shade(a, 0.2)), (1, shade(a, -0.3))], 0, 0, 0, 1, user=False)
        tufts = "".join(f'<path d="M{x} {y} l{dx} -6" stroke="{a}" stroke-width="1.2" opacity="0.6" stroke-linecap="round"/>'
                        for x, y, dx in ((78, 36, -3), (82, 46, -4), (222, 36, 3), (218, 46, 4), (74, 60, -4), (226, 60, 4)))
        return (f'<path d="M30 132 C80 86 220 86 270 132" fill="none" stroke="{a}" stroke-width="9" stroke-linecap="round"/>'
                f'<path d="M70 104 L80 30 L130 86z M230 104 L220 30 L170 86z" fill="{fur}" stroke="{shade(a, -0.3)}" stroke-width="1.5" stroke-linejoin="round"/>'
                f'<path d="M84 88 L88 50 L114 82z M216 88 L212 50 L186 82z" fill="{gem_fill(defs, b)}" opacity="0.9"/>' + tufts)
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
        add(f"HD{i}", 300, 150, headdress(kind, a, b, i), desc, fit=HEADDRESS_BAND[kind])


# ---------------------------------------------------------------------------------- spare
# The spare accessories are keyed: drawn on white, white is empty.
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
        add(f"SP{i}", 100, 100, spare(kind, a, b), desc, keyed=True)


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
        f.write("# FILE WIDTH HEIGHT: svg/NAME.svg rendered to FILE (NAME.png with transparency, NAME.bmp on white)\n")
        for name, w, h in items:
            f.write(f"{name} {w} {h}\n")
    with open(os.path.join(HERE, "fit.txt"), "w", encoding="utf-8") as f:
        f.write("# ItemId x1 y1 x2 y2: two anchor points in the layer picture ItemId_1, by category\n")
        for line in fits:
            f.write(line + "\n")
    with open(os.path.join(HERE, "goodsinfo.txt"), "w", encoding="utf-8", newline="\r\n") as f:
        for line in goods:
            f.write(line + "\n")
