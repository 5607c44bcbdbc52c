/*
 * Holds a vehicle geometry as levels of components, loads it from text or from a faster archive
 * beside it, and draws it. Load chooses the source, and CCraftReader drives the building methods
 * when the text is read. Those methods share a current level, component and colour, so a level and
 * component must be selected before polygons are closed. Vertices gather in m_pendingVertices
 * until ClosePolygon hands them over. Parents are recorded by category but children by position in
 * the level, and Draw starts from the components without a parent.
 */
#include "scene/CraftUtility.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "scene/Archive.h"
#include "scene/CraftReader.h"
#include "scene/DrawStateGL.h"
#include "scene/TextureSetGL.h"

namespace {

// Seconds and nanoseconds are joined into one number so that two times compare directly. On
// failure the output is left untouched.
bool FileTime(const std::string& path, int64_t& out)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    out = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// The format may use at most two int conversions. A spare argument is ignored, and text beyond 255
// characters is cut off.
std::string Format(const char* format, int a, int b = 0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

}  // namespace

// Starts with one defined level, so components can be added without calling SetLevelCount first.
CCraftUtility::CCraftUtility() : m_levels(1), m_levelDefined{1}
{
    craft_type_defaults(m_craftType);
    // The type record carries the default names too, so a file without a header line reads the
    // same from its text as from its archive.
    SetName(m_name);
    SetDescription(m_description);
    // Even places hold the lowest value of an axis and odd ones the highest. Starting them
    // inverted makes the first vertex set both.
    for (int i = 0; i < 6; ++i) m_bounds[i] = (i % 2 == 0) ? FLT_MAX : -FLT_MAX;
}

const std::vector<CComponentGL>& CCraftUtility::Level() const
{
    // Stands in for a level number out of range, so that callers can loop without a test of their
    // own.
    static const std::vector<CComponentGL> none;
    if (m_level < 0 || static_cast<size_t>(m_level) >= m_levels.size()) return none;
    return m_levels[static_cast<size_t>(m_level)];
}

std::vector<CComponentGL>& CCraftUtility::Level()
{
    // Shared by all geometries and emptied on each such call, so nothing added to it lasts. Code
    // that adds components has to check m_level itself, as SelectComponent does.
    static std::vector<CComponentGL> none;
    if (m_level < 0 || static_cast<size_t>(m_level) >= m_levels.size()) {
        none.clear();
        return none;
    }
    return m_levels[static_cast<size_t>(m_level)];
}

// The pointer leads into the level's vector. Adding a component or resetting the levels makes it
// invalid, so fetch it again afterwards.
CComponentGL* CCraftUtility::CurrentComponent()
{
    auto& level = Level();
    if (m_currentComponent < 0 || static_cast<size_t>(m_currentComponent) >= level.size()) return nullptr;
    return &level[static_cast<size_t>(m_currentComponent)];
}

int CCraftUtility::TextureSetIndex(int fileNumber) const
{
    // Translates a file's number within this geometry into its textureIndex; -1 means there is no
    // such file.
    if (fileNumber < 0 || static_cast<size_t>(fileNumber) >= m_textureFiles.size()) return -1;
    return m_textureFiles[static_cast<size_t>(fileNumber)].textureIndex;
}

// ---- loading ----

int CCraftUtility::Load(int force)
{
    // Both sources are read into a separate geometry that replaces this one only on success, so a
    // failed read keeps what was loaded before.
    const std::string archivePath = m_path + ".ser";
    int64_t archiveTime = 0, textTime = 0;
    const bool archiveExists = FileTime(archivePath, archiveTime);
    // The text must exist even when an archive does, because its time decides whether the archive
    // is current.
    if (!FileTime(m_path, textTime)) {
        Report(2, 3, 0, "Error obtaining the status for the file: ''" + m_path + "\n", "");
        return 0;
    }
    int result = 1;
    bool reread = false;
    // Equal times count as fresh, so an archive written within the same clock step as its text is
    // accepted.
    const bool archiveFresh = archiveExists && archiveTime >= textTime;
    if (!force && archiveFresh) {
        CArchive ar(archivePath, CArchive::load);
        if (!ar.IsOpen()) {
            Report(2, 3, 0, "Error opening the geomerty archive file: ''" + archivePath + "\n", "");
            LogLine(ar.Error());
            reread = true;
        } else {
            ShowProgressText("Loading.....", m_path.c_str());
            // Read into a fresh geometry so that a damaged archive leaves nothing half-loaded.
            CCraftUtility fresh;
            fresh.m_path = m_path;
            int status = 0;
            fresh.SerializeGeometry(ar, status);
            HideProgressText();
            if (status == 0) {
                *this = std::move(fresh);
            } else {
                // Status 1, an archive that starts with a different magic number, leads to the
                // text without a message; only a damaged one is reported.
                if (status == 2)
                    Report(7, 3, 0, "The geometry archive does not hold together, reading the text instead: " + archivePath, "");
                reread = true;
                result = 0;
            }
        }
    } else if (!archiveFresh) {
        reread = true;
    }
    if (!reread) return result;

    ShowProgressText("Loading.....", m_path.c_str());
    // A re-read starts from an empty geometry and replaces this one only when it succeeds.
    CCraftUtility fresh;
    // Set beforehand, because this object is about to take the place of the current one.
    fresh.m_path = m_path;
    CCraftReader reader;
    if (reader.craft_read(fresh, m_path) != 0) {
        HideProgressText();
        return 0;
    }
    // The bounds are complete only once all vertices are read, and the radius has to be known
    // before the archive is stored.
    fresh.ComputeRadius();
    *this = std::move(fresh);

    // Put in place whole by the atomic writer, so a crash never leaves a half-written archive
    // that is newer than its text, and whatever lies beside it is never written through.
    CArchive ar(archivePath, CArchive::store);
    int status = 0;
    SerializeGeometry(ar, status);
    // A failed write is reported, but the geometry read from the text stays in use.
    if (ar.Close()) {
        result = 1;
    } else {
        Report(2, 3, 0, "Error opening the geomerty archive file: ''" + archivePath + "\n", "");
        LogLine(ar.Error());
    }
    HideProgressText();
    return result;
}

void CCraftUtility::ComputeRadius()
{
    // Takes the bound farther from zero on each axis, which gives the farthest corner of the box
    // from the origin. Bounds -3..2, 0..4 and -12..5 give 9 + 16 + 144 = 169, a radius of 13. The
    // squares are summed as doubles to avoid float overflow.
    auto term = [](float lo, float hi) {
        float v = std::fabs(lo) > std::fabs(hi) ? lo : hi;
        return static_cast<double>(v) * v;
    };
    m_radius = static_cast<float>(
        std::sqrt(term(m_bounds[0], m_bounds[1]) + term(m_bounds[2], m_bounds[3]) + term(m_bounds[4], m_bounds[5])));
}

bool CCraftUtility::LevelTreesAreSound() const
{
    // Without recursion, so that no chain in a damaged file can exhaust the stack: every child
    // index must name a component of the level, no component may have two parents, and walking up
    // from any component must reach a root within kMaxComponentDepth steps (a cycle never does).
    for (const auto& level : m_levels) {
        const size_t n = level.size();
        // -1 marks a component that nobody has claimed as a child. A second claim finds another
        // value and fails.
        std::vector<int> parent(n, -1);
        for (size_t i = 0; i < n; ++i) {
            for (int child : level[i].m_children) {
                if (child < 0 || static_cast<size_t>(child) >= n) return false;
                if (parent[static_cast<size_t>(child)] != -1) return false;
                parent[static_cast<size_t>(child)] = static_cast<int>(i);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            // A chain of exactly kMaxDepth links passes and one more fails. A component that is
            // its own child never reaches -1, so the count runs past the limit.
            int depth = 0;
            for (int at = parent[i]; at != -1; at = parent[static_cast<size_t>(at)])
                if (++depth > CComponentGL::kMaxDepth) return false;
        }
    }
    return true;
}

// One routine stores and loads, so both branches have to keep the same fields in the same order.
// On loading, status 1 means a wrong magic number and 2 damaged content; the object may then be
// half filled and must be discarded.
void CCraftUtility::SerializeGeometry(CArchive& ar, int& status)
{
    status = 0;
    // Works in either direction, which lets the plain float fields below be listed once for both.
    auto floats = [&ar](float* p, int n) {
        for (int i = 0; i < n; ++i) {
            if (ar.IsStoring()) ar.WriteFloat(p[i]);
            else p[i] = ar.ReadFloat();
        }
    };
    if (ar.IsStoring()) {
        ar.WriteUInt(kArchiveMagic);
        ar.WriteUInt(static_cast<uint32_t>(m_textureFiles.size()));
        for (const auto& e : m_textureFiles) {
            ar.WriteInt(e.textureIndex);
            ar.WriteString(e.fileName);
        }
        ar.WriteUInt(static_cast<uint32_t>(m_levels.size()));
        for (const auto& level : m_levels) ar.WriteUInt(static_cast<uint32_t>(level.size()));
        // A level without a flag is stored as 0, so the reader can count on one flag per level.
        for (size_t i = 0; i < m_levels.size(); ++i) ar.WriteInt(i < m_levelDefined.size() ? m_levelDefined[i] : 0);
    } else {
        if (ar.ReadUInt() != kArchiveMagic) {
            status = 1;
            return;
        }
        m_textureFiles.clear();
        uint32_t textures = ar.ReadUInt();
        // The smallest entry takes five bytes, four for the index and one for an empty name. The
        // count is tested before it drives the loop.
        if (!ar.CheckCount(textures, 5)) {
            status = 2;
            return;
        }
        for (uint32_t i = 0; i < textures; ++i) {
            texture_file_entry e;
            e.textureIndex = ar.ReadInt();
            e.fileName = ar.ReadString();
            m_textureFiles.push_back(e);
        }
        uint32_t levels = ar.ReadUInt();
        // Each level needs at least eight bytes, a component count and a defined flag.
        if (levels > static_cast<uint32_t>(kMaxLevels) || !ar.CheckCount(levels, 8)) {
            status = 2;
            return;
        }
        std::vector<uint32_t> counts(levels);
        for (auto& c : counts) c = ar.ReadUInt();
        m_levels.assign(levels, {});
        m_levelDefined.assign(levels, 0);
        for (auto& d : m_levelDefined) d = ar.ReadInt();
        m_levelCount = static_cast<int>(levels);
        // The smallest component record: ten words, an empty name and a hinge vertex.
        uint64_t components = 0;
        // The sum is kept in 64 bits so that large 32-bit counts cannot wrap to a small total. It
        // is checked before the components are allocated below.
        for (uint32_t c : counts) components += c;
        if (!ar.CheckCount(components, 4 * 10 + 1 + CVertexGL::kRecordSize)) {
            status = 2;
            return;
        }
        for (size_t i = 0; i < levels; ++i) m_levels[i].assign(counts[i], CComponentGL());
    }
    // The four colours are stored interleaved: channel 0 of each, then channel 1 of each, and so
    // on. Looping over whole colours instead would change the format.
    for (int j = 0; j < 4; ++j) {
        float* p[4] = {&m_lightColors[0][j], &m_lightColors[1][j], &m_lightColors[2][j], &m_color[j]};
        for (float* f : p) floats(f, 1);
    }
    floats(&m_doubleSided, 1);
    floats(&m_shadow, 1);
    floats(m_tipFlags, 3);
    if (ar.IsStoring()) {
        ar.WriteInt(m_smooth);
        ar.WriteString(m_name);
        ar.WriteString(m_description);
        ar.WriteInt(m_craftType.kind);
    } else {
        m_smooth = ar.ReadInt();
        // Goes through the setter so that the copy in m_craftType matches.
        SetName(ar.ReadString());
        SetDescription(ar.ReadString());
        m_craftType.kind = ar.ReadInt();
    }
    floats(m_craftType.pilot_point, 3);
    floats(m_craftType.path_point, 3);
    floats(m_craftType.centre, 3);
    floats(&m_craftType.ix, 1);
    floats(&m_craftType.iy, 1);
    floats(&m_craftType.iz, 1);
    floats(&m_craftType.iw, 1);
    floats(&m_craftType.weight, 1);
    floats(&m_craftType.wh, 1);
    floats(m_craftType.port_tip, 3);
    floats(m_craftType.starboard_tip, 3);
    floats(m_bounds, 6);
    floats(&m_radius, 1);
    if (ar.IsStoring()) {
        ar.WriteInt(m_reserved);
        ar.WriteInt(m_polygonCount);
        ar.WriteInt(m_readMark);
    } else {
        m_reserved = ar.ReadInt();
        m_polygonCount = ar.ReadInt();
        m_readMark = ar.ReadInt();
    }
    for (auto& level : m_levels) {
        for (auto& component : level) {
            component.Serialize(ar);
            // Tested after each component, so a damaged archive stops early instead of filling the
            // rest with failed reads.
            if (ar.Failed()) {
                status = 2;
                return;
            }
        }
    }
    if (ar.IsStoring()) {
        ar.WriteUInt(static_cast<uint32_t>(m_idCodes.Count()));
        for (int32_t code : m_idCodes.Codes()) ar.WriteInt(code);
        return;
    }
    uint32_t codes = ar.ReadUInt();
    if (!ar.CheckCount(codes, 4)) {
        status = 2;
        return;
    }
    // Codes are appended to those already held, so loading expects a geometry without codes, such
    // as the fresh one in Load.
    for (uint32_t i = 0; i < codes; ++i) m_idCodes.Add(ar.ReadInt());
    // The trees can be checked only now, because a child index may name a component that comes
    // later in the level. Drawing relies on this check.
    if (ar.Failed() || !LevelTreesAreSound()) {
        status = 2;
        return;
    }
    // No component is current after loading; select one before calling the building methods.
    m_level = 0;
    m_currentComponent = -1;
}

// ---- drawing ----

void CCraftUtility::Draw(const CDrawStateGL& state, CTextureSetGL& textures)
{
    if (m_doubleSided != 0) glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1);
    else glEnable(GL_CULL_FACE);
    // Moves the vehicle's centre to the origin. The matrix is not restored here, so a caller that
    // needs the old one has to save it.
    glTranslated(-m_craftType.centre[0], -m_craftType.centre[1], -m_craftType.centre[2]);
    auto& level = Level();
    std::vector<const CComponentGL*> later;
    for (auto& component : level) {
        // The category indexes the translucency table, so one outside its range is skipped before
        // the lookup.
        if (component.m_category < 0 || component.m_category >= CDrawStateGL::kCategories) continue;
        double t = state.translucency[component.m_category];
        // Zero means no override. Any other value is written into the component and stays there
        // after this draw.
        if (t != 0) component.SetTranslucency(static_cast<float>(t));
        // Components with a parent are not started from here; they belong to the drawing of their
        // parent's subtree.
        if (component.m_parent != -1) continue;
        // Translucent components wait until the opaque ones are drawn, so that they blend over
        // them. Among themselves they keep the order of the level and are not sorted by depth.
        if (component.IsTranslucent(this)) later.push_back(&component);
        else component.Draw(state, m_smooth, *this, textures);
    }
    for (const CComponentGL* component : later) component->Draw(state, m_smooth, *this, textures);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0);
}

void CCraftUtility::SetColorOffset(uint32_t packed, int shadow)
{
    // The packed colour is ignored for a shadow.
    if (shadow) {
        m_colorOffset[0] = m_colorOffset[1] = m_colorOffset[2] = -1;
        m_colorOffset[3] = 1;
        return;
    }
    // The lowest byte comes first: 0x80FF0000 gives 0, 0, 1 and about 0.5.
    for (int i = 0; i < 4; ++i) m_colorOffset[i] = static_cast<float>((packed >> (8 * i)) & 0xFF) / 255.0f;
}

void CCraftUtility::SetScale(const double scale[3])
{
    for (int i = 0; i < 3; ++i) m_scale[i] = scale[i];
}

// ---- building ----

void CCraftUtility::SetLevelCount(int n)
{
    // A count below 1 changes nothing. Any other discards every component and leaves all levels
    // undefined until SetLevel marks them.
    if (n < 1) return;
    m_levels.assign(static_cast<size_t>(n), {});
    m_levelDefined.assign(static_cast<size_t>(n), 0);
    m_levelCount = n;
    m_level = 0;
    m_currentComponent = -1;
}

void CCraftUtility::SetLevel(int level, int define)
{
    if (level < 0 || level >= m_levelCount || static_cast<size_t>(level) >= m_levels.size()) return;
    if (define) m_levelDefined[static_cast<size_t>(level)] = 1;
    int chosen = 0;
    // Falls back to the nearest defined level below the one asked for. With 0 and 2 defined,
    // asking for 3 gives 2 and asking for 1 gives 0. When define is set, the level itself is
    // always found at once.
    for (int i = level; i >= 0; --i) {
        if (m_levelDefined[static_cast<size_t>(i)]) {
            chosen = i;
            break;
        }
    }
    m_level = chosen;
    // The first component becomes current, or none if the level is empty.
    m_currentComponent = Level().empty() ? -1 : 0;
}

void CCraftUtility::SelectComponent(int category)
{
    auto& level = Level();
    // Without this test a new component would land in the shared empty vector that Level returns
    // for a bad level.
    if (m_level < 0 || static_cast<size_t>(m_level) >= m_levels.size()) return;
    m_currentComponent = -1;
    for (size_t i = 0; i < level.size(); ++i) {
        if (level[i].m_category == category) {
            m_currentComponent = static_cast<int>(i);
            break;
        }
    }
    // A category gets its component when first named, and later selections return to the same one.
    // Adding it may move the others in memory.
    if (m_currentComponent < 0) {
        level.emplace_back(category);
        m_currentComponent = static_cast<int>(level.size() - 1);
    }
    // The colour set last carries over to the newly selected component.
    CurrentComponent()->SelectColor(m_color[0], m_color[1], m_color[2]);
}

void CCraftUtility::SetColor(float r, float g, float b)
{
    // Remembered even when no component is current, so the next one selected still receives it.
    m_color[0] = r;
    m_color[1] = g;
    m_color[2] = b;
    if (CComponentGL* c = CurrentComponent()) c->SelectColor(r, g, b);
}

void CCraftUtility::SetTranslucency(float t)
{
    if (CComponentGL* c = CurrentComponent()) c->SetTranslucency(t);
}

void CCraftUtility::SetHinge(float x1, float x2, float y1, float y2, float z1, float z2)
{
    if (CComponentGL* c = CurrentComponent()) c->SetHinge(x1, x2, y1, y2, z1, z2);
}

bool CCraftUtility::SetTexture(int index)
{
    const bool known = index >= 0 && index < static_cast<int>(m_textureFiles.size());
    // An unknown index falls back to texture 0, even if no files are listed; the result tells the
    // caller to complain.
    if (!known) index = 0;
    m_texture = index;
    if (CComponentGL* c = CurrentComponent()) c->SelectTexture(index);
    return known;
}

void CCraftUtility::SetParent(int parentCategory)
{
    CComponentGL* current = CurrentComponent();
    if (!current) return;
    auto& level = Level();
    int parent = -1;
    // Looks in the current level only. Children are linked by position, so the category has to be
    // turned into one.
    for (size_t i = 0; i < level.size(); ++i) {
        if (level[i].m_category == parentCategory) {
            parent = static_cast<int>(i);
            break;
        }
    }
    // A component hangs below one parent only: a second link would make drawing visit its subtree
    // once per path to it, twice more for every level of such links.
    for (const CComponentGL& other : level) {
        // This also refuses a repeated link to the same parent.
        for (int child : other.m_children) {
            if (child != m_currentComponent) continue;
            Report(7, 3, 0, "Refused to give component (" + current->m_name + ") a second parent component. \n", "");
            return;
        }
    }
    // A component cannot hang below itself or below one of its own descendants: drawing such a
    // tree would never end.
    if (parent >= 0) {
        // Searches downward from the current component for the intended parent. If A already has
        // child B, hanging A below B starts at A, reaches B and is refused. Starting with the
        // component itself also catches a component named as its own parent.
        std::vector<int> stack{m_currentComponent};
        std::vector<char> seen(level.size(), 0);
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            if (i == parent) {
                Report(7, 3, 0,
                       "Refused to make component (" + current->m_name + ") a child of itself or of its own child component. \n", "");
                return;
            }
            if (i < 0 || static_cast<size_t>(i) >= level.size() || seen[static_cast<size_t>(i)]) continue;
            seen[static_cast<size_t>(i)] = 1;
            for (int child : level[static_cast<size_t>(i)].m_children) stack.push_back(child);
        }
    }
    // Set only after both checks, so a refused component keeps the parent it had.
    current->m_parent = parentCategory;
    // The parent has to be added first. Here m_parent is already set but no child link exists, so
    // Draw does not start from this component and no parent leads to it.
    if (parent < 0) {
        Report(7, 3, 0, "Tried to add child component (" + current->m_name + ") before parent component was added. \n", "");
        return;
    }
    level[static_cast<size_t>(parent)].AddChild(m_currentComponent);
}

void CCraftUtility::AddVertex(float x, float y, float z, int hasTexCoord, const CVectorGL& texCoord)
{
    CVertexGL v(x, y, z, hasTexCoord, texCoord);
    // Compares with every waiting vertex, not just the last, so a polygon that repeats its first
    // vertex at the end loses the repeat.
    for (const CVertexGL& p : m_pendingVertices)
        if (p == v) return;
    // Further vertices are dropped one by one with a message, and the polygon keeps those it has.
    if (m_pendingVertices.size() >= kMaxPolygonVertices) {
        Report(7, 3, 0, Format("Polygon with more than %i verticies\n", static_cast<int>(kMaxPolygonVertices)), "");
        return;
    }
    m_pendingVertices.push_back(v);
    // Only accepted vertices widen the bounds. They count at once, even if their polygon is never
    // closed.
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        m_bounds[2 * i] = std::min(m_bounds[2 * i], p[i]);
        m_bounds[2 * i + 1] = std::max(m_bounds[2 * i + 1], p[i]);
    }
}

void CCraftUtility::ClosePolygon()
{
    // Without a current component the polygon is dropped and not counted.
    if (CComponentGL* c = CurrentComponent()) {
        c->AddPolygon(m_pendingVertices);
        ++m_polygonCount;
    }
    // Cleared in either case, so that leftover vertices do not join the next polygon.
    m_pendingVertices.clear();
}

void CCraftUtility::SetName(const std::string& text)
{
    m_name = text;
    // The fixed-size copy may be cut short, while m_name keeps the full text. The "%s" keeps
    // percent signs in a name from being read as conversions.
    std::snprintf(m_craftType.name, sizeof m_craftType.name, "%s", text.c_str());
}

void CCraftUtility::SetDescription(const std::string& text)
{
    m_description = text;
    std::snprintf(m_craftType.description, sizeof m_craftType.description, "%s", text.c_str());
}

// ---- diagnostics ----

int CCraftUtility::CountPolygonVertices() const
{
    int n = 0;
    // Covers the selected level only, so the result changes with SetLevel.
    for (const auto& c : Level()) n += c.CountPolygonVertices();
    return n;
}

void CCraftUtility::DumpComponents() const
{
    const auto& level = Level();
    for (size_t i = 0; i < level.size(); ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "CComponentGL %i type %i atoms %i\n", static_cast<int>(i), level[i].m_category,
                      static_cast<int>(level[i].m_atoms.size()));
        Report(7, 3, 0, line, "");
    }
}

void CCraftUtility::FinishLevel()
{
    // Other levels keep their empty atoms; select each level that needs this first.
    for (auto& c : Level()) c.RemoveEmptyAtoms();
}

void CCraftUtility::DrawSelection() const
{
    const auto& level = Level();
    for (size_t i = 0; i < level.size(); ++i) {
        // The name pushed is the component's position in the level, the same number that
        // DrawComponentOutline takes. The caller has to set up OpenGL's selection mode and name
        // stack beforehand.
        glPushName(static_cast<GLuint>(i));
        level[i].DrawSelection();
        glPopName();
    }
}

void CCraftUtility::DrawComponentOutline(int component, int atom, int kind, int polygon) const
{
    const auto& level = Level();
    // A component out of range draws nothing. The other three numbers are passed on without a
    // check here.
    if (component >= 0 && static_cast<size_t>(component) < level.size())
        level[static_cast<size_t>(component)].DrawAtomOutline(atom, kind, polygon);
}
