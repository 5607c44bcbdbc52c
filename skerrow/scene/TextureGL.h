#pragma once
// One texture bitmap: its file name (relative to the texture folder), the decoded RGB image with
// rows bottom-up as OpenGL expects them, and the file's modification time when it was loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "scene/BmpDecoder.h"

class CTextureGL : public CMessageReporter {
public:
    using Image = BmpImage;  // width x height x 3 bytes, first row at the bottom

    // Largest picture loaded, on either side, and the largest texture file read.
    static constexpr int kMaxTextureSide = 8192;
    static constexpr size_t kMaxTextureFileBytes = size_t{kMaxTextureSide} * kMaxTextureSide * 4 + (size_t{1} << 20);

    CTextureGL() = default;
    explicit CTextureGL(const std::string& fileName) : m_fileName(fileName) {}

    // 1 when the texture holds the file's image (loaded now or unchanged), 0 on failure: also for
    // a picture larger than kMaxTextureSide on a side or a file shorter than its pixels, refused
    // before decoding. The decoder's reason for refusing a file, or for the black pixels of one
    // it read, goes to the log.
    int Load(const std::string& directory, int skipUnchanged);
    // Hands the image to the texture object bound now; 0 when there is no image. An image larger
    // than the driver takes is reported once and dropped.
    int Upload(int environmentMode, int mipmaps);

    void SetFileName(const std::string& name) { m_fileName = name; }
    const std::string& FileName() const { return m_fileName; }
    void ReleaseImage() { m_image = Image(); m_hasImage = false; }
    bool HasImage() const { return m_hasImage; }
    const Image& GetImage() const { return m_image; }
    int64_t FileTime() const { return m_fileTime; }

private:
    int64_t m_fileTime = 0;  // nanoseconds since the epoch
    std::string m_fileName;
    Image m_image;
    bool m_hasImage = false;
};
