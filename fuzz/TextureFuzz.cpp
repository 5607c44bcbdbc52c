// BMP textures: any file is refused or decoded in bounded time and memory, before any upload.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "scene/TextureGL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteScratch("fuzz.bmp", data, size);
    CTextureGL texture("fuzz.bmp");
    if (!texture.Load(fuzzsupport::ScratchFolder() + "/", 0)) return 0;
    const CTextureGL::Image& image = texture.GetImage();
    if (image.width <= 0 || image.height <= 0 || image.width > CTextureGL::kMaxTextureSide ||
        image.height > CTextureGL::kMaxTextureSide ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
        std::abort();
    return 0;
}
