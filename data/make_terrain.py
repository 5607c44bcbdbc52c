#!/usr/bin/env python3
"""Writes terrain tile files: gentle hills with a flat area for an airport.

Each tile file is named "XXX_YYY_L" (tile x, tile y, level) and holds the 8192-byte header with
one colour set, the height block of 4096 x 4^L bytes and the 8192 bytes of block summaries.
Heights come from one smooth function of longitude and latitude, so tiles of different levels
and neighbouring tiles agree where their samples meet.

    make_terrain.py [--out DIR] [--levels 0 1] [--tiles X0 X1 Y0 Y1] [--airport LON LAT]

The defaults write the demo data set's tiles into data/terrain beside this script.
"""
import argparse
import math
import os
import struct
import sys

MAGIC = 0x1989E676
VERSION = 1
FORMAT = 66817
UNITS_PER_DEGREE = 9830400.0

AIRPORT_LON = -122.38958
AIRPORT_LAT = 37.6231
AIRPORT_HEIGHT = 4          # metres
# The ground is flat this far from the airport's origin. The height lookup interpolates between
# samples 96 arc-seconds apart at level 0 (some 2,350 m east-west and 2,960 m north-south here), so
# the flat disc reaches one whole sample spacing beyond every point within 300 m of the runway
# (whose ends lie 1,220 m from the origin): there the lookup reads flat samples only, the ground is
# level with the runway, and the airport, which takes its elevation from the highest ground under
# its corners, lies on it.
AIRPORT_RADIUS = 5500.0     # metres of flat ground
AIRPORT_BLEND = 2500.0      # metres over which the hills rise to full height
AIRFIELD_RADIUS = 2500.0    # metres of grey airfield within the flat ground; green lowland beyond

WATER_COLOR = 0
LAND_COLORS = 32            # tile colours 32..47: green lowland to brown hills
AIRPORT_COLOR = 48          # grey
# Colours 1..31 are left unused: the named entries of the colour table sit there.
# With colour set 1 the tile palette starts at table entry 14, so tile colour 207 lands on entry
# 221, the entry the view clears the sky and fogs the distance with. No sample uses it.
SKY_COLOR = 207
SKY_RGB = (158, 166, 236)   # the horizon colour of visibility 20


def airport_distance(lon, lat, airport):
    """Metres from the airport's origin."""
    east = (lon - airport[0]) * 111320.0 * math.cos(math.radians(airport[1]))
    north = (lat - airport[1]) * 111320.0
    return math.hypot(east, north)


def hill_height(lon, lat, airport):
    """Height in metres: rolling hills of 10 to about 160 m, flat around the airport."""
    h = (85.0
         + 45.0 * math.sin(lon * 2 * math.pi / 0.37) * math.cos(lat * 2 * math.pi / 0.29)
         + 25.0 * math.sin((lon + 0.6 * lat) * 2 * math.pi / 0.53)
         + 10.0 * math.cos((lon - lat) * 2 * math.pi / 0.17))
    d = airport_distance(lon, lat, airport)
    if d <= AIRPORT_RADIUS:
        return AIRPORT_HEIGHT
    if d < AIRPORT_RADIUS + AIRPORT_BLEND:
        t = (d - AIRPORT_RADIUS) / AIRPORT_BLEND
        t = t * t * (3 - 2 * t)
        h = AIRPORT_HEIGHT + (h - AIRPORT_HEIGHT) * t
    return max(1, min(32767, int(round(h))))


def color_of(height, airfield):
    if height <= 0:
        return WATER_COLOR
    if airfield:
        return AIRPORT_COLOR
    return LAND_COLORS + min(15, height // 12)


def palette():
    """Colour set 1: 256 entries of (used, blue, green, red)."""
    entries = [(0, 0, 0, 0)] * 256
    entries[WATER_COLOR] = (1, 108, 54, 27)
    for i in range(16):
        f = i / 15.0
        red = int(70 + 100 * f)
        green = int(130 - 35 * f)
        blue = int(50 + 10 * f)
        entries[LAND_COLORS + i] = (1, blue, green, red)
    entries[AIRPORT_COLOR] = (1, 120, 120, 120)
    entries[SKY_COLOR] = (1, SKY_RGB[2], SKY_RGB[1], SKY_RGB[0])
    return entries


def header():
    out = bytearray(8192)
    struct.pack_into("<iii", out, 0, MAGIC, VERSION, FORMAT)
    struct.pack_into("<ii", out, 1024, 0, 1)       # colour set 0 absent, set 1 present
    for i, entry in enumerate(palette()):
        struct.pack_into("<BBBB", out, 2560 + 4 * i, *entry)
    return bytes(out)


def tile_bytes(tile_x, tile_y, level, airport):
    n = 1 << level
    spacing = 1 << (18 - level)
    heights = bytearray(4096 * 4 ** level)
    summaries = bytearray(8192)
    block_bytes = 4 * n * n
    for block_row in range(32):
        for block_col in range(32):
            origin_x = (tile_x << 23) | (block_col << 18)
            origin_y = (tile_y << 23) | (block_row << 18)
            base = (block_row * 32 + block_col) * block_bytes
            highest = -32768
            first = None
            for row in range(n):
                lat = (origin_y + row * spacing) / UNITS_PER_DEGREE - 90.0
                for col in range(n):
                    lon = (origin_x + col * spacing) / UNITS_PER_DEGREE - 180.0
                    h = hill_height(lon, lat, airport)
                    c = color_of(h, airport_distance(lon, lat, airport) <= AIRFIELD_RADIUS)
                    struct.pack_into("<hBB", heights, base + 4 * (row * n + col), h, c, 0)
                    highest = max(highest, h)
                    if first is None:
                        first = (h, c)
            struct.pack_into("<hBBhBB", summaries, 8 * (block_row * 32 + block_col),
                             first[0], first[1], 0, highest, 0, 0)
    return header() + bytes(heights) + bytes(summaries)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Write terrain tile files.")
    parser.add_argument("--out", default=os.path.join(here, "terrain"))
    parser.add_argument("--levels", type=int, nargs="+", default=[0, 1])
    parser.add_argument("--tiles", type=int, nargs=4, default=[65, 69, 147, 151],
                        metavar=("X0", "X1", "Y0", "Y1"), help="inclusive tile ranges")
    parser.add_argument("--airport", type=float, nargs=2, default=[AIRPORT_LON, AIRPORT_LAT],
                        metavar=("LON", "LAT"))
    args = parser.parse_args(argv)
    if any(level < 0 or level > 5 for level in args.levels):
        parser.error("levels run from 0 to 5")
    os.makedirs(args.out, exist_ok=True)
    x0, x1, y0, y1 = args.tiles
    for level in args.levels:
        for tile_y in range(y0, y1 + 1):
            for tile_x in range(x0, x1 + 1):
                name = os.path.join(args.out, "%03d_%03d_%01d" % (tile_x, tile_y, level))
                with open(name, "wb") as f:
                    f.write(tile_bytes(tile_x, tile_y, level, args.airport))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
