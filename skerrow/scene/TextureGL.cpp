#include "scene/TextureGL.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>

#include "platform/DataFile.h"
#include "platform/Paths.h"

namespace {

uint32_t Little(const std::string& b, size_t at, size_t bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bytes && at + i < b.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// An uncompressed BMP (the decoder reads no other) must hold every row of the pixels it claims;
// the decoder would make up the missing ones.
// A header cut before its bit depth holds no pixels at all.
bool BmpShorterThanItsPixels(const std::string& b, int w, int h)
{
    if (b.size() < 2 || b[0] != 'B' || b[1] != 'M' || w <= 0 || h <= 0) return false;
    if (b.size() < 18) return true;
    const size_t bitsAt = Little(b, 14, 4) == 12 ? 24 : 28;
    if (b.size() < bitsAt + 2) return true;
    const uint64_t bits = std::max<uint64_t>(1, Little(b, bitsAt, 2));
    const uint64_t rowBytes = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
    return Little(b, 10, 4) + rowBytes * static_cast<uint64_t>(h) > b.size();
}

}  // namespace

int CTextureGL::Load(const std::string& directory, int skipUnchanged)
{
    if (m_fileName.empty()) {
        Report(2, 3, 0, "Error no texture filename", "");
        return 0;
    }
    const std::string path = platform::ResolveExistingPath(platform::ToNativePath(directory + m_fileName));
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        Report(2, 3, 0, "Error obtaining the status for the file: ''" + path + "\n", "");
        return 0;
    }
    const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (skipUnchanged && m_hasImage && m_fileTime == mtime) return 1;
    m_fileTime = mtime;
    ReleaseImage();

    std::string bytes;
    std::string why;
    if (!platform::ReadDataFile(path, kMaxTextureFileBytes, bytes, &why)) {
        Report(2, 3, 0, "Could not open texture file " + path + ".", "");
        LogLine(why);
        return 0;
    }
    // The size is checked before anything is decoded: a few bytes can claim a picture of
    // gigabytes.
    const auto* raw = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    const bool known = stbi_info_from_memory(raw, length, &w, &h, &n);
    // A BMP stored top row first gives its height negative.
    const int64_t width = std::abs(int64_t{w}), height = std::abs(int64_t{h});
    w = static_cast<int>(std::min<int64_t>(width, INT_MAX));
    h = static_cast<int>(std::min<int64_t>(height, INT_MAX));
    if (known && (w > kMaxTextureSide || h > kMaxTextureSide)) {
        Report(2, 3, 0,
               "Texture file " + path + " holds " + std::to_string(w) + " x " + std::to_string(h) +
                   " pixels; textures larger than " + std::to_string(kMaxTextureSide) + " on a side are not loaded.",
               "");
        return 0;
    }
    if (BmpShorterThanItsPixels(bytes, w, h)) {
        Report(2, 3, 0, "Could not open texture file " + path + ".", "");
        LogLine("Texture file " + path + " is shorter than the " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels it claims");
        return 0;
    }
    unsigned char* data = stbi_load_from_memory(raw, length, &w, &h, &n, 3);
    if (!data || w <= 0 || h <= 0) {
        if (data) stbi_image_free(data);
        Report(2, 3, 0, "Could not open texture file " + path + ".", "");
        return 0;
    }
    m_image.width = w;
    m_image.height = h;
    m_image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    const size_t row = static_cast<size_t>(w) * 3;
    // The decoder gives the top row first; OpenGL wants the bottom row first.
    for (int y = 0; y < h; ++y)
        std::memcpy(m_image.pixels.data() + static_cast<size_t>(h - 1 - y) * row, data + static_cast<size_t>(y) * row, row);
    stbi_image_free(data);
    m_hasImage = true;
    return 1;
}

int CTextureGL::Upload(int environmentMode, int mipmaps)
{
    if (!m_hasImage) return 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest > 0 && (m_image.width > largest || m_image.height > largest)) {
        // Reported once: the image goes, so later binds draw the texture's place untextured.
        Report(2, 3, 0,
               "Texture file " + m_fileName + " holds " + std::to_string(m_image.width) + " x " +
                   std::to_string(m_image.height) + " pixels; this OpenGL driver takes at most " +
                   std::to_string(largest) + " on a side.",
               "");
        ReleaseImage();
        return 0;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environmentMode);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, m_image.width, m_image.height, GL_RGB, GL_UNSIGNED_BYTE, m_image.pixels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, m_image.width, m_image.height, 0, GL_RGB, GL_UNSIGNED_BYTE, m_image.pixels.data());
    return 1;
}
