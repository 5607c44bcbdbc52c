// Vehicle geometry archives (".ser"): any file is refused or read in bounded time, memory and
// stack, and what is read forms trees that draw.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "scene/Archive.h"
#include "scene/ComponentGL.h"
#include "scene/CraftUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratch("craft.txt.ser", data, size);
    CArchive archive(path, CArchive::load);
    if (!archive.IsOpen()) std::abort();
    CCraftUtility geometry;
    int status = 0;
    geometry.SerializeGeometry(archive, status);
    if (status != 0) return 0;
    // What is accepted nests within the drawn depth: every walk from a root ends.
    for (size_t l = 0; l < geometry.m_levels.size(); ++l) {
        geometry.SetLevel(static_cast<int>(l), 0);
        for (const CComponentGL& component : geometry.Level())
            if (component.m_parent == -1) component.IsTranslucent(&geometry);
        geometry.CountPolygonVertices();
    }
    return 0;
}
