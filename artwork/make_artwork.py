#!/usr/bin/env python3
"""Writes the main window's pictures (SVG) and artwork.qrc into this folder.

Every menu tile is one glyph drawn in one colour scheme, so the two side-menu styles, the
highlighted tiles and the media menu stay alike. Run it after changing a glyph or a colour and
commit what it writes:  python3 artwork/make_artwork.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def n(v):
    """A coordinate as short text: 12, 12.5, 12.35."""
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def pt(p):
    return f"{n(p[0])} {n(p[1])}"


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}</svg>\n')


# --- drawing helpers: flat shapes filled with the glyph colour and outlined in the outline colour

def shape(d, c, fill=None, sw=1.5):
    return (f'<path d="{d}" fill="{fill or c["G"]}" stroke="{c["O"]}" stroke-width="{n(sw)}" '
            f'stroke-linejoin="round"/>\n')


def ink(d, colour, sw, cap="round"):
    """A plain stroke (details drawn on a filled shape)."""
    return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{n(sw)}" '
            f'stroke-linecap="{cap}" stroke-linejoin="round"/>\n')


def line(d, c, sw, cap="round"):
    """A stroke in the glyph colour with the outline around it: an outlined line."""
    return ink(d, c["O"], sw + 3, cap) + ink(d, c["G"], sw, cap)


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return (cx + r * math.cos(a), cy + r * math.sin(a))


def arc(cx, cy, r, a0, a1):
    """Path from angle a0 to a1 (degrees; growing angles turn clockwise on screen)."""
    sweep = 1 if a1 > a0 else 0
    large = 1 if abs(a1 - a0) > 180 else 0
    return f"M{pt(polar(cx, cy, r, a0))} A{n(r)} {n(r)} 0 {large} {sweep} {pt(polar(cx, cy, r, a1))}"


def arrowhead(cx, cy, r, a, clockwise, size, c):
    p = polar(cx, cy, r, a)
    rad = math.radians(a)
    nx, ny = math.cos(rad), math.sin(rad)
    tx, ty = (-ny, nx) if clockwise else (ny, -nx)
    tip = (p[0] + tx * size * 1.15, p[1] + ty * size * 1.15)
    b1 = (p[0] + nx * size, p[1] + ny * size)
    b2 = (p[0] - nx * size, p[1] - ny * size)
    return shape(f"M{pt(tip)} L{pt(b1)} L{pt(b2)} Z", c, sw=1.5)


def arc_arrow(cx, cy, r, a0, a1, sw, size, c):
    """A circular arrow travelling from a0 to a1, its head at a1."""
    d = arc(cx, cy, r, a0, a1)
    return (ink(d, c["O"], sw + 3) + arrowhead(cx, cy, r, a1, a1 > a0, size, c)
            + ink(d, c["G"], sw))


def badge(c, mark, fill=None, cx=23.5, cy=23.5):
    """A round badge in the lower right corner carrying a small mark drawn in the outline colour."""
    colour = c["O"] if fill is None else "#ffffff"
    body = (f'<circle cx="{n(cx)}" cy="{n(cy)}" r="6.75" fill="{fill or c["A"]}" '
            f'stroke="{c["O"]}" stroke-width="1.5"/>\n')
    if mark == "plus":
        body += ink(f"M{n(cx)} {n(cy - 3.6)} V{n(cy + 3.6)} M{n(cx - 3.6)} {n(cy)} H{n(cx + 3.6)}", colour, 2.4)
    elif mark == "cross":
        k = 2.7
        body += ink(f"M{n(cx - k)} {n(cy - k)} L{n(cx + k)} {n(cy + k)} "
                    f"M{n(cx + k)} {n(cy - k)} L{n(cx - k)} {n(cy + k)}", colour, 2.4)
    elif mark == "arrow":
        body += ink(f"M{n(cx - 3.6)} {n(cy)} H{n(cx + 3.2)} M{n(cx + 0.2)} {n(cy - 3)} "
                    f"L{n(cx + 3.4)} {n(cy)} L{n(cx + 0.2)} {n(cy + 3)}", colour, 2.2)
    return body


def pencil(c, x, y, angle, length=17.0):
    """A pencil in the accent colour, its point at (x, y), lying at angle degrees."""
    body = length - 5.0
    return (f'<g transform="translate({n(x)} {n(y)}) rotate({n(angle)})">\n'
            + shape(f"M0 0 L4.5 -2.75 H{n(length)} V2.75 H4.5 Z", c, fill=c["A"], sw=1.3)
            + f'<path d="M0 0 L1.8 -1.1 V1.1 Z" fill="{c["O"]}"/>\n'
            + ink(f"M4.5 -2.75 V2.75 M{n(body + 1.5)} -2.75 V2.75", c["O"], 1.2)
            + "</g>\n")


# --- the side-menu glyphs (32 x 32, drawn inside the tile's 4-pixel margin)

def calendar(c, grid=True):
    s = shape("M4.5 9.5 a2 2 0 0 1 2 -2 h17 a2 2 0 0 1 2 2 v15 a2 2 0 0 1 -2 2 h-17 "
              "a2 2 0 0 1 -2 -2 Z", c)
    s += (f'<path d="M4.5 13.5 V9.5 a2 2 0 0 1 2 -2 h17 a2 2 0 0 1 2 2 V13.5 Z" fill="{c["A"]}" '
          f'stroke="{c["O"]}" stroke-width="1.5" stroke-linejoin="round"/>\n')
    for x in (9, 20.5):
        s += f'<rect x="{n(x)}" y="4.5" width="2.5" height="5.5" rx="1" fill="{c["G"]}" stroke="{c["O"]}" stroke-width="1.2"/>\n'
    if grid:
        for row, y in enumerate((15.75, 20.25)):
            for x in (7.25, 11.75, 16.25, 20.75):
                if row == 1 and x > 15:
                    continue  # under the badge
                s += f'<rect x="{n(x)}" y="{n(y)}" width="3" height="2.75" fill="{c["O"]}"/>\n'
    return s


def sched_new(c):
    return calendar(c) + badge(c, "plus")


def sched_change(c):
    return calendar(c) + pencil(c, 14.5, 28.5, -45)


def sched_delete(c):
    return calendar(c) + badge(c, "cross", fill="#e0262c")


def week(c):
    s = calendar(c, grid=False)
    for x, y, h, fill in ((7, 15.5, 5, c["O"]), (11.5, 17.5, 7, c["O"]), (16, 15, 4.5, "#e84e0e"),
                          (16, 20.5, 4, c["O"]), (20.5, 18, 6.5, c["O"])):
        s += f'<rect x="{n(x)}" y="{n(y)}" width="3.5" height="{n(h)}" rx="0.8" fill="{fill}"/>\n'
    return s


def guide(c):
    """A screen with a programme grid on it: the programme guide."""
    s = shape("M3.5 6.5 a2 2 0 0 1 2 -2 h21 a2 2 0 0 1 2 2 v15 a2 2 0 0 1 -2 2 h-21 "
              "a2 2 0 0 1 -2 -2 Z", c)
    s += ink("M11 27.5 H21 M16 23.5 V27.5", c["O"], 2)
    for y, cells in ((7.5, ((6.5, 6), (13.5, 11.5))), (12.5, ((6.5, 10), (17.5, 7.5))),
                     (17.5, ((6.5, 4), (11.5, 7), (19.5, 5.5)))):
        for x, w in cells:
            fill = c["A"] if (y, x) == (12.5, 17.5) else c["O"]
            s += f'<rect x="{n(x)}" y="{n(y)}" width="{n(w)}" height="3.5" rx="0.8" fill="{fill}"/>\n'
    return s


def refresh(c):
    return (arc_arrow(16, 16, 9.5, 190, 300, 3.2, 4.8, c)
            + arc_arrow(16, 16, 9.5, 10, 120, 3.2, 4.8, c))


def film_reel(c):
    s = shape("M13 21.5 H28.5 V27.5 H13 Z", c)
    for x in (17, 21.5, 26):
        s += f'<rect x="{n(x - 1)}" y="23.5" width="2" height="2" fill="{c["O"]}"/>\n'
    s += f'<circle cx="14.5" cy="14" r="10.5" fill="{c["G"]}" stroke="{c["O"]}" stroke-width="1.5"/>\n'
    for k in range(5):
        x, y = polar(14.5, 14, 5.6, -90 + 72 * k)
        s += f'<circle cx="{n(x)}" cy="{n(y)}" r="2.5" fill="{c["O"]}"/>\n'
    s += f'<circle cx="14.5" cy="14" r="1.3" fill="{c["O"]}"/>\n'
    return s


def power(c):
    return (ink(arc(16, 17, 9, -55, 235), c["O"], 6.2) + ink("M16 5 V15", c["O"], 6.2)
            + ink(arc(16, 17, 9, -55, 235), c["G"], 3.2) + ink("M16 5 V15", c["G"], 3.2))


def folder(c):
    return (shape("M4 9.5 a1.5 1.5 0 0 1 1.5 -1.5 h6 l2.5 2.5 h12 a1.5 1.5 0 0 1 1.5 1.5 v13 "
                  "a1.5 1.5 0 0 1 -1.5 1.5 h-18.5 a1.5 1.5 0 0 1 -1.5 -1.5 Z", c)
            + ink("M4 13.5 H27.5", c["O"], 1.5))


def lib_new(c):
    return folder(c) + badge(c, "plus")


def lib_move(c):
    return folder(c) + badge(c, "arrow")


def trash(c):
    s = f'<rect x="12.5" y="3.75" width="7" height="4.5" rx="1.2" fill="{c["G"]}" stroke="{c["O"]}" stroke-width="1.5"/>\n'
    s += shape("M9 12 H23 L21.6 26.3 a1.6 1.6 0 0 1 -1.6 1.45 H12 a1.6 1.6 0 0 1 -1.6 -1.45 Z", c)
    s += f'<rect x="6.5" y="7.5" width="19" height="4" rx="1.2" fill="{c["G"]}" stroke="{c["O"]}" stroke-width="1.5"/>\n'
    s += ink("M13 15 V24.5 M16 15 V24.5 M19 15 V24.5", c["O"], 1.7)
    return s


def rename(c):
    s = shape("M3.5 7.5 a2 2 0 0 1 2 -2 h21 a2 2 0 0 1 2 2 v11 a2 2 0 0 1 -2 2 h-21 "
              "a2 2 0 0 1 -2 -2 Z", c)
    s += ink("M6.5 17.5 L9.9 8.5 L13.3 17.5 M7.8 14.4 H12", c["O"], 2)
    s += ink("M15.6 8.5 V17.5", c["O"], 2)
    s += f'<circle cx="18.4" cy="14.7" r="2.75" fill="none" stroke="{c["O"]}" stroke-width="2"/>\n'
    s += ink("M24.5 8 V18 M23.2 7.8 H25.8 M23.2 18.2 H25.8", c["O"], 1.1)
    s += pencil(c, 6, 25.5, 0, length=21)
    return s


def clock(c):
    s = f'<circle cx="16" cy="16" r="11.5" fill="{c["G"]}" stroke="{c["O"]}" stroke-width="1.5"/>\n'
    for a in (0, 90, 180, 270):
        s += ink(f"M{pt(polar(16, 16, 8.2, a))} L{pt(polar(16, 16, 10, a))}", c["O"], 1.8)
    s += ink("M16 16 V8.5 M16 16 L21.5 19", c["O"], 2.4)
    s += f'<circle cx="16" cy="16" r="1.6" fill="{c["A"]}" stroke="{c["O"]}" stroke-width="1"/>\n'
    return s


MENUS = {
    "scheduler": [("new", sched_new), ("change", sched_change), ("delete", sched_delete),
                  ("refresh", refresh), ("library", film_reel), ("quit", power),
                  ("guide", guide), ("week", week)],
    "library": [("new-folder", lib_new), ("move", lib_move), ("delete", trash),
                ("rename", rename), ("scheduler", clock), ("quit", power)],
}

# T tile, H highlighted tile, E tile edge, R ring of the highlighted tile,
# G glyph, O glyph outline, A accent (calendar header, badges, pencil).
STYLES = {
    0: dict(T="#1746a8", H="#3b7cf0", E="#091c4d", R="#eaf2ff", G="#ffffff", O="#0a1a40", A="#ffd23a"),
    1: dict(T="#2b2d31", H="#55595f", E="#0d0e10", R="#ffe4a3", G="#ffb300", O="#141414", A="#fff3d6"),
}
MEDIA_STYLE = dict(T="#1c2733", H="#3a5570", E="#070b10", R="#def3ff", G="#ffffff", O="#070b10", A="#4fc3f7")


def tile(c, highlighted, glyph):
    if highlighted:
        frame = (f'<rect x="1.25" y="1.25" width="29.5" height="29.5" rx="6" fill="{c["H"]}" '
                 f'stroke="{c["R"]}" stroke-width="2.5"/>\n')
    else:
        frame = (f'<rect x="1.25" y="1.25" width="29.5" height="29.5" rx="6" fill="{c["T"]}" '
                 f'stroke="{c["E"]}" stroke-width="1.5"/>\n')
    return svg(32, 32, frame + glyph(c))


# --- the media menu

def play(c):
    return shape("M11 7 L25.5 16 L11 25 Z", c, sw=1.75)


def pause(c):
    return (shape("M8.5 8 h5.5 v16 h-5.5 Z", c) + shape("M18 8 h5.5 v16 h-5.5 Z", c))


def stop(c):
    return shape("M8.5 8.5 h15 v15 h-15 Z", c)


def fullscreen(c):
    return line("M6 12.5 V6 H12.5 M19.5 6 H26 V12.5 M26 19.5 V26 H19.5 M12.5 26 H6 V19.5", c, 3,
                cap="square")


def speaker(c):
    return shape("M5.5 12.5 H10 L16 7.5 V24.5 L10 19.5 H5.5 Z", c)


def mute(c):
    """A speaker with a cross beside it: sound on or off."""
    return speaker(c) + line("M19.5 12.5 L26 19 M26 12.5 L19.5 19", c, 2.2)


def library(c):
    """An arrow turning back to the left: back to the library."""
    return (line("M24 24 V15.5 C24 12.5 22 10.5 19 10.5 H10.5", c, 2.6)
            + shape("M6 10.5 L12.5 5 V16 Z", c, sw=1.5))


MEDIA = [("play", play), ("pause", pause), ("stop", stop), ("mute", mute),
         ("fullscreen", fullscreen), ("library", library)]


# --- list icons (16 x 16)

def tv(body, edge, dot, dot_edge):
    return svg(16, 16,
               f'<path d="M5 15 H11 M8 12.5 V15" fill="none" stroke="{edge}" stroke-width="1.5" stroke-linecap="round"/>\n'
               f'<rect x="1" y="2" width="14" height="10.5" rx="2" fill="{body}" stroke="{edge}" stroke-width="1"/>\n'
               f'<rect x="2.75" y="3.75" width="10.5" height="7" rx="1" fill="#eef3fa"/>\n'
               f'<circle cx="8" cy="7.25" r="2.7" fill="{dot}" stroke="{dot_edge}" stroke-width="0.8"/>\n')


def bell():
    ink_ = "#5a3d00"
    return svg(16, 16,
               f'<circle cx="8" cy="13.2" r="1.7" fill="#f5c518" stroke="{ink_}" stroke-width="1"/>\n'
               f'<path d="M3 12 C4.3 10.6 4.4 9 4.4 7 C4.4 4.7 6 3 8 3 C10 3 11.6 4.7 11.6 7 '
               f'C11.6 9 11.7 10.6 13 12 Z" fill="#f5c518" stroke="{ink_}" stroke-width="1" stroke-linejoin="round"/>\n'
               f'<rect x="2" y="11.2" width="12" height="1.8" rx="0.9" fill="#f5c518" stroke="{ink_}" stroke-width="1"/>\n'
               f'<circle cx="8" cy="2.2" r="1" fill="#f5c518" stroke="{ink_}" stroke-width="0.9"/>\n')


def film_frame():
    s = ('<rect x="1.5" y="1" width="13" height="14" rx="1.5" fill="#2a2f37" stroke="#0c0f13" stroke-width="1"/>\n'
         '<rect x="4.75" y="3" width="6.5" height="10" rx="0.5" fill="#8fbcef"/>\n'
         '<path d="M4.75 10 L7 7 L9 9.3 L10 8.2 L11.25 10 V13 H4.75 Z" fill="#3d7d3a"/>\n')
    for y in (2.5, 5.5, 8.5, 11.5):
        s += f'<rect x="2.5" y="{n(y)}" width="1.3" height="1.6" fill="#e8edf3"/>\n'
        s += f'<rect x="12.2" y="{n(y)}" width="1.3" height="1.6" fill="#e8edf3"/>\n'
    return svg(16, 16, s)


def file_sheet():
    """A sheet of paper with its corner folded over: any file in the folder manager's list."""
    return svg(16, 16,
               '<path d="M3 1.5 H9.75 L13 4.75 V14.5 H3 Z" fill="#ffffff" stroke="#3c4656" '
               'stroke-width="1" stroke-linejoin="round"/>\n'
               '<path d="M9.75 1.5 V4.75 H13 Z" fill="#c9d6ea" stroke="#3c4656" stroke-width="1" '
               'stroke-linejoin="round"/>\n'
               '<path d="M5 7.5 H11 M5 9.5 H11 M5 11.5 H9" fill="none" stroke="#5b8ccc" '
               'stroke-width="1" stroke-linecap="round"/>\n')


def list_background():
    s = '<rect x="0" y="0" width="64" height="64" fill="#fbfcfe"/>\n'
    d = " ".join(f"M{k} 0 L{k + 64} 64" for k in range(-64, 64, 16))
    s += f'<path d="{d}" fill="none" stroke="#f0f3f9" stroke-width="1"/>\n'
    return svg(64, 64, s)


# --- column header sort arrows (12 x 12)

def sort(descending):
    d = "M1.5 3.5 H10.5 L6 9.5 Z" if descending else "M1.5 8.5 H10.5 L6 2.5 Z"
    return svg(12, 12, f'<path d="{d}" fill="#3c4656" stroke="#141a22" stroke-width="1" stroke-linejoin="round"/>\n')


# --- window chrome

CHROME = dict(T="#1746a8", E="#091c4d", G="#ffffff", O="#0a1a40")


def chrome_button(fill, edge, glyph):
    return svg(16, 16, f'<rect x="0.75" y="0.75" width="14.5" height="14.5" rx="3" fill="{fill}" '
                       f'stroke="{edge}" stroke-width="1.5"/>\n' + glyph)


def gear(cx, cy, outer, inner, teeth, hole):
    pts = []
    step = 360 / teeth
    for k in range(teeth):
        a = k * step
        for da, r in ((-step * 0.42, inner), (-step * 0.2, outer), (step * 0.2, outer), (step * 0.42, inner)):
            pts.append(polar(cx, cy, r, a + da))
    d = "M" + " L".join(pt(p) for p in pts) + " Z"
    d += (f" M{n(cx + hole)} {n(cy)} A{n(hole)} {n(hole)} 0 1 0 {n(cx - hole)} {n(cy)} "
          f"A{n(hole)} {n(hole)} 0 1 0 {n(cx + hole)} {n(cy)} Z")
    return d


def logo():
    s = ('<path d="M16 8 L10.5 2.5 M16 8 L21.5 2.5" fill="none" stroke="#0a1a40" stroke-width="3.5" stroke-linecap="round"/>\n'
         '<path d="M16 8 L10.5 2.5 M16 8 L21.5 2.5" fill="none" stroke="#ffffff" stroke-width="1.5" stroke-linecap="round"/>\n'
         '<path d="M8 29 H12 M20 29 H24" fill="none" stroke="#0a1a40" stroke-width="2.5" stroke-linecap="round"/>\n'
         '<rect x="2" y="7.5" width="28" height="20" rx="4" fill="#1746a8" stroke="#0a1a40" stroke-width="1.5"/>\n'
         '<rect x="5" y="10.5" width="22" height="14" rx="2" fill="#eef3fa" stroke="#0a1a40" stroke-width="1"/>\n'
         '<circle cx="16" cy="17.5" r="4.5" fill="#e5262d" stroke="#7a0a0e" stroke-width="1.2"/>\n'
         '<circle cx="14.6" cy="16.1" r="1.2" fill="#ff8a8e"/>\n')
    return svg(32, 32, s)


def title_band():
    s = ('<defs><linearGradient id="band" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#2c64cc"/><stop offset="1" stop-color="#0f2d70"/>'
         '</linearGradient></defs>\n'
         '<rect x="0" y="0" width="120" height="32" fill="url(#band)"/>\n'
         '<path d="M0 1 H120" stroke="#7aa6f5" stroke-width="1"/>\n'
         '<path d="M0 31.5 H120" stroke="#061638" stroke-width="1"/>\n'
         '<path d="M0 10.5 H120 M0 21.5 H120" stroke="#ffffff" stroke-opacity="0.12" stroke-width="1"/>\n')
    for x in range(4, 120, 12):
        s += (f'<path d="M{x} 26 L{x + 6} 6" stroke="#ffffff" stroke-opacity="0.07" '
              f'stroke-width="3" stroke-linecap="round"/>\n')
    return svg(120, 32, s)


def main():
    files = {}
    for mode, entries in MENUS.items():
        for style, colours in STYLES.items():
            for name, glyph in entries:
                files[f"menu/{mode}-{style}-{name}.svg"] = tile(colours, False, glyph)
                files[f"menu/{mode}-{style}-{name}-hi.svg"] = tile(colours, True, glyph)
    for name, glyph in MEDIA:
        files[f"media/{name}.svg"] = tile(MEDIA_STYLE, False, glyph)
        files[f"media/{name}-hi.svg"] = tile(MEDIA_STYLE, True, glyph)
    files["list/own-recording.svg"] = tv("#26364f", "#0b1220", "#e5262d", "#7a0a0e")
    files["list/other-recording.svg"] = tv("#7a8596", "#2b323d", "#5b8ccc", "#1f3b63")
    files["list/reminder.svg"] = bell()
    files["list/video-file.svg"] = film_frame()
    files["list/file.svg"] = file_sheet()
    files["list/background.svg"] = list_background()
    files["sort/descending.svg"] = sort(True)
    files["sort/ascending.svg"] = sort(False)
    files["chrome/close.svg"] = chrome_button(
        "#c62828", "#4a0b0b", ink("M5 5 L11 11 M11 5 L5 11", "#ffffff", 2.2))
    files["chrome/minimize.svg"] = chrome_button(
        CHROME["T"], CHROME["E"], '<rect x="4" y="10" width="8" height="2.4" rx="0.6" fill="#ffffff"/>\n')
    files["chrome/options.svg"] = chrome_button(
        CHROME["T"], CHROME["E"],
        f'<path d="{gear(8, 8, 5.6, 4.1, 8, 1.7)}" fill="#ffffff" fill-rule="evenodd"/>\n')
    files["chrome/logo.svg"] = logo()
    files["chrome/title-band.svg"] = title_band()

    for path, text in files.items():
        full = os.path.join(HERE, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    qrc = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/artwork">']
    qrc += [f"  <file>{path}</file>" for path in sorted(files)]
    qrc += ["</qresource>", "</RCC>", ""]
    with open(os.path.join(HERE, "artwork.qrc"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(qrc))


if __name__ == "__main__":
    main()
