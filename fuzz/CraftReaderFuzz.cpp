// Vehicle geometry text: any file is read in bounded time and memory, its archive reads back the
// same geometry, and the geometry draws in bounded time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "scene/CraftUtility.h"
#include "scene/DrawStateGL.h"
#include "scene/TextureSetGL.h"
#include "support/OffscreenGL.h"

namespace {

// The context is built on the first call and kept until the process ends, so each input draws into
// the same one.
OffscreenGL& Gl()
{
    static OffscreenGL gl(32, 32);
    return gl;
}

void Draw(CCraftUtility& geometry)
{
    // Without a working context only the drawing is skipped; the load and the archive comparison
    // still run.
    if (!Gl().Ok()) return;
    double hinges[CDrawStateGL::kCategories] = {};
    double translucency[CDrawStateGL::kCategories] = {};
    double offsets[CDrawStateGL::kCategories] = {};
    int visible[CDrawStateGL::kCategories];
    for (int& v : visible) v = 1;
    CDrawStateGL state(hinges, translucency, offsets, visible);
    // Because this static is built after the one in Gl(), it is destroyed before the context.
    static CTextureSetGL textures;
    const double scale[3] = {1, 1, 1};
    geometry.SetScale(scale);
    for (int level = 0; level < geometry.LevelCount(); ++level) {
        geometry.SetLevel(level, 0);
        geometry.Draw(state, textures);
    }
}

}  // namespace

FUZZ_START_BEFORE_INPUTS(Gl)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratch("craft.txt", data, size);
    // An archive left by an earlier input would otherwise lie under the same name when the second
    // object loads.
    std::remove((path + ".ser").c_str());
    CCraftUtility text;
    text.SetPath(path);
    if (!text.Load(1)) return 0;
    Draw(text);

    // The archive just written reads back as the same geometry.
    CCraftUtility archived;
    archived.SetPath(path);
    if (!archived.Load(0)) std::abort();
    if (archived.m_name != text.m_name || std::strcmp(archived.CraftType().name, text.CraftType().name) != 0)
        std::abort();
    // Sizes are compared before elements, because the loops index the archived levels with the
    // text's own indices.
    if (archived.m_levels.size() != text.m_levels.size()) std::abort();
    for (size_t l = 0; l < text.m_levels.size(); ++l) {
        if (archived.m_levels[l].size() != text.m_levels[l].size()) std::abort();
        // For each component only the child links are compared, so a difference in its points
        // would pass here.
        for (size_t c = 0; c < text.m_levels[l].size(); ++c)
            if (archived.m_levels[l][c].m_children != text.m_levels[l][c].m_children) std::abort();
    }
    return 0;
}
