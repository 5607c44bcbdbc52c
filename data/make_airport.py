#!/usr/bin/env python3
"""Writes the demo airport: one runway with its markings, the airport list and the menu entry.

    make_airport.py [--out DIR] [--airport LON LAT] [--elevation FEET]

Files written into DIR (default data/ports beside this script):
  portscap.txt    the airport list, including the one tile source
  XXX_YYY.ports   the source of the tile that holds the airport (tile x, tile y of its origin)
  PortsMenu.txt   the airport menu; its entry is the demo start point

The runway runs east-west through the airport origin, which is the demo start point and lies on
the flat ground the terrain script leaves around it. The program compiles the source into
XXX_YYY.p at start-up.
"""
import argparse
import os
import sys

UNITS_PER_DEGREE = 9830400.0

CODE = "TVK"
DESCRIPTION = "Tovrek Field"
AIRPORT_LON = -122.38958
AIRPORT_LAT = 37.6231
ELEVATION_FEET = 13          # the terrain script's 4 m

LENGTH = 8000.0              # feet
WIDTH = 200.0
ASPHALT = (0.25, 0.25, 0.27)
PAINT = (0.95, 0.95, 0.95)


def tile_of(lon, lat):
    x = int((lon + 180.0) * UNITS_PER_DEGREE)
    y = int((lat + 90.0) * UNITS_PER_DEGREE)
    return x >> 23, y >> 23


def rect(x0, y0, x1, y1):
    """Items of one rectangle, counter-clockwise from its south-west corner."""
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    return ["pt# %g %g 0" % c for c in corners] + ["cl"]


def markings():
    """Centre-line dashes, threshold bars and aiming-point bars at both ends."""
    items = []
    half = LENGTH / 2
    x = -half + 400
    while x + 120 <= half - 400:                       # 120 ft dashes, 80 ft gaps
        items += rect(x, -1.5, x + 120, 1.5)
        x += 200
    for end in (-1, 1):
        edge = end * (half - 20)
        inner = end * (half - 170)
        for i in range(4):                             # four bars each side of the centre line
            offset = 10 + i * 20
            for side in (-1, 1):
                y0 = side * offset
                y1 = side * (offset + 12)
                items += rect(min(edge, inner), min(y0, y1), max(edge, inner), max(y0, y1))
        aim0 = end * (half - 1000)
        aim1 = end * (half - 1150)
        for side in (-1, 1):
            items += rect(min(aim0, aim1), min(side * 30, side * 60), max(aim0, aim1), max(side * 30, side * 60))
    return items


def record_lines(lon, lat):
    """The record as lines: the first names the airport, the others continue it."""
    first = "%s|%s:lo# %.6f %.6f:ca=runway:co# %g %g %g:" % ((CODE, DESCRIPTION, lat, lon) + ASPHALT)
    groups = [rect(-LENGTH / 2, -WIDTH / 2, LENGTH / 2, WIDTH / 2)]
    groups.append(["ca=marking", "co# %g %g %g" % PAINT])
    paint = markings()
    for i in range(0, len(paint), 5):                  # one polygon per line
        groups.append(paint[i:i + 5])
    lines = [first + "\\"]
    for group in groups:
        lines.append("    :" + ":".join(group) + ":\\")
    lines[-1] = lines[-1][:-1]                         # the last line ends the record
    return lines


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Write the demo airport sources.")
    parser.add_argument("--out", default=os.path.join(here, "ports"))
    parser.add_argument("--airport", type=float, nargs=2, default=[AIRPORT_LON, AIRPORT_LAT],
                        metavar=("LON", "LAT"))
    parser.add_argument("--elevation", type=float, default=ELEVATION_FEET)
    args = parser.parse_args(argv)
    lon, lat = args.airport
    tile_x, tile_y = tile_of(lon, lat)
    source = "%03d_%03d.ports" % (tile_x, tile_y)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, source), "w", newline="\n") as f:
        f.write("# Demo airport: one runway with its markings.\n")
        f.write("\n".join(record_lines(lon, lat)) + "\n")
    with open(os.path.join(args.out, "portscap.txt"), "w", newline="\n") as f:
        f.write("# Airport sources, one per terrain tile.\n")
        f.write('include "%s"\n' % source)
    with open(os.path.join(args.out, "PortsMenu.txt"), "w", newline="\n") as f:
        f.write("# Airport menu: tag, code, description, latitude, longitude, elevation (feet).\n")
        f.write(" PO:%s:%s:%.5f:%.5f:%g:\n" % (CODE, DESCRIPTION, lat, lon, args.elevation))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
