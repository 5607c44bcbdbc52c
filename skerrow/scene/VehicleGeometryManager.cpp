/*
 * Reads the vehicle list into geometry objects, publishes pointers to their craft type records in
 * G and draws craft through them. Load builds the geometries, Publish then fills the table and
 * gives each texture entry its index, and the texture set loads its files last. DrawOwnCraft and
 * DrawOtherCraft work out a placement and level of detail and pass them to DrawPlaced, which sets
 * up the geometry and draw state before DrawCraft issues the shadow, caption, overlays and model.
 * A geometry is shared by all craft of its type, so scale, level and colours are set again for
 * each craft drawn.
 */
#include "scene/VehicleGeometryManager.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "engine/RepeatedReports.h"
#include "platform/DataFile.h"
#include "platform/Paths.h"
#include "platform/WorldUnits.h"
#include "scene/CollisionGeometry.h"
#include "scene/DrawStateGL.h"
#include "scene/EntityCaption.h"
#include "scene/SceneTransforms.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

// Characters beyond this length are dropped from the line but still counted in the checksum.
constexpr size_t kMaxListLine = 255;
constexpr double kUnitsPerMile = 142112.3358;
// A full turn is 65536 angle units, so 16384 units are 90 degrees.
constexpr double kAngleToDegrees = 360.0 / 65536.0;

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// World positions wrap: differences are taken modulo 2^32, as the world's integer arithmetic does.
int32_t Diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// The centre offset turned by the transposed attitude and taken off the placement.
void SubtractCentre(const craft& c, double& dx, double& dy, double& dz)
{
    const double e[3] = {static_cast<double>(c.center_offset[0]), static_cast<double>(c.center_offset[1]),
                         static_cast<double>(c.center_offset[2])};
    double* out[3] = {&dx, &dy, &dz};
    // Summing over the rows of axes for a fixed column k is what applies the transpose; with
    // identity axes the offset is subtracted unchanged.
    for (int k = 0; k < 3; ++k) *out[k] -= e[0] * c.axes[0][k] + e[1] * c.axes[1][k] + e[2] * c.axes[2][k];
}

// The radius hook is a plain function without an object, so it reaches the manager through this
// pointer; while it is null, every radius is 0.
CVehicleGeometryManager* g_manager = nullptr;

float GeometryRadius(const craft_type_rec* type) { return g_manager ? g_manager->RadiusOf(type) : 0.0f; }

}  // namespace

CVehicleGeometryManager::CVehicleGeometryManager()
{
    g_manager = this;
    UseCollisionGeometry(this);
}

void CVehicleGeometryManager::InstallHooks()
{
    EntityDatabaseHooks().geometry_radius = GeometryRadius;
    InstallCollisionGeometry();
}

// Compares record addresses, not contents, so a copy of a published craft type record finds
// nothing and gives 0.
float CVehicleGeometryManager::RadiusOf(const craft_type_rec* type) const
{
    for (const auto& g : m_geometries)
        if (&g->CraftType() == type) return g->Radius();
    return 0.0f;
}

CVehicleGeometryManager::~CVehicleGeometryManager()
{
    if (g_manager == this) g_manager = nullptr;
    ForgetCollisionGeometry(this);
    // The table in G is cleared only while it is still this manager's own; one published since by
    // another manager stays in place.
    if (!m_craftTypes.empty() && G.craft_types == m_craftTypes.data()) {
        G.craft_types = nullptr;
        G.n_craft_types = 0;
        G.craft_list_size = 0;
    }
}

bool CVehicleGeometryManager::ReadLine(FILE* file, std::string& line)
{
    line.clear();
    auto sum = [this](int c) {
        // Characters count as a Windows text-mode read sees them: signed, no CR before LF.
        const int32_t value = static_cast<signed char>(c);
        // Each character is shifted left by 0 to 22 bits in turn and added with 32-bit
        // wrap-around. Starting at shift 0, "AB" adds 65 and then 66 * 2 = 132. The shift is a
        // member, so it runs on from one line to the next, and changing the order or number of
        // characters summed changes the result.
        G.craftcap_checksum = static_cast<int32_t>(static_cast<uint32_t>(G.craftcap_checksum) +
                                                   (static_cast<uint32_t>(value) << m_checksumShift));
        if (++m_checksumShift == 23) m_checksumShift = 0;
    };
    int c;
    // A CR is held back until the next character is known. Before LF it vanishes from both sum and
    // line; before anything else, a second CR included, it counts as an ordinary character.
    bool pendingCr = false;
    while ((c = std::fgetc(file)) != EOF) {
        if (pendingCr && c != '\n') {
            sum('\r');
            if (line.size() < kMaxListLine) line.push_back('\r');
        }
        pendingCr = false;
        if (c == '\r') {
            pendingCr = true;
            continue;
        }
        sum(c);
        if (c == '\n') return true;
        if (line.size() < kMaxListLine) line.push_back(static_cast<char>(c));
    }
    if (pendingCr) sum('\r');
    // At the end of the file the line becomes a single 0xFF character, replacing any unfinished
    // text.
    line.assign(1, static_cast<char>(0xFF));
    return false;
}

void CVehicleGeometryManager::Load(const std::string&, int reread)
{
    CollisionGeometryChanged();
    if (reread) {
        // A reread keeps the geometry objects and their order, so craft type numbers stay the
        // same. A file that fails is reported and the others are still reread.
        for (auto& g : m_geometries) {
            if (!g->Load(1)) Report(2, 3, 0, "Problems encountered while rereading the craft file: \n" + g->GetPath(), "");
        }
        // Reread texts may name other textures, so indices are assigned again before the texture
        // files are loaded.
        Publish();
        m_textures.LoadAll(1);
        return;
    }
    const std::string listPath =
        platform::ResolveExistingPath(platform::JoinPath(platform::ToNativePath(G.craft_dir), "craftcap.txt"));
    if (!Exists(listPath)) {
        Report(2, 3, 0, "Could not find the craft geometry configuration file: " + listPath, "");
        return;
    }
    std::string why;
    FILE* file = platform::OpenDataFile(listPath, platform::kMaxListFileBytes, &why);
    if (!file) {
        Report(2, 3, 0, "Could not open the craft geometry file: " + listPath, "");
        LogLine(why);
        return;
    }
    // Built apart and swapped in only when the whole list was read: a list that stops half-way
    // leaves the published table and the geometries it points into as they were.
    std::vector<std::unique_ptr<CCraftUtility>> loaded;
    CRepeatedReports repeated(*this, "Craft geometry list " + listPath);
    std::string line;
    static const char kInclude[] = "include \"";
    bool firstLine = true;
    while (ReadLine(file, line)) {
        // A byte-order mark still counts in the checksum, as every station reads the same bytes,
        // but not as part of the first line.
        if (firstLine && platform::ByteOrderMarkLength(line.data(), line.size()) == 3) line.erase(0, 3);
        firstLine = false;
        // Only lines that start with exactly this text count; blank lines, indented lines and
        // other content are passed over.
        if (line.compare(0, sizeof kInclude - 1, kInclude) != 0) continue;
        const size_t start = sizeof kInclude - 1;
        // For the line include "a.txt" start is 9 and close is 14, which gives the name a.txt.
        const size_t close = line.find('"', start);
        if (close == std::string::npos) {
            Report(2, 3, 0,
                   "Error encountered while reading the craft geometry configuration file: " + listPath +
                       "\nWhile trying to read the line: " + line,
                   "");
            std::fclose(file);
            return;
        }
        const std::string name = line.substr(start, close - start);
        const std::string path =
            platform::ResolveExistingPath(platform::JoinPath(platform::ToNativePath(G.craft_dir), platform::ToNativePath(name)));
        // A skipped file takes up no position: when the second of three files is missing, the
        // third becomes craft type 1. The same holds for a file that fails to load.
        if (!Exists(path)) {
            repeated.Report("missing craft geometry files", 2, "Could not open the craft geometry file: \n" + path, "");
            continue;
        }
        auto geometry = std::make_unique<CCraftUtility>();
        geometry->SetPath(path);
        if (!geometry->Load(0)) {
            repeated.Report("craft geometry files that could not be read", 2,
                            "Problems encountered while reading the craft geometry file: \n" + path +
                                "\nWhile trying to read the line: " + line,
                            "");
            continue;
        }
        loaded.push_back(std::move(geometry));
    }
    std::fclose(file);
    // The old table points into geometries that the next statement destroys, so it is emptied
    // first and refilled by Publish.
    m_craftTypes.clear();
    m_geometries = std::move(loaded);
    // With a new list, missing craft types may be reported once more.
    m_reportedTypes.clear();
    m_reportedNone = false;
    Publish();
    // Must follow Publish, which adds the texture names that are loaded here.
    m_textures.LoadAll(0);
}

void CVehicleGeometryManager::Publish()
{
    m_craftTypes.clear();
    for (auto& g : m_geometries) m_craftTypes.push_back(&g->CraftType());
    for (auto& g : m_geometries)
        for (auto& entry : g->GetTextureFiles()) entry.textureIndex = m_textures.FindOrAdd(entry.fileName);
    // The address is taken only after the last push_back, since growth can move the storage. G
    // keeps pointing into this vector, so any later change to it has to go through Publish again.
    G.craft_types = m_craftTypes.empty() ? nullptr : m_craftTypes.data();
    G.craft_list_size = static_cast<int32_t>(m_geometries.size());
    G.n_craft_types = static_cast<int32_t>(m_geometries.size());
}

CCraftUtility* CVehicleGeometryManager::GetGeometry(int craftType)
{
    if (craftType < 0 || craftType >= GeometryCount()) return nullptr;
    return m_geometries[static_cast<size_t>(craftType)].get();
}

int CVehicleGeometryManager::FindBestMatch(const CCraftIdCodes& codes) const
{
    int best = -1, bestLength = 0;
    for (size_t i = 0; i < m_geometries.size(); ++i) {
        int length = m_geometries[i]->MatchIdCodes(codes);
        // The strict comparison keeps the earliest of equal matches: lengths 2, 3, 3 select index
        // 1. Starting from 0 makes a match of length 0 count as none.
        if (length > bestLength) {
            bestLength = length;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int CVehicleGeometryManager::LevelForDistance(double feet)
{
    if (feet < 250) return 0;
    if (feet < 1000) return 1;
    if (feet < 4000) return 2;
    return 3;
}

void CVehicleGeometryManager::FillDrawState(craft& c, int visibility[64])
{
    double* t = c.draw_arrays.translucency;
    // Thrust up to 128 gives 0, and above that the value rises linearly: 192 gives 64 / 128 = 0.5.
    const double exhaust = c.thrust > 128 ? (c.thrust - 128) / 128.0 : 0.0;
    t[7] = t[8] = t[9] = exhaust;
    t[4] = t[5] = t[6] = 1.0;
    t[0] = 0.2;
    for (int i = 0; i < 32; ++i) {
        visibility[i] = (c.system_bits >> i) & 1u;
        // The second word fills the upper half, so bit 5 of system_bits2 becomes visibility[37].
        visibility[i + 32] = (c.system_bits2 >> i) & 1u;
    }
}

void CVehicleGeometryManager::DrawPlaced(craft& c, int32_t dx, int32_t dy, int32_t dz, int level)
{
    zephro_model_matrix(c.axes, dx, dy, dz);
    CCraftUtility* g = GetGeometry(c.craft_type);
    if (!g && !m_geometries.empty()) g = m_geometries.front().get();  // DrawCraft substitutes it too
    if (g) {
        const float* tips = g->GetTipFlags();
        // Shadow, ribbons and path each need both the craft's wish and the geometry's support.
        // DrawCraft reads show_shadow, so these are set before it is called.
        c.show_shadow = c.want_shadow && g->GetShadow() != 0;
        c.show_starboard_ribbon = c.want_ribbons && tips[0] != 0;
        c.show_port_ribbon = c.want_ribbons && tips[1] != 0;
        c.show_path = c.want_path && tips[2] != 0;
        g->SetLevel(level, 0);
        c.port_ribbon_color = g->PortColor();
        c.starboard_ribbon_color = g->StarboardColor();
        c.path_color = g->PathColor();
        g->SetColorOffset(c.colors[0], 0);
        g->SetScale(c.scale);
    }
    int visibility[64];
    FillDrawState(c, visibility);
    CDrawStateGL state(c.draw_arrays.hinge_angle, c.draw_arrays.translucency, c.draw_arrays.color_offset, visibility);
    DrawCraft(c.craft_type, state, c);
}

void CVehicleGeometryManager::DrawOwnCraft()
{
    craft* v = G.view_craft;
    if (!v || (v->status & kStatusExploding)) return;
    double x = 0, y = 0, z = 0;
    // Seen from inside, the craft sits at offset zero and uses level 4, one beyond the range of
    // LevelForDistance.
    int level = 4;
    if (G.eye.external) {
        // X differences are scaled by the viewed craft's coslat to turn them into east-west
        // distance in the same units as y and z.
        const double east = Diff(v->Ipos_X, G.eye.x) * static_cast<double>(v->coslat);
        y = Diff(v->Ipos_Y, G.eye.y);
        z = Diff(v->Ipos_Z, G.eye.z);
        x = std::trunc(east);
        // Uses the distance before truncation and before the centre offset is removed, so the
        // offset does not influence the level.
        level = LevelForDistance(std::sqrt(east * east + y * y + z * z) * kFeetPerUnit);
        SubtractCentre(*v, x, y, z);
    }
    DrawPlaced(*v, platform::WrapToInt32(x), platform::WrapToInt32(y), platform::WrapToInt32(z), level);
}

void CVehicleGeometryManager::DrawOtherCraft()
{
    craft* v = G.view_craft;
    if (!v) return;
    const bool outside = G.eye.external != 0;
    // Visibility and level of detail are measured from the eye when outside, otherwise from the
    // viewed craft.
    const int32_t fromX = outside ? G.eye.x : v->Ipos_X;
    const int32_t fromY = outside ? G.eye.y : v->Ipos_Y;
    const int32_t fromZ = outside ? G.eye.z : v->Ipos_Z;
    const double limit = G.visibility * kUnitsPerMile;
    for (craft* c = G.craft_list; c; c = c->next) {
        // Leaves out the viewed craft, exploding craft, and any craft that is neither local nor
        // received from a station.
        if (c == v || (c->status & kStatusExploding) || !(c->status & (kStatusLocal | kStatusFromStation))) continue;
        const double ex = Diff(c->Ipos_X, fromX) * static_cast<double>(v->coslat);
        const double ey = Diff(c->Ipos_Y, fromY);
        const double ez = Diff(c->Ipos_Z, fromZ);
        const double distance = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (distance > limit) continue;
        // The placement is the sum of two legs, craft to viewed craft and viewed craft to eye,
        // each truncated separately. Legs of 10.6 and 5.7 give 10 + 5 = 15, not 16. The second leg
        // equals the one in DrawOwnCraft, so both craft keep the same relative position; merging
        // the legs could shift them by a unit.
        double x = std::trunc(Diff(c->Ipos_X, v->Ipos_X) * static_cast<double>(v->coslat));
        double y = Diff(c->Ipos_Y, v->Ipos_Y);
        double z = Diff(c->Ipos_Z, v->Ipos_Z);
        if (outside) {
            x += std::trunc(Diff(v->Ipos_X, G.eye.x) * static_cast<double>(v->coslat));
            y += Diff(v->Ipos_Y, G.eye.y);
            z += Diff(v->Ipos_Z, G.eye.z);
        }
        SubtractCentre(*c, x, y, z);
        DrawPlaced(*c, platform::WrapToInt32(x), platform::WrapToInt32(y), platform::WrapToInt32(z),
                   LevelForDistance(distance * kFeetPerUnit));
    }
}

void CVehicleGeometryManager::DrawCraft(int craftType, const CDrawStateGL& state, craft& c)
{
    CCraftUtility* g = GetGeometry(craftType);
    if (!g) {
        // Said once, not as a box every frame.
        if (m_geometries.empty()) {
            if (!m_reportedNone) Report(2, 3, 0, "No vehicle geometries were loaded.", "");
            m_reportedNone = true;
            return;
        }
        // insert reports true only the first time a type is added, so each missing type is
        // announced once. The message counts from 1, and the 64-bit sum keeps the largest int from
        // overflowing.
        if (m_reportedTypes.insert(craftType).second)
            Report(2, 3, 0, "Vehicle #" + std::to_string(static_cast<int64_t>(craftType) + 1) +
                                " does not exist, substituting Vehicle # 1", "");
        g = m_geometries.front().get();
    }
    craft* v = G.view_craft;
    if (c.show_shadow && v) {
        int64_t sx = static_cast<int64_t>(std::trunc(Diff(c.Ipos_X, v->Ipos_X) * static_cast<double>(v->coslat)));
        int64_t sy = Diff(c.Ipos_Y, v->Ipos_Y);
        // The shadow is placed at the ground height under the craft, not at the craft's own
        // height.
        int64_t sz = Diff(c.ground_height, v->Ipos_Z);
        const int64_t height = Diff(c.Ipos_Z, c.ground_height);
        const int slope1 = static_cast<int8_t>(c.state_pair[0]);
        const int slope2 = static_cast<int8_t>(c.state_pair[1]);
        const int64_t facing = (static_cast<int64_t>(view_direction[0]) * slope1 + static_cast<int64_t>(view_direction[2]) * slope2) / 128;
        auto within = [](int64_t d) { return d >= -65535 && d <= 65535; };
        // The shadow is drawn only near the viewed craft, at most 65535 units above ground, and
        // when the ground slope faces the view enough. On level ground both slopes are 0, so the
        // last test passes while view_direction[1] is at least -6144.
        if (within(sx) && within(sy) && within(sz) && height <= 65535 && facing >= -static_cast<int64_t>(view_direction[1]) - 6144) {
            // The eye's leg is added after the range tests, so their limits are measured from the
            // viewed craft even in an outside view.
            if (G.eye.external) {
                sx += static_cast<int64_t>(std::trunc(Diff(v->Ipos_X, G.eye.x) * static_cast<double>(v->coslat)));
                sy += Diff(v->Ipos_Y, G.eye.y);
                sz += Diff(v->Ipos_Z, G.eye.z);
            }
            zephro_shadow_matrix(&c, static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(sz));
            zephro_gl_identity();
            // GL_ALWAYS passes at any depth, so nothing already drawn hides the shadow. GL_LESS
            // and colour mode 0 have to be back before the model is drawn with the same geometry.
            glDepthFunc(GL_ALWAYS);
            glMultMatrixf(G.shadow_matrix);
            g->SetColorOffset(c.colors[0], 1);
            g->m_smooth = 0;
            g->Draw(state, m_textures);
            g->SetColorOffset(c.colors[0], 0);
            glDepthFunc(GL_LESS);
            zephro_gl_texture_on();
        }
    }
    zephro_gl_lighting_on();
    glMultMatrixf(G.model_matrix);
    if (c.caption) {
        // The name may fill its whole array without a terminating zero, so its length is bounded
        // by the array size. Local craft keep the caption text they have.
        if (!(c.status & kStatusLocal)) c.caption->Text() = std::string(c.td.name, strnlen(c.td.name, sizeof c.td.name));
        glMatrixMode(GL_MODELVIEW);
        // The saved matrix keeps the caption's rotation away from the overlays and the model drawn
        // next.
        glPushMatrix();
        glRotatef(static_cast<float>(c.ang[1] * kAngleToDegrees), 0, -1, 0);
        c.caption->Draw(&c.play_time, static_cast<float>((G.eye.rot_x + static_cast<double>(c.ang[0])) * kAngleToDegrees),
                        static_cast<float>((G.eye.rot_z - static_cast<double>(c.ang[2])) * kAngleToDegrees));
        glPopMatrix();
    }
    // An empty function is allowed and simply draws no overlays.
    if (craftOverlays) craftOverlays(c);
    g->m_smooth = G.vehicle_smoothing;
    g->Draw(state, m_textures);
    zephro_gl_lighting_off();
}

// Draws under whatever matrix the caller has set. Any index out of range selects the last
// geometry, whereas DrawCraft substitutes the first: with five geometries, both -1 and 9 draw
// index 4.
void CVehicleGeometryManager::DrawGeometry(int index, const CDrawStateGL& state)
{
    if (m_geometries.empty()) return;
    if (index < 0 || index >= GeometryCount()) index = GeometryCount() - 1;
    CCraftUtility& g = *m_geometries[static_cast<size_t>(index)];
    g.m_smooth = G.vehicle_smoothing;
    g.SetColorOffset(0xFF000000u, 0);
    const double one[3] = {1, 1, 1};
    // Replaces the scale that the last craft drawn with this shared geometry may have left behind.
    g.SetScale(one);
    g.Draw(state, m_textures);
}
