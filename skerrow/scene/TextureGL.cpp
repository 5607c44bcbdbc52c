#include "scene/TextureGL.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <sys/stat.h>

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>

#include "platform/Paths.h"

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

    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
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

int CTextureGL::Upload(int environmentMode, int mipmaps) const
{
    if (!m_hasImage) return 0;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environmentMode);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, m_image.width, m_image.height, GL_RGB, GL_UNSIGNED_BYTE, m_image.pixels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, m_image.width, m_image.height, 0, GL_RGB, GL_UNSIGNED_BYTE, m_image.pixels.data());
    return 1;
}
