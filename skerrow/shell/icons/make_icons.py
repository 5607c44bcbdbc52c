#!/usr/bin/env python3
"""Draws the tool-bar icons: one SVG per button, rendered to a PNG beside it (rsvg-convert).

The program loads the PNGs from its resources; run this again after changing a drawing.
"""
import os
import subprocess

INK = "#26313b"
BLUE = "#2f6fb5"
SKY = "#9cc4ec"
GREEN = "#2e9e3e"
HUD = "#1fb83a"
RED = "#cc3029"
AMBER = "#e09a14"
GREY = "#7d8a97"
GROUND = "#7a9a4a"
WHITE = "#ffffff"

PLANE = ("M12 2.5 L13.1 8.6 L21.5 12.8 L21.5 14.6 L13.1 12.4 L12.7 18 L15.3 20 L15.3 21.4 L12 20.5 "
         "L8.7 21.4 L8.7 20 L11.3 18 L10.9 12.4 L2.5 14.6 L2.5 12.8 L10.9 8.6 Z")


def plane(x, y, size, fill=BLUE, rotate=0):
    s = size / 24.0
    return (f'<path transform="translate({x} {y}) rotate({rotate}) scale({s}) translate(-12 -12)" d="{PLANE}" '
            f'fill="{fill}" stroke="{INK}" stroke-width="{0.8 / s:.2f}" stroke-linejoin="round"/>')


def line(x1, y1, x2, y2, colour=INK, width=1.8, extra=""):
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="round" {extra}/>')


def path(d, stroke=INK, fill="none", width=1.8, extra=""):
    return (f'<path d="{d}" stroke="{stroke}" fill="{fill}" stroke-width="{width}" stroke-linecap="round" '
            f'stroke-linejoin="round" {extra}/>')


def circle(cx, cy, r, fill="none", stroke=INK, width=1.6):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" stroke-width="{width}"/>'


def rect(x, y, w, h, fill="none", stroke=INK, width=1.6, r=1):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="{width}"/>')


def tri(points, fill=INK):
    return f'<polygon points="{points}" fill="{fill}" stroke="{fill}" stroke-width="0.8" stroke-linejoin="round"/>'


def plus(x, y, colour=GREEN, r=3.2):
    return line(x - r, y, x + r, y, colour, 2.2) + line(x, y - r, x, y + r, colour, 2.2)


def minus(x, y, colour=RED, r=3.2):
    return line(x - r, y, x + r, y, colour, 2.2)


def arrow(direction):
    shapes = {
        "up": tri("12,3 20,12 15,12 15,21 9,21 9,12 4,12"),
        "down": tri("12,21 20,12 15,12 15,3 9,3 9,12 4,12"),
        "left": tri("3,12 12,4 12,9 21,9 21,15 12,15 12,20"),
        "right": tri("21,12 12,4 12,9 3,9 3,15 12,15 12,20"),
    }
    return shapes[direction]


def magnifier(sign):
    body = circle(10, 10, 6.5, WHITE, INK, 2) + line(15, 15, 21, 21, INK, 3)
    mark = line(7, 10, 13, 10, INK, 2)
    if sign == "+":
        mark += line(10, 7, 10, 13, INK, 2)
    return body + mark


def movie_camera(extra):
    return (rect(2, 8, 13, 10, GREY, INK, 1.5, 1.5) + tri("15,11 22,7.5 22,18.5 15,15", GREY) +
            circle(5.5, 5.5, 2.5, "none", INK, 1.3) + circle(11.5, 5.5, 2.5, "none", INK, 1.3) + extra)


def film(extra):
    holes = "".join(rect(3.2, y, 1.6, 1.6, WHITE, "none", 0, 0.3) + rect(19.2, y, 1.6, 1.6, WHITE, "none", 0, 0.3)
                    for y in (4, 8, 12, 16, 19.5))
    return rect(2, 2.5, 20, 19, INK, INK, 1, 1.5) + holes + rect(6.5, 5, 11, 14, SKY, "none", 0, 0.5) + extra


def axes(x_colour=RED, y_colour=GREEN, z_colour=BLUE, extra=""):
    return (line(8, 14, 20, 9, x_colour, 2) + tri("21.5,8.4 17.8,8.2 19.2,11.4", x_colour) +
            line(8, 14, 3.5, 6, y_colour, 2) + tri("2.8,4.5 3,8.2 5.9,6.6", y_colour) +
            line(8, 14, 8, 21.5, z_colour, 2) + tri("8,23 6,19.8 10,19.8", z_colour) + extra)


def orbit(varying):
    body = path("M12 4 A8 8 0 1 1 11.9 4", GREY, "none", 1.4, 'stroke-dasharray="2.2 1.8"') + plane(12, 12, 10)
    camera = rect(2, 2, 6, 4.5, INK, INK, 1, 0.8)
    if varying:
        return body + camera + path("M17.5 4.6 A9 9 0 0 1 21 12", AMBER, "none", 2.2) + tri("21,15 18.6,11.4 23.2,11.6", AMBER)
    return body + camera + line(7.5, 6.5, 9.5, 8.5, AMBER, 2)


ICONS = {
    # Mode and start controls
    "network": (rect(1.5, 3, 8, 6.5, SKY, INK, 1.4) + line(5.5, 9.5, 5.5, 12, INK, 1.4) +
                rect(14.5, 3, 8, 6.5, SKY, INK, 1.4) + line(18.5, 9.5, 18.5, 12, INK, 1.4) +
                path("M5.5 12 V15.5 H18.5 V12", BLUE, "none", 1.8) + line(12, 15.5, 12, 19, BLUE, 1.8) +
                circle(12, 20, 2, BLUE, BLUE, 1)),
    "observer": (path("M1.5 12 Q12 2.5 22.5 12 Q12 21.5 1.5 12 Z", INK, WHITE, 1.6) + circle(12, 12, 4.3, BLUE, BLUE, 1) +
                 circle(12, 12, 1.9, INK, INK, 1) + circle(13.3, 10.6, 0.8, WHITE, WHITE, 0.5)),
    "simulation": plane(12, 12, 21) + circle(19.5, 19.5, 3.2, GREEN, GREEN, 1),
    "model": (path("M4 8 L12 4 L20 8 L20 17 L12 21 L4 17 Z", INK, "#dfe8f2", 1.5) + path("M4 8 L12 12 L20 8", INK, "none", 1.3) +
              line(12, 12, 12, 21, INK, 1.3) + path("M4 17 L12 12 M20 17 L12 12", GREY, "none", 0.9, 'stroke-dasharray="1.5 1.5"')),
    "zirozudback": plane(9, 10, 15) + tri("13,13 22,17.5 13,22", GREEN),
    "playback": film(tri("9.5,8 16,12 9.5,16", GREEN)),
    "start": circle(12, 12, 10, GREEN, "#1f6e2b", 1.5) + tri("9,6.8 17.5,12 9,17.2", WHITE),
    "stop": circle(12, 12, 10, RED, "#8a1f1a", 1.5) + rect(7.5, 7.5, 9, 9, WHITE, WHITE, 0.5, 0.8),
    # Cameras
    "helmview": (rect(2, 4, 20, 16, SKY, INK, 1.6, 3) + path("M2.8 14 H21.2 V17 Q21.2 19.2 19 19.2 H5 Q2.8 19.2 2.8 17 Z", "none", GROUND, 0) +
                 line(2.8, 14, 21.2, 14, INK, 1) + path("M7.5 11 L10 11 L12 13 L14 11 L16.5 11", HUD, "none", 1.6)),
    "orbit_fixed": orbit(False),
    "orbit_varying": orbit(True),
    "trailview": (plane(12, 8, 13) + path("M12 15 V17", GREY, "none", 1.2, 'stroke-dasharray="1 1"') +
                  rect(8, 17, 8, 5.5, INK, INK, 1, 1) + tri("10,17 14,17 12,15", INK)),
    "pylonview": (path("M6 22 L9 6 L12 22 M7.2 15 H10.8 M7.8 11 H10.2", INK, "none", 1.5) + rect(7, 3, 4, 3.5, AMBER, INK, 1, 0.5) +
                  path("M11 4.5 L19 9", GREY, "none", 1, 'stroke-dasharray="1.5 1.2"') + plane(19, 10, 9)),
    "adjust_cameras": (rect(3, 5, 13, 9, GREY, INK, 1.4, 1.5) + tri("16,8 21,5.5 21,13.5 16,11", GREY) +
                       line(3, 18, 21, 18, INK, 1.2) + rect(6, 16, 3, 4, AMBER, INK, 1, 0.5) +
                       line(3, 21.8, 21, 21.8, INK, 1.2) + rect(14, 19.8, 3, 4, AMBER, INK, 1, 0.5)),
    "camera_up": arrow("up"),
    "camera_down": arrow("down"),
    "camera_left": arrow("left"),
    "camera_right": arrow("right"),
    "camera_nearer": magnifier("+"),
    "camera_farther": magnifier("-"),
    # Indicators
    "hud": (rect(2, 3, 20, 18, "#15222b", INK, 1.2, 2) + line(5, 8, 9.5, 8, HUD, 1.4) + line(14.5, 8, 19, 8, HUD, 1.4) +
            line(5, 16, 9.5, 16, HUD, 1.4, 'stroke-dasharray="1.5 1"') + line(14.5, 16, 19, 16, HUD, 1.4, 'stroke-dasharray="1.5 1"') +
            path("M8 12 H10 L12 14 L14 12 H16", HUD, "none", 1.5)),
    "charts": (path("M3 3 V21 H21", INK, "none", 1.6) + path("M4 15 L8 9 L11 13 L15 6 L20 11", RED, "none", 1.7) +
               path("M4 19 L9 16 L13 18 L20 15", BLUE, "none", 1.5)),
    "velocity_vector": (circle(12, 13, 4, "none", HUD, 2) + line(3, 13, 8, 13, HUD, 2) + line(16, 13, 21, 13, HUD, 2) +
                        line(12, 9, 12, 4.5, HUD, 2)),
    "show_flight_path": (path("M3 21 Q5 10 12 12 T17 6", BLUE, "none", 2, 'stroke-dasharray="2.2 1.8"') + plane(18.5, 5.5, 9)),
    "generate_flight_path": (path("M3 21 Q5 10 12 12 T17 6", BLUE, "none", 2, 'stroke-dasharray="2.2 1.8"') + plane(18.5, 5.5, 9) +
                             plus(6, 6)),
    "show_ribbons": (plane(12, 6, 12) + path("M5 8 Q3 14 7 22", AMBER, "none", 2.2) + path("M19 8 Q21 14 17 22", AMBER, "none", 2.2)),
    "generate_ribbons": (plane(12, 6, 12) + path("M5 8 Q3 14 7 22", AMBER, "none", 2.2) + path("M19 8 Q21 14 17 22", AMBER, "none", 2.2) +
                         plus(12, 17.5)),
    "body_axes": axes(extra=plane(8, 14, 9, SKY, rotate=65)),
    "stability_axes": axes(extra=path("M13.5 11.6 A6 6 0 0 1 14 15.8", INK, "none", 1.3) +
                           '<text x="15.5" y="20" font-family="DejaVu Sans" font-size="7" font-weight="bold" fill="#26313b">α</text>'),
    "earth_axes": (path("M1.5 17 Q12 12.5 22.5 17 Q12 22 1.5 17 Z", "none", GROUND, 0) + line(12, 17, 12, 4, BLUE, 2) +
                   tri("12,2.5 10,6 14,6", BLUE) + line(12, 17, 20, 12.5, RED, 2) + tri("21.5,11.7 17.6,11.5 19.3,14.7", RED) +
                   '<text x="2.5" y="10" font-family="DejaVu Sans" font-size="7" font-weight="bold" fill="#26313b">N</text>'),
    "gauges": (circle(12, 13, 9.5, WHITE, INK, 1.8) +
               "".join(line(12 + 7.5 * c, 13 + 7.5 * s, 12 + 9 * c, 13 + 9 * s, INK, 1.2)
                       for c, s in ((-0.87, 0.5), (-0.87, -0.5), (0, -1), (0.87, -0.5), (0.87, 0.5))) +
               line(12, 13, 17, 8, RED, 2) + circle(12, 13, 1.5, INK, INK, 1)),
    "hud_cross_hairs": (circle(12, 12, 6.5, "none", HUD, 1.8) + line(12, 1.5, 12, 8.5, HUD, 1.8) + line(12, 15.5, 12, 22.5, HUD, 1.8) +
                        line(1.5, 12, 8.5, 12, HUD, 1.8) + line(15.5, 12, 22.5, 12, HUD, 1.8)),
    # Playback controls
    "pb_begin": rect(3, 5, 2.6, 14, INK, INK, 0.5, 0.4) + tri("13,5 5.8,12 13,19") + tri("21,5 13.8,12 21,19"),
    "pb_slower": tri("11,5 3,12 11,19") + tri("19,5 11,12 19,19") + minus(18, 20.5),
    "pb_pause": rect(6, 5, 4, 14, INK, INK, 0.5, 0.6) + rect(14, 5, 4, 14, INK, INK, 0.5, 0.6),
    "pb_forward": tri("7,4 19,12 7,20", GREEN),
    "pb_faster": tri("5,5 13,12 5,19") + tri("13,5 21,12 13,19") + plus(5.5, 20.5),
    "pb_end": tri("3,5 10.2,12 3,19") + tri("11,5 18.2,12 11,19") + rect(18.4, 5, 2.6, 14, INK, INK, 0.5, 0.4),
    "pb_slowmo_up": (path("M5 6 L15 12 L5 18 Z", INK, "none", 1.6) + line(19, 20, 19, 6, GREEN, 2.2) + tri("19,3 15.8,8 22.2,8", GREEN)),
    "pb_slowmo_down": (path("M5 6 L15 12 L5 18 Z", INK, "none", 1.6) + line(19, 4, 19, 18, RED, 2.2) + tri("19,21 15.8,16 22.2,16", RED)),
    "pb_step_forward": tri("5,5 14,12 5,19") + rect(15.5, 5, 3, 14, INK, INK, 0.5, 0.4),
    "pb_step_back": rect(5.5, 5, 3, 14, INK, INK, 0.5, 0.4) + tri("19,5 10,12 19,19"),
    "pb_loop": (path("M5 13 A7 7 0 0 1 17.5 7", BLUE, "none", 2.2) + tri("20,4.5 19.8,10 15,7.8", BLUE) +
                path("M19 11 A7 7 0 0 1 6.5 17", BLUE, "none", 2.2) + tri("4,19.5 4.2,14 9,16.2", BLUE)),
    "playback_time": (line(2, 19, 22, 19, INK, 1.6) + rect(13, 15.5, 3.5, 7, AMBER, INK, 1, 0.5) + circle(10, 9, 6.5, WHITE, INK, 1.6) +
                      path("M10 5.5 V9 L12.8 10.6", INK, "none", 1.5)),
    "record": circle(12, 12, 8, RED, "#8a1f1a", 1.5) + circle(9.5, 9.5, 2, "#e87a74", "none", 0),
    "pause_simulation": (plane(10, 10, 15, SKY) + circle(17, 17, 6, AMBER, INK, 1.2) + rect(14.3, 14, 1.9, 6, INK, INK, 0.3, 0.3) +
                         rect(17.8, 14, 1.9, 6, INK, INK, 0.3, 0.3)),
    # Video save controls
    "video_capture": movie_camera(circle(8.5, 13, 2.6, RED, RED, 1)),
    "video_pause": movie_camera(rect(6, 10.5, 2, 5, WHITE, WHITE, 0.3, 0.3) + rect(9.5, 10.5, 2, 5, WHITE, WHITE, 0.3, 0.3)),
    "video_one_frame": film('<text x="12" y="16.5" text-anchor="middle" font-family="DejaVu Sans" font-size="11" '
                            'font-weight="bold" fill="#26313b">1</text>'),
    "video_one_second": film(circle(12, 12, 4.6, WHITE, INK, 1.3) + path("M12 9.3 V12 L14 13.2", INK, "none", 1.2)),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, body in ICONS.items():
        svg = os.path.join(here, name + ".svg")
        with open(svg, "w") as out:
            out.write('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n')
            out.write(body.replace("/><", "/>\n<") + "\n</svg>\n")
        # The tool bars show 18-pixel images; "@2x" serves screens of twice the density.
        for suffix, size in (("", "18"), ("@2x", "36")):
            png = os.path.join(here, name + suffix + ".png")
            subprocess.run(["rsvg-convert", "-w", size, "-h", size, "-o", png, svg], check=True)
    with open(os.path.join(here, "icons.qrc"), "w") as out:
        out.write('<RCC>\n  <qresource prefix="/icons">\n')
        for name in sorted(ICONS):
            out.write(f"    <file>{name}.png</file>\n    <file>{name}@2x.png</file>\n")
        out.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
