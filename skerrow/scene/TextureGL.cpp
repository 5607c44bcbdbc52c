/*
 * Loads a bitmap file into memory and, as a separate step, hands its pixels to OpenGL. Load keeps
 * the held image when the file's time is unchanged, and otherwise drops it before reading, so a
 * failed reload leaves no stale picture. Upload works from the held image alone, without touching
 * the file, and needs a current context with the target texture object bound. m_hasImage connects
 * the two: it is set only after a successful decode.
 */
#include "scene/TextureGL.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/DataFile.h"
#include "platform/Paths.h"
#include "scene/BmpDecoder.h"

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
    // Nanoseconds in one integer, so two saves within the same second can still differ: 2 s and 5
    // ns give 2000000005.
    const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // m_hasImage is tested too because the time is stored before the read: after a failed load the
    // time matches, yet the file must be tried again.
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
    // The decoder checks the size before it allocates anything: a few bytes can claim a picture
    // of gigabytes.
    std::string note;
    const BmpResult result = DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kMaxTextureSide,
                                       m_image, note);
    // Built before ReleaseImage resets the image, since the messages below quote the width and
    // height the decoder left in it.
    const std::string size = std::to_string(m_image.width) + " x " + std::to_string(m_image.height);
    switch (result) {
    case BmpResult::Decoded:
        if (!note.empty()) LogLine("Texture file " + path + ": " + note + ".");
        m_hasImage = true;
        return 1;
    case BmpResult::TooLarge:
        Report(2, 3, 0,
               "Texture file " + path + " holds " + size + " pixels; textures larger than " +
                   std::to_string(kMaxTextureSide) + " on a side are not loaded.",
               "");
        break;
    case BmpResult::ShorterThanPixels:
        Report(2, 3, 0, "Could not open texture file " + path + ".", "");
        LogLine("Texture file " + path + " is shorter than the " + size + " pixels it claims");
        break;
    case BmpResult::Refused:
        Report(2, 3, 0, "Could not open texture file " + path + ".", "");
        LogLine("Texture file " + path + " is not read: " + note + ".");
        break;
    }
    ReleaseImage();
    return 0;
}

int CTextureGL::Upload(int environmentMode, int mipmaps)
{
    if (!m_hasImage) return 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // A limit still at 0 means the query gave no answer, and the size test is then skipped.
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
    // GLU rescales sides that are not powers of two and fills the whole mipmap chain. The other
    // branch writes level 0 only, which is incomplete under a mipmapping minification filter.
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, m_image.width, m_image.height, GL_RGB, GL_UNSIGNED_BYTE, m_image.pixels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, m_image.width, m_image.height, 0, GL_RGB, GL_UNSIGNED_BYTE, m_image.pixels.data());
    return 1;
}
