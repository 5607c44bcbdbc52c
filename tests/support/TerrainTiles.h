#pragma once
// Terrain tiles for tests: tiles written sample by sample, the generator script of the demo data
// set, and a reader of one sample straight from a file.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace terrain_tiles {

inline std::string TileName(const std::string& folder, int x, int y, int level)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%03d_%03d_%01d", x, y, level);
    return folder + name;
}

inline void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

struct TileSpec {
    int32_t magic = 0x1989E676;
    int32_t version = 1;
    int32_t format = 66817;
    // Height in metres and colour of the sample at (column, row) of the whole tile, counted from
    // its south-west corner.
    std::function<int16_t(int, int)> height = [](int, int) { return int16_t{0}; };
    std::function<uint8_t(int, int)> color = [](int, int) { return uint8_t{0}; };
    // Colour set 1 entries (index, red, green, blue); when empty the set is marked absent.
    std::vector<std::array<int, 4>> palette;
    // Cut the file to this many bytes (0: whole).
    size_t truncate = 0;
};

// Byte offset of the sample at (column, row) of a tile at a level, in the file.
inline size_t SampleOffset(int level, int column, int row)
{
    const int n = 1 << level;
    const int block = (row / n) * 32 + column / n;
    return 8192 + static_cast<size_t>(block) * 4 * n * n + static_cast<size_t>((row % n) * n + column % n) * 4;
}

inline std::vector<uint8_t> TileBytes(int level, const TileSpec& spec)
{
    const int n = 1 << level, side = 32 * n;
    std::vector<uint8_t> bytes(8192 + 4096u * n * n + 8192, 0);
    Put32(bytes, 0, spec.magic);
    Put32(bytes, 4, spec.version);
    Put32(bytes, 8, spec.format);
    Put32(bytes, 1028, spec.palette.empty() ? 0 : 1);
    for (const auto& entry : spec.palette) {
        const size_t at = 2560 + 4 * static_cast<size_t>(entry[0]);
        bytes[at] = 1;
        bytes[at + 1] = static_cast<uint8_t>(entry[3]);
        bytes[at + 2] = static_cast<uint8_t>(entry[2]);
        bytes[at + 3] = static_cast<uint8_t>(entry[1]);
    }
    const size_t summaries = 8192 + 4096u * n * n;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const size_t at = SampleOffset(level, column, row);
            const auto h = static_cast<uint16_t>(spec.height(column, row));
            bytes[at] = static_cast<uint8_t>(h);
            bytes[at + 1] = static_cast<uint8_t>(h >> 8);
            bytes[at + 2] = spec.color(column, row);
            if (row % n == 0 && column % n == 0) {
                const size_t s = summaries + 8 * static_cast<size_t>((row / n) * 32 + column / n);
                bytes[s] = bytes[at];
                bytes[s + 1] = bytes[at + 1];
                bytes[s + 2] = bytes[at + 2];
            }
        }
    }
    if (spec.truncate) bytes.resize(spec.truncate);
    return bytes;
}

inline void WriteTile(const std::string& folder, int x, int y, int level, const TileSpec& spec = {})
{
    const std::vector<uint8_t> bytes = TileBytes(level, spec);
    std::ofstream out(TileName(folder, x, y, level), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One sample's height in metres, read from a tile file.
inline int16_t FileHeight(const std::string& folder, int x, int y, int level, int column, int row)
{
    std::ifstream in(TileName(folder, x, y, level), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(SampleOffset(level, column, row)));
    unsigned char b[2] = {0, 0};
    in.read(reinterpret_cast<char*>(b), 2);
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

// Runs data/make_terrain.py with the given arguments; true when it succeeded.
inline bool RunGenerator(const std::string& script, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"python3", script};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// World position (unsigned world units) of a sample of a tile at a level, plus an offset.
inline uint32_t SamplePosition(int tile, int level, int sample, uint32_t offset = 0)
{
    return (static_cast<uint32_t>(tile) << 23) + (static_cast<uint32_t>(sample) << (18 - level)) + offset;
}

}  // namespace terrain_tiles
