#!/usr/bin/env python3
"""Writes the demo playback: two craft flying a racetrack over the demo start point, and the
playback configuration that plays them.

    make_demo_playback.py [--out DIR]

Files written into DIR (default data/playback beside this script):
  lead.save.txt, wing.save.txt   one data file per craft: time, north, east and down in feet
                                 from the airport, roll, pitch, heading in degrees, craft mask,
                                 second mask, craft type and engine level, one row every 0.2 s
  demo.ply.ini                   the playback configuration (open it in playback mode), with two
                                 strip charts: both craft's east positions, and the lead's heading
"""
import argparse
import math
import os

AIRPORT_LAT = 37.6231          # the demo airport (make_airport.py)
AIRPORT_LON = -122.38958
ALTITUDE = 3000.0              # feet above the airport
SPEED = 400.0                  # feet per second
STRAIGHT = 12000.0             # length of each straight leg, feet
RADIUS = 5000.0                # turn radius, feet
STEP = 0.2                     # seconds between rows
LAPS = 1


def racetrack(distance):
    """Position (north, east) and heading along the track at a distance flown, and the bank."""
    turn = math.pi * RADIUS
    lap = 2 * STRAIGHT + 2 * turn
    d = distance % lap
    g = 9.80665 * 3.28084
    bank = math.degrees(math.atan(SPEED * SPEED / (g * RADIUS)))
    if d < STRAIGHT:                                  # eastbound, south side
        return -RADIUS, -STRAIGHT / 2 + d, 90.0, 0.0
    d -= STRAIGHT
    if d < turn:                                      # left turn over the east end
        a = d / RADIUS
        return -RADIUS * math.cos(a), STRAIGHT / 2 + RADIUS * math.sin(a), (90.0 - math.degrees(a)) % 360, -bank
    d -= turn
    if d < STRAIGHT:                                  # westbound, north side
        return RADIUS, STRAIGHT / 2 - d, 270.0, 0.0
    d -= STRAIGHT
    a = d / RADIUS                                    # left turn over the west end
    return RADIUS * math.cos(a), -STRAIGHT / 2 - RADIUS * math.sin(a), (270.0 - math.degrees(a)) % 360, -bank


def write_craft(path, lag_feet, height_offset):
    lap = 2 * STRAIGHT + 2 * math.pi * RADIUS
    rows = int(LAPS * lap / SPEED / STEP) + 1
    with open(path, "w", newline="\n") as out:
        out.write("% demo racetrack over Tovrek Field\n")
        out.write("%% LAT %.5f\n%% LONG %.5f\n" % (AIRPORT_LAT, AIRPORT_LON))
        for i in range(rows):
            t = i * STEP
            north, east, heading, roll = racetrack(max(0.0, t * SPEED - lag_feet))
            down = -(ALTITUDE + height_offset)
            out.write("%.1f\t%.2f\t%.2f\t%.1f\t%.2f\t%.2f\t%.2f\t0xFFFE07FF\t0xFFFFFFFF\t0\t90\n"
                      % (t, north, east, down, roll, 2.0, heading))


def write_configuration(path, files):
    lines = ["[Block 8 ]", "Block Label=Tovrek Playback Block", "Script Camera File=no file",
             "Scripted Camera On=0", ""]
    items = ["time", "x", "y", "z", "xrot", "yrot", "zrot", "craftmask", "craftmask2", "crafttype", "eng"]
    for n, name in enumerate(files, start=1):
        key = "Entity:%d:" % n
        lines += ["[PlayEntity %d ]" % n, "Block Label=Tovrek Playback Block",
                  key + "DataFile=.\\" + name, key + "Time Type=Elapsed",
                  key + "Visible Flight Path=TRUE", key + "Visible Ribbons=TRUE"]
        lines += ["%sDyn:%s=1:%d" % (key, item, column + 1) for column, item in enumerate(items)]
        lines += [key + "Text=#%d" % n, key + "RenderingEnabled=1", ""]
    lines += ["[Block 9 ]", "Block Label=Display Charts"]
    entries = [(1, "1:[1]y"), (1, "2:[2]y"), (2, "1:[1]zrot")]
    lines += ["Chart Entry:%d:%d=%s" % (chart, n, value) for n, (chart, value) in enumerate(entries, start=1)]
    lines += ["Title:1=East (ft)", "Title:2=Heading (deg)", "Chart Refresh Rate=10", "X Increment=5",
              "Number of Charts=2", ""]
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "playback"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    write_craft(os.path.join(args.out, "lead.save.txt"), 0.0, 0.0)
    write_craft(os.path.join(args.out, "wing.save.txt"), 800.0, 100.0)   # trails the lead
    write_configuration(os.path.join(args.out, "demo.ply.ini"), ["lead.save.txt", "wing.save.txt"])


if __name__ == "__main__":
    main()
