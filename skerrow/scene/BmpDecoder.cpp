/*
 * Turns the bytes of a BMP file into RGB rows. DecodeBmp reads and checks the headers, sets up a
 * palette or three colour channels, then decodes the pixels by run length or row by row. Later
 * steps rely on earlier checks for their bounds, so the order of the checks matters. Palette
 * counts the indexes that fall outside it while pixels are written, and DecodeBmp turns that count
 * into the note at the end.
 */
#include "scene/BmpDecoder.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

// Bytes past the end read as 0, so a field can be read before the file's length is checked. The
// bytes 34 12 give 0x1234.
uint32_t Little(const uint8_t* data, std::size_t size, std::size_t at, std::size_t bytes)
{
    uint32_t v = 0;
    for (std::size_t i = 0; i < bytes && at + i < size; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return v;
}

// One colour mask as a shift and a width; a channel with no bits reads as 0. Its value is scaled
// to eight bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    uint8_t Of(uint32_t value) const
    {
        if (bits == 0) return 0;
        const uint64_t v = (value & mask) >> shift;
        if (bits == 8) return static_cast<uint8_t>(v);
        if (bits > 8) {
            // Scaled with rounding: 10 bits have a top value of 1023, so 512 becomes (512 * 255 +
            // 511) / 1023 = 128. The product is taken in 64 bits because a wide mask would
            // overflow 32.
            const uint64_t top = (uint64_t{1} << bits) - 1;
            return static_cast<uint8_t>((v * 255 + top / 2) / top);
        }
        // Fewer bits repeat to fill eight, so that the full value is 255 (5 bits: abcde -> abcdeabc).
        uint64_t out = 0;
        int filled = 0;
        // With 5 bits, the value 16 is repeated to ten bits as 1000010000, which is 528, and
        // dropping the two surplus bits gives 132.
        for (; filled < 8; filled += bits) out = out << bits | v;
        return static_cast<uint8_t>(out >> (filled - 8));
    }
};

// False for a mask whose bits are not one run.
bool MakeChannel(uint32_t mask, Channel& c)
{
    c = Channel();
    c.mask = mask;
    // An empty mask has to leave here, as the search below for its lowest set bit would find none
    // to stop at.
    if (mask == 0) return true;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    const uint32_t run = mask >> c.shift;
    // Adding 1 to an unbroken run of ones carries past all of them, so the two share no bits: 0x3F
    // & 0x40 is 0, while 5 & 6 is 4 and such a mask is refused. A run of 32 ones wraps to 0 and
    // passes.
    if (run & (run + 1)) return false;
    while (c.bits < 32 && ((run >> c.bits) & 1)) ++c.bits;
    return true;
}

struct Palette {
    std::vector<std::array<uint8_t, 3>> entries;  // red, green, blue
    uint64_t outside = 0;                         // pixels that named an index past the last entry

    void Put(uint8_t* rgb, uint32_t index)
    {
        if (index < entries.size()) {
            rgb[0] = entries[index][0];
            rgb[1] = entries[index][1];
            rgb[2] = entries[index][2];
        } else {
            rgb[0] = rgb[1] = rgb[2] = 0;
            ++outside;
        }
    }
};

// Run-length data: pairs of a count and a colour (two alternating for 4 bits), or an escape:
// 0 0 ends the line, 0 1 ends the picture, 0 2 dx dy moves on, 0 n (n >= 3) gives n pixels
// literally, padded to an even number of bytes. Only bottom-up files use it. Runs that overrun
// their line are cut at its end; each pixel is written at most once, as the position only moves
// forward. False when the data ends before its end-of-picture mark.
bool DecodeRle(const uint8_t* data, std::size_t size, std::size_t at, int bits, Palette& palette, BmpImage& image)
{
    const int64_t w = image.width, h = image.height;
    int64_t x = 0, y = 0;
    // x stops at w instead of wrapping, so only an escape moves to another line.
    auto put = [&](uint32_t index) {
        if (x < w && y < h)
            palette.Put(image.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                               static_cast<std::size_t>(x)) * 3,
                        index);
        if (x < w) ++x;
    };
    // In 4-bit data the first pixel of a pair is the high half of the byte. i counts from the
    // start of the run, not of the line, so a run that begins at an odd x still starts with the
    // high half.
    auto nibble = [bits](uint8_t byte, int64_t i) -> uint32_t {
        if (bits == 8) return byte;
        return (i & 1) ? (byte & 0x0F) : (byte >> 4);
    };
    // Moving past the top row ends the picture too, so data that closes its last line counts as
    // complete even without the end-of-picture mark.
    while (y < h) {
        if (at + 2 > size) return false;
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int64_t i = 0; i < count && x < w; ++i) put(nibble(value, i));
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 2 > size) return false;
            x = std::min<int64_t>(x + data[at], w);
            y += data[at + 1];
            at += 2;
        } else {
            // Five 4-bit pixels take 3 bytes and one of padding. The bound is tested for each
            // pixel, so that those present are kept when the data is cut short, and again for the
            // whole run, because pixels past the line's end are skipped unread.
            const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2u;
            for (int64_t i = 0; i < value && x < w; ++i) {
                const std::size_t byteAt = at + static_cast<std::size_t>(bits == 8 ? i : i / 2);
                if (byteAt >= size) return false;
                put(nibble(data[byteAt], i));
            }
            if (at + bytes > size) return false;
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

std::string Count(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

BmpResult DecodeBmp(const uint8_t* data, std::size_t size, int maxSide, BmpImage& image, std::string& note)
{
    image = BmpImage();
    note.clear();
    auto refuse = [&note](std::string why) {
        note = std::move(why);
        return BmpResult::Refused;
    };
    auto u32 = [data, size](std::size_t at) { return Little(data, size, at, 4); };
    auto u16 = [data, size](std::size_t at) { return Little(data, size, at, 2); };

    if (size < 2 || data[0] != 'B' || data[1] != 'M') return refuse("it is not a BMP file (it does not start with \"BM\")");
    if (size < 18) return refuse("its headers are cut short");
    const uint32_t headerSize = u32(14);
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return refuse("its bitmap header of " + std::to_string(headerSize) + " bytes is not a Windows bitmap header");

    int64_t width = 0, height = 0;
    if (core) {
        width = u16(18);
        height = u16(20);
    } else {
        width = static_cast<int32_t>(u32(18));
        height = static_cast<int32_t>(u32(22));
    }
    const bool topDown = height < 0;
    // Negated in 64 bits, since the lowest 32-bit height has no positive counterpart in 32.
    height = topDown ? -height : height;
    const std::size_t headersEnd = 14 + std::size_t{headerSize};
    if (size < headersEnd) {
        // A header cut after its size still says how large a picture it meant.
        if (size >= (core ? 22u : 26u) && width > 0 && height > 0) {
            image.width = static_cast<int>(std::min<int64_t>(width, INT_MAX));
            image.height = static_cast<int>(std::min<int64_t>(height, INT_MAX));
            return BmpResult::ShorterThanPixels;
        }
        return refuse("its headers are cut short");
    }
    if (width <= 0 || height <= 0)
        return refuse("it claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    image.width = static_cast<int>(std::min<int64_t>(width, INT_MAX));
    image.height = static_cast<int>(std::min<int64_t>(height, INT_MAX));
    if (width > maxSide || height > maxSide) return BmpResult::TooLarge;

    const uint32_t planes = u16(core ? 22 : 26);
    const uint32_t bits = u16(core ? 24 : 28);
    const uint32_t compression = core ? kRgb : u32(30);
    const uint32_t coloursUsed = core ? 0 : u32(46);
    const uint32_t pixelsAt = u32(10);
    if (planes != 1) {
        return refuse("it gives " + std::to_string(planes) + " colour planes where a BMP file has 1");
    }

    bool bitsOk = false;
    switch (compression) {
    case kRgb:
        bitsOk = bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
        break;
    case kRle8: bitsOk = bits == 8; break;
    case kRle4: bitsOk = bits == 4; break;
    case kBitfields: bitsOk = bits == 16 || bits == 32; break;
    default:
        return refuse("its compression " + std::to_string(compression) +
                      " is not read (run-length encoding, colour masks or none are)");
    }
    if (!bitsOk)
        return refuse(std::to_string(bits) + " bits a pixel do not go with its compression " +
                      std::to_string(compression));
    const bool rle = compression == kRle8 || compression == kRle4;
    // DecodeRle counts its lines upward from the bottom row and has no reversed form.
    if (rle && topDown) return refuse("it is run-length encoded with its top row first");

    Channel red, green, blue;
    if (compression == kBitfields) {
        // The masks sit at byte 54 both inside the larger headers and right after a 40-byte one,
        // so one check and one set of offsets serve both.
        if (size < 54 + 12) return refuse("its colour masks are cut short");
        if (!MakeChannel(u32(54), red) || !MakeChannel(u32(58), green) || !MakeChannel(u32(62), blue))
            return refuse("a colour mask's bits are not one run");
    } else if (bits == 16) {
        // Without masks of its own, a 16-bit pixel holds five bits a channel and its top bit is
        // ignored.
        MakeChannel(0x7C00, red), MakeChannel(0x03E0, green), MakeChannel(0x001F, blue);
    } else if (bits == 32) {
        MakeChannel(0xFF0000, red), MakeChannel(0xFF00, green), MakeChannel(0xFF, blue);
    }

    // The palette follows the headers (and a Windows 3 header's colour masks). Its entries end
    // where the pixels begin: a file whose palette is shorter than its count says has only those.
    const std::size_t paletteAt = headersEnd + (headerSize == 40 && compression == kBitfields ? 12 : 0);
    // This check and the next bound the palette: the subtraction below cannot go under zero, and
    // the entries, which end no later than pixelsAt, lie within the data.
    if (pixelsAt < paletteAt)
        return refuse("its pixels start at byte " + std::to_string(pixelsAt) + ", inside its headers");
    if (pixelsAt > size)
        return refuse("its pixels start at byte " + std::to_string(pixelsAt) + ", past its end at " +
                      std::to_string(size));
    Palette palette;
    if (bits <= 8) {
        const uint64_t most = uint64_t{1} << bits;
        const std::size_t entryBytes = core ? 3 : 4;
        uint64_t entries = coloursUsed ? std::min<uint64_t>(coloursUsed, most) : most;
        // A 4-bit file that gives no count would have 16 entries, but with its palette at byte 54
        // and its pixels at byte 86 only (86 - 54) / 4 = 8 fit.
        entries = std::min<uint64_t>(entries, (pixelsAt - paletteAt) / entryBytes);
        palette.entries.resize(static_cast<std::size_t>(entries));
        for (std::size_t i = 0; i < palette.entries.size(); ++i) {
            const uint8_t* e = data + paletteAt + i * entryBytes;
            // Entries are stored blue, green, red; the fourth byte of the longer form is passed
            // over.
            palette.entries[i] = {e[2], e[1], e[0]};
        }
    }

    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    bool cut = false;
    if (rle) {
        // Zeros make black of every pixel the run-length data skips or never reaches.
        image.pixels.assign(w * h * 3, 0);
        cut = !DecodeRle(data, size, pixelsAt, static_cast<int>(bits), palette, image);
    } else {
        // Rows are padded to a multiple of 4 bytes, but the last may lack its padding: with 5
        // pixels of 24 bits each row steps 16 bytes, while the last needs only 15.
        const uint64_t rowBytes = (w * bits + 31) / 32 * 4;
        const uint64_t lastRowBytes = (w * bits + 7) / 8;
        if (pixelsAt + rowBytes * (h - 1) + lastRowBytes > size) return BmpResult::ShorterThanPixels;
        image.pixels.resize(w * h * 3);
        for (uint64_t row = 0; row < h; ++row) {
            const uint8_t* in = data + pixelsAt + row * rowBytes;
            // A top-down file is turned over: of three rows, the first one read goes to row 2 of
            // the output.
            uint8_t* out = image.pixels.data() + (topDown ? h - 1 - row : row) * w * 3;
            for (uint64_t x = 0; x < w; ++x, out += 3) {
                switch (bits) {
                // The leftmost pixel is in the highest bits: at 1 bit a pixel, x = 10 reads byte 1
                // shifted right by 5.
                case 1: palette.Put(out, (in[x / 8] >> (7 - x % 8)) & 1); break;
                case 4: palette.Put(out, (in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
                case 8: palette.Put(out, in[x]); break;
                case 24:
                    out[0] = in[x * 3 + 2];
                    out[1] = in[x * 3 + 1];
                    out[2] = in[x * 3];
                    break;
                default: {
                    const uint8_t* p = in + x * (bits / 8);
                    const uint32_t value = bits == 16 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                                      : uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                                            uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
                    out[0] = red.Of(value);
                    out[1] = green.Of(value);
                    out[2] = blue.Of(value);
                }
                }
            }
        }
    }

    if (palette.outside > 0)
        note = Count(palette.outside, "pixel indexes", "pixels index") + " past its palette of " +
               Count(palette.entries.size(), "colour", "colours") + "; they are black";
    // Run-length data that stops early still counts as decoded, unlike plain rows that fall short,
    // which returned above without pixels.
    if (cut) {
        if (!note.empty()) note += "; ";
        note += "its run-length data ends before its end-of-picture mark; the pixels it does not reach are black";
    }
    return BmpResult::Decoded;
}
