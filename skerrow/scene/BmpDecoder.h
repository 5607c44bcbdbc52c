#pragma once
// Windows BMP files decoded as Windows reads them, into RGB pixels with the bottom row first (the
// order OpenGL takes). Read: the Windows 3 header and its later forms (40, 52, 56, 108 and 124
// bytes) and the OS/2 1.x core header (12 bytes); 1, 4 and 8 bits a pixel through a palette of any
// size up to 2^bits entries, 16 and 32 bits with the default masks or colour masks of their own
// (BI_BITFIELDS), 24 bits; run-length encoded 4- and 8-bit pixels (BI_RLE4, BI_RLE8); rows stored
// bottom-up or top-down; a palette left in a 16-, 24- or 32-bit file is skipped.
//
// Pixels a file does not define are black: a palette index past the palette's last entry, and
// pixels that run-length data skips, leaves past its end of lines, or never reaches.
//
// The cost is bounded by the file's size and the picture's size, which is checked before anything
// is allocated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BmpImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height x 3 bytes (red, green, blue), first row at the bottom
};

enum class BmpResult {
    Decoded,            // image holds the picture; note may say what the file left undefined
    TooLarge,           // wider or taller than the bound; image holds the size it claims
    ShorterThanPixels,  // the file ends before the pixels it claims; image holds that size
    Refused,            // not a BMP file, or one Windows does not read; note says why
};

// Decodes size bytes at data. On anything but Decoded, image holds no pixels. note gets a phrase
// (no file name, no full stop) saying why a file was refused or what of a decoded one was black,
// and stays empty otherwise.
BmpResult DecodeBmp(const uint8_t* data, std::size_t size, int maxSide, BmpImage& image, std::string& note);
