#pragma once
// One vehicle geometry: up to five levels of detail of components, the craft type record the
// world model reads, trail colours, texture files and craft id codes. Read from its text file and
// cached beside it in "<text path>.ser", which is read instead whenever it is at least as new.
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "scene/ComponentGL.h"
#include "scene/CraftIdCodes.h"
#include "scene/VertexGL.h"
#include "world/CraftType.h"

class CArchive;
class CDrawStateGL;
class CTextureSetGL;

struct texture_file_entry {
    std::string fileName;
    int textureIndex = -1;  // index in the shared texture set once the manager has resolved it
};

class CCraftUtility : public CMessageReporter {
public:
    static constexpr uint32_t kArchiveMagic = 10102;
    static constexpr int kMaxLevels = 5;
    static constexpr size_t kMaxPolygonVertices = 10;

    CCraftUtility();
    // A geometry is never copied (craft records point into it); a fresh read moves into place.
    CCraftUtility(const CCraftUtility&) = delete;
    CCraftUtility& operator=(const CCraftUtility&) = delete;
    CCraftUtility& operator=(CCraftUtility&&) = default;

    // 1 when loaded (or, with force, when nothing needed re-reading), 0 on failure.
    int Load(int force);
    // Stores or loads the archive record. status: 0, 1 for a wrong magic, 2 for a record that
    // does not hold together (counts, indices, components that form no tree: a cycle, a second
    // parent, or nesting deeper than CComponentGL::kMaxDepth).
    void SerializeGeometry(CArchive& ar, int& status);
    void Draw(const CDrawStateGL& state, CTextureSetGL& textures);

    void SetColorOffset(uint32_t packedColor, int shadow);
    void SetScale(const double scale[3]);

    // Building, as the text reader drives it.
    void SetLevelCount(int n);
    void SetLevel(int level, int define);
    void SelectComponent(int category);
    void SetColor(float r, float g, float b);
    void SetTranslucency(float t);
    void SetHinge(float x1, float x2, float y1, float y2, float z1, float z2);
    // An index outside the geometry's texture files selects file 0 and returns false.
    bool SetTexture(int index);
    void SetParent(int parentCategory);
    void AddVertex(float x, float y, float z, int hasTexCoord, const CVectorGL& texCoord);
    void ClosePolygon();
    void SetName(const std::string& text);
    void SetDescription(const std::string& text);
    void SetReadMark(int mark) { m_readMark = mark; }
    void AddTextureFile(const std::string& name) { m_textureFiles.push_back({name, -1}); }

    void SetKind(int kind) { m_craftType.kind = kind; }
    void SetPilotPoint(float x, float y, float z) { Set3(m_craftType.pilot_point, x, y, z); }
    void SetPathPoint(float x, float y, float z) { Set3(m_craftType.path_point, x, y, z); }
    void SetPathPointFlag(float f) { m_tipFlags[2] = f; }
    void SetCentre(float x, float y, float z) { Set3(m_craftType.centre, x, y, z); }
    void SetInertiaX(float v) { m_craftType.ix = v; }
    void SetInertiaY(float v) { m_craftType.iy = v; }
    void SetInertiaZ(float v) { m_craftType.iz = v; }
    void SetInertiaW(float v) { m_craftType.iw = v; }
    void SetWeight(float v) { m_craftType.weight = v; }
    void SetWh(float v) { m_craftType.wh = v; }
    void SetPortTip(float x, float y, float z) { Set3(m_craftType.port_tip, x, y, z); }
    void SetPortTipFlag(float f) { m_tipFlags[1] = f; }
    void SetStarboardTip(float x, float y, float z) { Set3(m_craftType.starboard_tip, x, y, z); }
    void SetStarboardTipFlag(float f) { m_tipFlags[0] = f; }
    void SetPortColor(float r, float g, float b) { SetRgb(m_lightColors[0], r, g, b); }
    void SetStarboardColor(float r, float g, float b) { SetRgb(m_lightColors[1], r, g, b); }
    void SetPathColor(float r, float g, float b) { SetRgb(m_lightColors[2], r, g, b); }
    void SetDoubleSided(float v) { m_doubleSided = v; }
    void SetShadow(float v) { m_shadow = v; }

    // Diagnostics over the selected level.
    int CountPolygonVertices() const;
    int CountComponents() const { return static_cast<int>(Level().size()); }
    void DumpComponents() const;
    void FinishLevel();
    void DrawSelection() const;
    void DrawComponentOutline(int component, int atom, int kind, int polygon) const;

    // For the manager and the world model.
    float* PortColor() { return m_lightColors[0]; }
    float* StarboardColor() { return m_lightColors[1]; }
    float* PathColor() { return m_lightColors[2]; }
    float GetShadow() const { return m_shadow; }
    const float* GetTipFlags() const { return m_tipFlags; }
    std::vector<texture_file_entry>& GetTextureFiles() { return m_textureFiles; }
    const std::string& GetPath() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }
    CCraftIdCodes& IdCodes() { return m_idCodes; }
    int MatchIdCodes(const CCraftIdCodes& codes) const { return CCraftIdCodes::CommonPrefixLength(m_idCodes, codes); }
    craft_type_rec& CraftType() { return m_craftType; }
    const craft_type_rec& CraftType() const { return m_craftType; }
    float Radius() const { return m_radius; }
    const float* Bounds() const { return m_bounds; }
    int PolygonCount() const { return m_polygonCount; }
    int LevelCount() const { return m_levelCount; }
    int SelectedLevel() const { return m_level; }
    CComponentGL* CurrentComponent();
    // The selected level's components (empty when there is no level).
    const std::vector<CComponentGL>& Level() const;
    std::vector<CComponentGL>& Level();
    // Set index of the geometry's own texture file number (-1 when there is none).
    int TextureSetIndex(int fileNumber) const;
    void ComputeRadius();

    int m_smooth = 0;
    int m_currentComponent = -1;  // position in the selected level; -1 none
    int m_level = 0;              // index of the selected level
    std::vector<std::vector<CComponentGL>> m_levels;
    std::vector<int> m_levelDefined;
    int m_levelCount = 1;
    std::vector<CVertexGL> m_pendingVertices;
    int m_reserved = 0;
    int m_polygonCount = 0;
    int m_readMark = 0;
    float m_color[4] = {1, 1, 1, 1};
    int m_texture = 0;
    std::string m_name = "Default Name";
    std::string m_description = "Default Description";
    float m_lightColors[3][4] = {{0.8f, 0, 0, 1}, {0, 0.8f, 0, 1}, {0.95f, 0.95f, 0.95f, 1}};
    float m_colorOffset[4] = {0, 0, 0, 1};
    float m_doubleSided = 0;
    float m_shadow = 1.0f;
    float m_tipFlags[3] = {0, 0, 0};  // starboard tip, port tip, path point given
    double m_scale[3] = {0, 0, 0};
    craft_type_rec m_craftType{};
    float m_bounds[6];
    float m_radius = 0;
    std::vector<texture_file_entry> m_textureFiles;
    std::string m_path;
    CCraftIdCodes m_idCodes;

private:
    static void Set3(float* p, float x, float y, float z)
    {
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }
    static void SetRgb(float* c, float r, float g, float b)
    {
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = 1;
    }
    bool LevelTreesAreSound() const;
};
