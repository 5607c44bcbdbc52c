#pragma once
// Owns every vehicle geometry named in the vehicle list "craftcap.txt" (a geometry's position is
// its craft type), publishes their craft type records in G, owns the texture set they share, and
// draws the viewed craft and the other craft with level of detail, shadow and caption.
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "scene/CraftIdCodes.h"
#include "scene/CraftUtility.h"
#include "scene/Overlays.h"
#include "scene/TextureSetGL.h"

struct craft;
class CDrawStateGL;

class CVehicleGeometryManager : public CMessageReporter {
public:
    // The program has one manager: the most recent one is the one the installed hooks reach.
    CVehicleGeometryManager();
    ~CVehicleGeometryManager() override;
    CVehicleGeometryManager(const CVehicleGeometryManager&) = delete;
    CVehicleGeometryManager& operator=(const CVehicleGeometryManager&) = delete;

    // Installs the vehicle geometry into the world model: the radius of a craft type and the shape
    // the collision tests see (assembly).
    static void InstallHooks();

    // reread 0: reads the vehicle list in G.craft_dir (the name is not used); reread 1: re-reads
    // the changed geometry texts and texture files. Then publishes the craft-type table in G.
    void Load(const std::string& name, int reread);
    void Reload(const std::string& name) { Load(name, 1); }

    // One line of the vehicle list, without its line break; every character read goes into
    // G.craftcap_checksum. False at the end of the file (a last line without a line break is
    // summed but not returned).
    bool ReadLine(FILE* file, std::string& line);

    CCraftUtility* GetGeometry(int craftType);
    // Bounding radius of the geometry that holds this craft type record (0 when none does).
    float RadiusOf(const craft_type_rec* type) const;
    int GeometryCount() const { return static_cast<int>(m_geometries.size()); }
    // The geometry whose id codes share the longest leading run with codes; -1 when none shares
    // even the first code; the earliest wins a tie.
    int FindBestMatch(const CCraftIdCodes& codes) const;

    std::string& TextureDirectory() { return m_textures.Directory(); }
    CTextureSetGL& GetTextureSet() { return m_textures; }

    void DrawOwnCraft();
    void DrawOtherCraft();
    void DrawCraft(int craftType, const CDrawStateGL& state, craft& c);
    void DrawGeometry(int index, const CDrawStateGL& state);
    void FillDrawState(craft& c, int visibility[64]);

    // Level of detail outside the cockpit by distance in feet: 0 below 250, 1 below 1,000,
    // 2 below 4,000, else 3.
    static int LevelForDistance(double feet);

    // The per-craft overlays (velocity vector, body and stability axes), drawn after the caption.
    std::function<void(craft&)> craftOverlays = zephro_craft_overlays;

private:
    void Publish();
    void DrawPlaced(craft& c, int32_t dx, int32_t dy, int32_t dz, int level);

    std::vector<craft_type_rec*> m_craftTypes;
    CTextureSetGL m_textures;
    std::vector<std::unique_ptr<CCraftUtility>> m_geometries;
    int m_checksumShift = 0;
    std::set<int> m_reportedTypes;  // missing craft types already reported
    bool m_reportedNone = false;
};
