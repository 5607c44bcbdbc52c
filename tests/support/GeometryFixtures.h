/*
 * Puts small input files on disk for a test and reads bytes back. WriteBmp24 builds the whole
 * image in memory and hands it to WriteFile, which replaces any earlier content. SetMtime belongs
 * after the last write to a file, since a later write would move its time again.
 */
#pragma once
// Small files for the vehicle geometry tests: a private temporary folder, text files, 24-bit BMP
// images and modification times set to the nanosecond.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovrek-geometry-XXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs the string's own writable buffer; on
        // failure it returns null and the path stays empty, which the destructor tests before
        // removing anything.
        char* made = mkdtemp(pattern.data());
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// rgb holds width x height pixels, top row first, as one would write them down.
inline void WriteBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    // BMP rows are padded to a multiple of 4 bytes: width 3 needs 9, and (9 + 3) & ~3 gives 12,
    // the 3 spare bytes staying zero.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
    std::vector<uint8_t> out(54 + dataSize, 0);
    // Stores v lowest byte first, the order BMP headers use, whatever the host's own byte order.
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height declares bottom-up rows, which the copy loop below relies on.
    put32(22, static_cast<uint32_t>(height));
    out[26] = 1;
    out[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < height; ++y) {
        const int srcRow = height - 1 - y;  // BMP rows run bottom-up
        for (int x = 0; x < width; ++x) {
            const size_t s = (static_cast<size_t>(srcRow) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            const size_t d = 54 + static_cast<size_t>(y * rowBytes + x * 3);
            // BMP pixels are stored blue, green, red, so the channels swap ends.
            out[d] = rgb[s + 2];
            out[d + 1] = rgb[s + 1];
            out[d + 2] = rgb[s];
        }
    }
    WriteFile(path, std::string(out.begin(), out.end()));
}

// Seconds since the epoch, with nanoseconds.
inline void SetMtime(const std::string& path, int64_t seconds, long nanoseconds = 0)
{
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = nanoseconds;
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}
