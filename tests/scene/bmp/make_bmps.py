#!/usr/bin/env python3
"""Writes the small BMP files the texture tests decode, one per format Windows reads and one per
way a file can be malformed, with what the texture loader must make of each.

    python3 tests/scene/bmp/make_bmps.py [output folder]   (default: the folder of this script)

For each file NAME.bmp that must decode, NAME.rgb holds the expected pixels: red, green, blue, the
bottom row first. cases.txt lists every file with its outcome ("decoded", "refused" or "short"), the
size it decodes to and a text the log must hold for it ("-" for none).
Pixels a file leaves undefined (an index past the palette, a pixel that run-length data skips) are
black.
"""
import os
import struct
import sys

BLACK = (0, 0, 0)


def palette_of(n):
    """n distinct colours, none of them black, so that an undefined pixel shows."""
    return [((37 * i + 11) % 256, (91 * i + 60) % 256, (53 * i + 200) % 256) for i in range(n)]


def pack_indices(row, bits):
    out = bytearray()
    acc, filled = 0, 0
    for v in row:
        acc = (acc << bits) | v
        filled += bits
        if filled == 8:
            out.append(acc)
            acc, filled = 0, 0
    if filled:
        out.append(acc << (8 - filled))
    return bytes(out)


def pad4(row):
    return row + bytes((-len(row)) % 4)


def info_header(size, width, height, bits, compression, clr_used=0, masks=(0, 0, 0, 0), planes=1):
    """A Windows bitmap header of 40, 52, 56, 108 or 124 bytes."""
    h = struct.pack("<IiiHHIIiiII", size, width, height, planes, bits, compression, 0, 2835, 2835, clr_used, 0)
    if size >= 52:
        h += struct.pack("<III", *masks[:3])
    if size >= 56:
        h += struct.pack("<I", masks[3])
    if size >= 108:
        h += struct.pack("<I", 0x73524742) + bytes(48)  # "sRGB", end points and gammas unused
    if size >= 124:
        h += bytes(16)
    assert len(h) == size
    return h


def bmp(header, pixels, palette=(), palette_entry=4, extra=b"", offset=None):
    """File header, bitmap header, extra (colour masks), palette, then the pixels at offset."""
    table = b"".join(bytes((b, g, r, 0)[:palette_entry]) for r, g, b in palette)
    head = header + extra + table
    at = 14 + len(head) if offset is None else offset
    gap = bytes(max(0, at - 14 - len(head)))
    body = head + gap
    return struct.pack("<2sIHHI", b"BM", 14 + len(body) + len(pixels), 0, 0, at) + body + pixels


def indexed(width, height, bits, rows_top_down, palette, clr_used=0, header=40, top_down=False, offset=None,
            stored_palette=None):
    """An indexed BI_RGB file; returns (file bytes, expected rows bottom-up)."""
    stored = rows_top_down if top_down else rows_top_down[::-1]
    pixels = b"".join(pad4(pack_indices(r, bits)) for r in stored)
    table = palette if stored_palette is None else stored_palette
    if header == 12:
        head = struct.pack("<IHHHH", 12, width, height, 1, bits)
        data = bmp(head, pixels, table, palette_entry=3, offset=offset)
    else:
        data = bmp(info_header(header, width, -height if top_down else height, bits, 0, clr_used), pixels, table,
                   offset=offset)
    expected = [[palette[i] if i < len(palette) else BLACK for i in r] for r in rows_top_down[::-1]]
    return data, expected


def picture(width, height, colours):
    """Index rows, top row first, that use every colour and differ from row to row."""
    return [[(x + 3 * y) % colours for x in range(width)] for y in range(height)]


def direct_picture(width, height):
    return [[((40 * x + 13) % 256, (70 * y + 29 * x) % 256, (255 - 50 * x - 60 * y) % 256) for x in range(width)]
            for y in range(height)]


def widen(q, bits):
    """A channel of `bits` bits as eight: fewer repeat their bits (5 bits abcde: abcdeabc), more are
    scaled and rounded."""
    if bits > 8:
        return round(q * 255 / ((1 << bits) - 1))
    pattern, filled = 0, 0
    while filled < 8:
        pattern, filled = pattern << bits | q, filled + bits
    return pattern >> (filled - 8)


def quantise(v, bits):
    """An 8-bit value cut to `bits` bits, and what the decoder gives back for those bits."""
    q = v >> (8 - bits)
    return q, widen(q, bits)


def rgb16(width, height, masks=None):
    """16 bits a pixel: 5-5-5 by default (BI_RGB), or 5-6-5 through colour masks (BI_BITFIELDS)."""
    rows = direct_picture(width, height)
    widths = (5, 6, 5) if masks else (5, 5, 5)
    shifts = (11, 5, 0) if masks else (10, 5, 0)
    stored, expected = [], []
    for row in rows[::-1]:
        line, want = bytearray(), []
        for px in row:
            v, got = 0, []
            for c, bits, shift in zip(px, widths, shifts):
                q, back = quantise(c, bits)
                v |= q << shift
                got.append(back)
            line += struct.pack("<H", v)
            want.append(tuple(got))
        stored.append(pad4(bytes(line)))
        expected.append(want)
    return b"".join(stored), expected


def rgb24(rows_top_down, top_down=False):
    stored = rows_top_down if top_down else rows_top_down[::-1]
    return b"".join(pad4(b"".join(bytes((b, g, r)) for r, g, b in row)) for row in stored)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    cases = []

    def good(name, data, expected, note="-"):
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(data)
        with open(os.path.join(out, name + ".rgb"), "wb") as f:
            f.write(b"".join(bytes(px) for row in expected for px in row))
        cases.append((name + ".bmp", "decoded", f"{len(expected[0])}x{len(expected)}", note))

    def bad(name, data, outcome, note):
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(data)
        cases.append((name + ".bmp", outcome, "-", note))

    # Indexed, uncompressed: every depth, palettes of every legal size, both row orders, both headers.
    good("pal1", *indexed(9, 2, 1, picture(9, 2, 2), palette_of(2)))
    good("pal4", *indexed(5, 3, 4, picture(5, 3, 16), palette_of(16)))
    good("pal4_six_colours", *indexed(5, 3, 4, picture(5, 3, 6), palette_of(6), clr_used=6))
    good("pal8", *indexed(5, 3, 8, [[(37 * x + 101 * y) % 256 for x in range(5)] for y in range(3)],
                          palette_of(256)))
    good("pal8_twenty_colours", *indexed(6, 3, 8, picture(6, 3, 20), palette_of(20), clr_used=20))
    good("pal8_topdown", *indexed(5, 3, 8, picture(5, 3, 9), palette_of(9), clr_used=9, top_down=True))
    good("pal8_os2", *indexed(5, 3, 8, picture(5, 3, 7), palette_of(256), header=12))
    good("pal8_v5", *indexed(5, 3, 8, picture(5, 3, 12), palette_of(12), clr_used=12, header=124))
    # No count given: the palette ends where the pixels begin.
    good("pal8_palette_to_offset", *indexed(5, 3, 8, picture(5, 3, 16), palette_of(16)))
    # A count beyond what 4 bits can index: only 16 entries are used.
    good("pal4_count_too_large", *indexed(5, 3, 4, picture(5, 3, 16), palette_of(16), clr_used=300,
                                          stored_palette=palette_of(300)))
    # Pixels that index past a four-colour palette are black.
    good("pal8_outside_palette", *indexed(5, 3, 8, picture(5, 3, 8), palette_of(4), clr_used=4),
         "7 pixels index past its palette of 4 colours; they are black")

    # Run-length encoded, 8 bits: runs, an odd literal run (padded), line ends, the picture's end.
    pal = palette_of(4)
    stream = bytes([4, 1, 0, 3, 2, 3, 0, 0, 0, 0,  # bottom: 1 1 1 1 2 3 0
                    0, 5, 0, 1, 2, 3, 1, 0, 2, 2, 0, 0,  # middle: 0 1 2 3 1 2 2
                    7, 3, 0, 1])  # top: 3 x 7
    rows = [[1, 1, 1, 1, 2, 3, 0], [0, 1, 2, 3, 1, 2, 2], [3] * 7]
    good("rle8", bmp(info_header(40, 7, 3, 8, 1, 4), stream, pal), [[pal[i] for i in r] for r in rows])
    # A move skips pixels: they are black, not the first palette colour.
    stream = bytes([2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 4, 3, 0, 1])
    rows = [[pal[1], pal[1], BLACK, BLACK], [BLACK, BLACK, BLACK, pal[2]], [pal[3]] * 4]
    good("rle8_delta", bmp(info_header(40, 4, 3, 8, 1, 4), stream, pal), rows)
    # A run longer than its line is cut at the line's end.
    stream = bytes([5, 1, 0, 0, 2, 2, 0, 1])
    good("rle8_overrun", bmp(info_header(40, 3, 2, 8, 1, 4), stream, pal),
         [[pal[1]] * 3, [pal[2], pal[2], BLACK]])
    # Data that stops before its end mark: what it reached is kept, the rest is black.
    stream = bytes([3, 1, 0, 0, 1, 2])
    good("rle8_cut", bmp(info_header(40, 3, 2, 8, 1, 4), stream, pal), [[pal[1]] * 3, [pal[2], BLACK, BLACK]],
         "its run-length data ends before its end-of-picture mark")

    # Run-length encoded, 4 bits: a run alternates two colours; an odd literal run is padded.
    pal = palette_of(16)
    stream = bytes([5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1])
    good("rle4", bmp(info_header(40, 5, 2, 4, 2, 16), stream, pal),
         [[pal[i] for i in (1, 2, 1, 2, 1)], [pal[i] for i in (3, 4, 5, 6, 7)]])

    # 16 bits: 5-5-5 without masks, 5-6-5 with masks after a Windows 3 header, and a palette the
    # file carries for no use.
    pixels, expected = rgb16(5, 3)
    good("rgb16", bmp(info_header(40, 5, 3, 16, 0), pixels), expected)
    pixels, expected = rgb16(5, 3, masks=True)
    good("rgb16_565", bmp(info_header(40, 5, 3, 16, 3), pixels, extra=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
         expected)
    pixels, expected = rgb16(5, 3)
    good("rgb16_palette", bmp(info_header(40, 5, 3, 16, 0, 3), pixels, palette_of(3)), expected)

    # 24 bits, both row orders, and with a palette.
    rows = direct_picture(5, 3)
    good("rgb24", bmp(info_header(40, 5, 3, 24, 0), rgb24(rows)), rows[::-1])
    good("rgb24_topdown", bmp(info_header(40, 5, -3, 24, 0), rgb24(rows, top_down=True)), rows[::-1])
    good("rgb24_palette", bmp(info_header(40, 5, 3, 24, 0, 5), rgb24(rows), palette_of(5)), rows[::-1])
    good("rgb24_os2", bmp(struct.pack("<IHHHH", 12, 5, 3, 1, 24), rgb24(rows)), rows[::-1])

    # 32 bits: blue, green, red, unused; and masks in a version-4 header, in another order and
    # 10 bits wide.
    rows = direct_picture(4, 2)
    plain = b"".join(b"".join(bytes((b, g, r, 0xEE)) for r, g, b in row) for row in rows[::-1])
    good("rgb32", bmp(info_header(40, 4, 2, 32, 0), plain), rows[::-1])
    tens = [[(r << 2 | 3, g << 2, b << 2 | 1) for r, g, b in row] for row in rows]
    wide = [b"".join(struct.pack("<I", r << 22 | g << 12 | b << 2) for r, g, b in row) for row in tens]
    expected = [[tuple(widen(c, 10) for c in px) for px in row] for row in tens[::-1]]
    masks = (0xFFC00000, 0x003FF000, 0x00000FFC, 0)
    good("rgb32_masks_v4", bmp(info_header(108, 4, 2, 32, 3, masks=masks), b"".join(wide[::-1])), expected)
    good("rgb32_masks_v4_topdown", bmp(info_header(108, 4, -2, 32, 3, masks=masks), b"".join(wide)), expected)

    # Malformed or not read by Windows.
    rows = direct_picture(5, 3)
    ok24 = bmp(info_header(40, 5, 3, 24, 0), rgb24(rows))
    bad("bad_signature", b"XM" + ok24[2:], "refused", "does not start with \"BM\"")
    bad("bad_header_size", ok24[:14] + struct.pack("<I", 64) + ok24[18:], "refused", "bitmap header of 64 bytes")
    bad("bad_planes", bmp(info_header(40, 5, 3, 24, 0, planes=3), rgb24(rows)), "refused", "3 colour planes")
    bad("bad_two_bits", bmp(info_header(40, 8, 1, 2, 0), bytes(4), palette_of(4)), "refused", "2 bits a pixel")
    bad("bad_rle8_bits", bmp(info_header(40, 4, 1, 4, 1), bytes([0, 1]), palette_of(16)), "refused",
        "4 bits a pixel do not go with its compression 1")
    bad("bad_rle_topdown", bmp(info_header(40, 4, -1, 8, 1), bytes([4, 0, 0, 1]), palette_of(2)), "refused",
        "run-length encoded with its top row first")
    bad("bad_jpeg", bmp(info_header(40, 4, 1, 24, 4), bytes(16)), "refused", "compression 4 is not read")
    bad("bad_mask_gaps", bmp(info_header(40, 2, 1, 16, 3), bytes(4), extra=struct.pack("<III", 0xF00F, 0x0FF0, 0)),
        "refused", "bits are not one run")
    bad("bad_masks_cut", ok24[:14] + info_header(40, 2, 1, 16, 3) + bytes(4), "refused", "colour masks are cut short")
    bad("bad_offset_in_header", ok24[:10] + struct.pack("<I", 30) + ok24[14:], "refused",
        "pixels start at byte 30, inside its headers")
    bad("bad_offset_past_end", ok24[:10] + struct.pack("<I", 4000) + ok24[14:], "refused",
        "pixels start at byte 4000, past its end")
    bad("bad_zero_width", bmp(info_header(40, 0, 3, 24, 0), b""), "refused", "claims 0 x 3 pixels")
    bad("bad_header_cut", ok24[:16], "refused", "headers are cut short")
    bad("short_rows", ok24[:-20], "short", "is shorter than the 5 x 3 pixels it claims")

    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("# file, outcome, width x height decoded, text the log holds (written by make_bmps.py)\n")
        for name, outcome, size, note in cases:
            f.write(f"{name} {outcome} {size} {note}\n")


if __name__ == "__main__":
    main()
