#!/usr/bin/env python3
"""Writes the demo aircraft: its vehicle geometry text (three levels of detail, a few
components, one texture), the vehicle list that names it and the texture bitmap.

    python3 data/make_demo_aircraft.py [output folder]   (default: the folder of this script)

Files: craft/craftcap.txt, craft/demo_jet.txt, textures/demo_jet_skin.bmp.
Body axes: x right, y forward, z up; feet.
"""
import math
import os
import struct
import sys


def write_bmp(path, width, height, pixel):
    """24-bit BMP; pixel(x, y) gives (r, g, b) with y = 0 the top row."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # BMP rows run bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def skin(x, y):
    """Grey skin with a dark stripe along the body and panel lines."""
    if 26 <= y < 38:
        return (40, 60, 120)
    if x % 16 == 0 or y % 16 == 0:
        return (120, 120, 125)
    return (185, 188, 192)


def fmt(v):
    return ("%.3f" % v).rstrip("0").rstrip(".") if v != int(v) else "%d" % v


class Geometry:
    def __init__(self):
        self.lines = []

    def item(self, *items):
        self.lines.append(" :" + ":".join(items) + ":")

    def polygon(self, points, tex=None):
        items = []
        for i, p in enumerate(points):
            if tex is not None:
                u, v = tex[i]
                items.append("XC# %s %s 0" % (fmt(u), fmt(v)))
            items.append("pt# %s %s %s" % tuple(fmt(c) for c in p))
        items.append("cl")
        self.item(*items)


def body_radius(t):
    """Radius of the fuselage at t from 0 (tail) to 1 (nose)."""
    if t > 0.8:
        return 2.6 * math.sqrt(max(0.0, (1.0 - t) / 0.2))
    return 1.8 + 0.8 * min(1.0, t / 0.3)


def fuselage(g, around, along, textured):
    length, tail = 44.0, -22.0
    ring = []
    for j in range(along + 1):
        t = j / along
        r = body_radius(t)
        y = tail + t * length
        ring.append([(r * math.cos(2 * math.pi * i / around), y, r * math.sin(2 * math.pi * i / around))
                     for i in range(around)])
    for j in range(along):
        for i in range(around):
            k = (i + 1) % around
            a, b, c, d = ring[j][i], ring[j][k], ring[j + 1][k], ring[j + 1][i]
            # Outward facing, counter-clockwise seen from outside.
            quad = [a, d, c, b]
            if j == along - 1:  # the nose closes to a point: triangles
                g.polygon([a, d, b], [(i / around, j / along), (i / around, 1), ((i + 1) / around, j / along)] if textured else None)
                continue
            tex = [(i / around, j / along), (i / around, (j + 1) / along), ((i + 1) / around, (j + 1) / along),
                   ((i + 1) / around, j / along)] if textured else None
            g.polygon(quad, tex)


def slab(g, outline, z0, z1):
    """A flat plate: the outline (counter-clockwise from above) at z1 on top and z0 below."""
    top = [(x, y, z1) for x, y in outline]
    bottom = [(x, y, z0) for x, y in reversed(outline)]
    g.polygon(top)
    g.polygon(bottom)


def wings(g):
    g.item("co# 0.62 0.64 0.68")
    slab(g, [(2, -8), (18, -4), (18, -1), (2, 6)], -0.2, 0.2)
    slab(g, [(-2, 6), (-18, -1), (-18, -4), (-2, -8)], -0.2, 0.2)


def fin(g):
    g.item("ca=category_01", "co# 0.55 0.57 0.6")
    g.polygon([(0.1, -22, 2), (0.1, -16, 2), (0.1, -20, 9), (0.1, -22.5, 9)])
    g.polygon([(-0.1, -22.5, 9), (-0.1, -20, 9), (-0.1, -16, 2), (-0.1, -22, 2)])


def ailerons(g):
    # Port and starboard ailerons hinge about the wing's trailing edge.
    for category, x0, x1 in (("articulated-surface-01", 12, 17), ("articulated-surface-02", -17, -12)):
        g.item("ca=" + category, "pa=fuselage", "ra# %d -4.2 0 %d -4.2 0" % (x0, x1), "co# 0.5 0.52 0.56")
        g.polygon([(x0, -6.5, 0.1), (x1, -6.2, 0.1), (x1, -4.2, 0.1), (x0, -4.2, 0.1)] if x0 > 0 else
                  [(x0, -6.2, 0.1), (x1, -6.5, 0.1), (x1, -4.2, 0.1), (x0, -4.2, 0.1)])


def canopy(g):
    g.item("ca=canopy", "ct# 0.3 0.45 0.6")
    g.polygon([(-1.2, 8, 2.4), (1.2, 8, 2.4), (0.6, 13, 3.6), (-0.6, 13, 3.6)])
    g.polygon([(-0.6, 13, 3.6), (0.6, 13, 3.6), (0, 16, 2.6)])
    g.polygon([(-1.2, 8, 2.4), (-0.6, 13, 3.6), (-1.6, 12, 1.8)])
    g.polygon([(1.2, 8, 2.4), (1.6, 12, 1.8), (0.6, 13, 3.6)])


def exhaust(g, around):
    g.item("ca=exhaust", "co# 1 0.55 0.1")
    r = body_radius(0) * 0.8
    pts = [(r * math.cos(2 * math.pi * i / around), -22.2, r * math.sin(2 * math.pi * i / around))
           for i in range(around)]
    for i in range(around):
        g.polygon([(0, -22.2, 0), pts[(i + 1) % around], pts[i]])


def gear(g):
    """Nose leg and two main legs, each with a bay door beside it; the gear extends door first.
    Legs and wheels are plates seen from both sides, so the gear shows from the side and ahead."""
    def plate(points):
        g.polygon(points)
        g.polygon(list(reversed(points)))

    def leg(x, y, top, wheel):
        plate([(x - 0.3, y, top), (x + 0.3, y, top), (x + 0.3, y, -4.2), (x - 0.3, y, -4.2)])
        plate([(x, y - 0.3, top), (x, y + 0.3, top), (x, y + 0.3, -4.2), (x, y - 0.3, -4.2)])
        plate([(x, y - wheel, -5), (x, y + wheel, -5), (x, y + wheel, -3.4), (x, y - wheel, -3.4)])

    def door(x, y0, y1, top):
        plate([(x, y0, top), (x, y1, top), (x, y1, top - 1.6), (x, y0, top - 1.6)])

    g.item("ca=gear-fore", "co# 0.2 0.2 0.2")
    leg(0, 12, -2, 0.8)
    g.item("ca=gear-port", "co# 0.2 0.2 0.2")
    leg(-4, -2, -1.5, 1.0)
    g.item("ca=gear-starboard", "co# 0.2 0.2 0.2")
    leg(4, -2, -1.5, 1.0)
    g.item("ca=gear-opening-fore", "co# 0.62 0.64 0.68")
    door(0.6, 10.5, 13.5, -2)
    g.item("ca=gear-opening-port", "co# 0.62 0.64 0.68")
    door(-4.8, -3.5, -0.5, -1.5)
    g.item("ca=gear-opening-starboard", "co# 0.62 0.64 0.68")
    door(4.8, -3.5, -0.5, -1.5)


def demo_jet():
    g = Geometry()
    g.lines.append("Demo Jet|Demonstration jet:ID# 1 1 2:XF=demo_jet_skin.bmp:")
    g.item("cn=pilot", "pp# 0 11 3", "ep# 0 -22 0", "cm# 0 0 0")
    g.item("ix#25000", "iy#12000", "iz#35000", "iw#0", "we#12000", "wh#0")
    g.item("Pw# -18 -2.5 0", "Sw# 18 -2.5 0", "PC# 0.9 0.1 0.1", "SC# 0.1 0.9 0.1", "EC# 0.95 0.95 0.95", "SH#1", "DS#0")

    # Level 0: near.
    g.item("d0", "ca=fuselage", "co# 1 1 1", "XI#0")
    fuselage(g, 16, 12, True)
    wings(g)
    fin(g)
    ailerons(g)
    canopy(g)
    exhaust(g, 12)
    gear(g)

    # Level 1: middle distance.
    g.item("d1", "ca=fuselage", "co# 1 1 1", "XI#0")
    fuselage(g, 8, 6, True)
    wings(g)
    fin(g)
    canopy(g)

    # Level 2: far.
    g.item("d2", "ca=fuselage", "co# 0.72 0.74 0.78")
    fuselage(g, 4, 3, False)
    wings(g)
    fin(g)
    return "\n".join(g.lines) + "\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    craft_dir = os.path.join(out, "craft")
    texture_dir = os.path.join(out, "textures")
    os.makedirs(craft_dir, exist_ok=True)
    os.makedirs(texture_dir, exist_ok=True)
    with open(os.path.join(craft_dir, "demo_jet.txt"), "w", newline="\n") as f:
        f.write("# Demo jet, written by make_demo_aircraft.py\n")
        f.write(demo_jet())
    with open(os.path.join(craft_dir, "craftcap.txt"), "w", newline="\n") as f:
        f.write("Vehicle list: one include line per vehicle geometry, in craft-type order\n")
        f.write('include "demo_jet.txt"\n')
    write_bmp(os.path.join(texture_dir, "demo_jet_skin.bmp"), 64, 64, skin)


if __name__ == "__main__":
    main()
