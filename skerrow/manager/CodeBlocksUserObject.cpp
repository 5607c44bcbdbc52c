// The interface-object plug-in block. It lives with the manager because it reaches into the
// world (its craft record) and the scene (the view set-up and lighting of its drawing).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/CBUserObject.h"
#include "manager/CodeBlocks.h"
#include "platform/WorldUnits.h"
#include "scene/Cameras.h"
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trigonometry.h"

namespace {

// A full circle is 360 * 9830400 = 3538944000 units, which fits in 32 bits but not in a signed
// int32. Latitude needs at most 180 * 9830400 = 1769472000, which does fit.
constexpr double kUnitsPerDegree = 9830400.0;
constexpr double kFeetPerWorldUnit = 0.037153706;
// 65536 units make a full turn (360 * 182.0444444), so 90 degrees is about 16384.
constexpr double kAnglePerDegree = 182.0444444;

void NoCraft(craft*) {}
void ClearStation(craft* rec) { rec->station = -1; }
void NoCamera(craft*, camera_rec*, hud_data_rec*) {}

// Gives the six calls set here a harmless target, so this block calls them without testing for
// null. Five do nothing; station_clear still marks the station as -1.
UserObjectWorldCalls DefaultWorldCalls()
{
    UserObjectWorldCalls calls{};
    calls.terrain_height = NoCraft;
    calls.station_clear = ClearStation;
    calls.craft_systems_frame = NoCraft;
    calls.chase_update = NoCamera;
    calls.orbit_update = NoCamera;
    calls.tower_update = NoCamera;
    return calls;
}

// One table shared by all blocks of this class: a call replaced through WorldCalls() changes for
// each of them until ResetWorldCalls().
UserObjectWorldCalls g_worldCalls = DefaultWorldCalls();

// Element i of an interface array, or 0 when the library made the array shorter than agreed.
template <typename T>
T At(const std::vector<T>& values, size_t i)
{
    return i < values.size() ? values[i] : T{};
}

// Compares addresses only and never reads through rec, so it can be asked about a pointer whose
// record may have been given up.
bool OnActiveList(const craft* rec)
{
    for (const craft* c = G.craft_list; c; c = c->next)
        if (c == rec) return true;
    return false;
}

// An index outside the table becomes 0. With an empty table 0 is no valid row either, which is why
// CraftTypeRecord tests the range again and may return null.
int CraftTypeOrZero(int index) { return index >= 0 && index < G.n_craft_types ? index : 0; }

craft_type_rec* CraftTypeRecord(int index)
{
    return G.craft_types && index >= 0 && index < G.n_craft_types ? G.craft_types[index] : nullptr;
}

}  // namespace

UserObjectWorldCalls& CBUserObject::WorldCalls() { return g_worldCalls; }
void CBUserObject::ResetWorldCalls() { g_worldCalls = DefaultWorldCalls(); }

CBUserObject::CBUserObject(CCodeBlocks* owner, CSimClock* clock) : CBUserC(owner, clock)
{
    m_supportedModes = {7};
}

CBUserObject::~CBUserObject() = default;

// Zero is the library's failure result. The text it wrote is then reported, and the result is
// passed through unchanged so callers can test it in the same expression. Text that comes with a
// nonzero result is dropped.
int CBUserObject::Checked(int result, const std::ostringstream& errors) const
{
    if (result == 0) Report(2, 3, 0, errors.str(), "");
    return result;
}

int CBUserObject::ReadConfiguration(const std::string& section, const std::string& file, int flag)
{
    if (!m_pUserStruct) return CBUserC::ReadConfiguration(section, file, flag);
    return m_pUserStruct->ReadConfiguration(section, file, flag);
}

void CBUserObject::WriteConfiguration(const std::string& section, const std::string& file)
{
    if (m_pUserStruct) m_pUserStruct->WriteConfiguration(section, file);
}

// Returns 0 whatever the library answers; a failure shows only in the report made by Checked.
int CBUserObject::Configure(void* parentWindow)
{
    if (!m_pUserStruct) return 0;
    std::ostringstream errors;
    Checked(m_pUserStruct->Configure(parentWindow, errors), errors);
    return 0;
}

int CBUserObject::Initialize()
{
    // The craft of an earlier run went back to the entity database at its stop.
    m_createdCraft.clear();
    if (!PrepareAndInitialize()) return 0;
    CUserBlockInterface* user = m_pUserStruct;
    if (!user) return 1;
    std::ostringstream errors;
    const CPluginCall call;
    if (!Checked(user->Initialize(m_dTime, m_pInputs, GetInputCount(), m_pOutputs, GetOutputCount(), errors), errors))
        return 0;
    // Copies the library's starting pose into the members first, because AttachEntity places the
    // new craft from them through PlaceCraft. The qualified name keeps the call from going to an
    // override.
    CBUserObject::FrameUpdate();
    if (user->entityIndex >= 0) AttachEntity(user->entityIndex);
    if (m_pOwner) {
        m_pOwner->SetViewportWidthFraction(user->viewportWidthFraction);
        m_pOwner->SetViewportHeightFraction(user->viewportHeightFraction);
        m_pOwner->SetViewport();
    }
    return 1;
}

int CBUserObject::Compute()
{
    CBUserC::Compute();
    if (!m_pUserStruct) return 1;
    std::ostringstream errors;
    const CPluginCall call;
    return Checked(m_pUserStruct->Step(m_dTime, m_pInputs, GetInputCount(), m_pOutputs, GetOutputCount(), errors),
                   errors)
               ? 1
               : 0;
}

// Takes a copy of the library's pose and of the eye, the eye converted to feet, for FrameDraw and
// PlaceCraft to work from. Entries absent from a short position or attitude array become 0.
int CBUserObject::FrameUpdate()
{
    const CUserBlockInterface* user = m_pUserStruct;
    if (!user) return 1;
    for (size_t i = 0; i < 3; ++i) {
        m_position[i] = At(user->position, i);
        m_attitude[i] = At(user->attitude, i);
    }
    m_dLongitude = user->longitude;
    m_dLatitude = user->latitude;
    m_eyePosition[0] = G.eye.x * kFeetPerWorldUnit;
    m_eyePosition[1] = G.eye.y * kFeetPerWorldUnit;
    m_eyePosition[2] = G.eye.z * kFeetPerWorldUnit;
    return 1;
}

// Turns longitude, latitude and a local offset in feet (north, east, down) into world units.
// Latitude goes first, since the east offset needs the scale computed from it.
void CBUserObject::PlaceCraft(craft* rec) const
{
    const double east = (m_dLongitude + 180.0) * kUnitsPerDegree;
    const double north = (m_dLatitude + 90.0) * kUnitsPerDegree;
    rec->Ipos_Y = platform::WrapToInt32(north + m_position[0] * kUnitsPerFoot);
    // The factor 1.130280671e-9 is 1 / (90 * 9830400), so the scale falls in a straight line from
    // the equator: 1 at latitude 0, 0.5 at 45 degrees, 0 at the poles.
    rec->coslat = static_cast<float>(1.0 - std::fabs(rec->Ipos_Y * 1.130280671e-9 - 1.0));
    // Latitude -90 without a north offset gives Ipos_Y 0 and coslat exactly 0. The inverse is then
    // set to 0, which drops the east offset instead of dividing by zero.
    rec->coslat_inv = rec->coslat != 0.0f ? 1.0f / rec->coslat : 0.0f;
    // At latitude 60 coslat is about 1/3, so 100 feet east become 300 feet worth of X units.
    // Longitudes beyond about 38.45 degrees exceed the int32 maximum, where a plain cast from
    // double would be undefined.
    rec->Ipos_X = platform::WrapToInt32(east + m_position[1] * kUnitsPerFoot * rec->coslat_inv);
    rec->Ipos_Z = platform::WrapToInt32(-m_position[2] * kUnitsPerFoot);
    // The first two attitude entries swap places and the third changes sign, matching the axes and
    // signs of the glRotated calls in FrameDraw. The matrix is built last because it depends on
    // all three angles.
    rec->ang[0] = platform::WrapToInt32(m_attitude[1] * kAnglePerDegree);
    rec->ang[1] = platform::WrapToInt32(m_attitude[0] * kAnglePerDegree);
    rec->ang[2] = platform::WrapToInt32(-m_attitude[2] * kAnglePerDegree);
    zephro_rotation_matrix(rec->ang[0], rec->ang[1], rec->ang[2], rec->axes);
}

// The list is searched before entity_number is read, so a stale pointer is dropped without being
// followed. A null return makes FrameDraw attach a new craft.
craft* CBUserObject::GetCraft()
{
    // Records are handed out again after a run stop: ours only while it is listed with its number.
    if (m_pCraft && (!OnActiveList(m_pCraft) || m_pCraft->entity_number != m_nCraftEntity)) m_pCraft = nullptr;
    return m_pCraft;
}

// Takes a record from the entity database, makes it the program's own craft and fills it in. The
// lock is recursive because FrameDraw already holds it when it calls here. If no record is
// available, m_pCraft stays as it was.
void CBUserObject::AttachEntity(int craftType)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    craft* rec = zephro_dbm_add(1);
    if (!rec) return;  // reported by the entity database
    m_createdCraft.push_back(rec);
    G.own_craft = rec;
    g_worldCalls.station_clear(rec);
    m_pCraft = rec;
    m_nCraftEntity = rec->entity_number;

    rec->craft_type = CraftTypeOrZero(craftType);
    rec->geom = CraftTypeRecord(rec->craft_type);
    // Starting bits only: FrameDraw rebuilds both words from categoryFlags whenever it updates the
    // craft.
    rec->system_bits = 0x7FFFFFFFu;
    rec->system_bits2 = 0xFFFFFFFFu;
    rec->status = static_cast<int16_t>(rec->status | 0x1000);
    EntityDatabaseHooks().thrust_init(rec);
    rec->damage = 0;
    rec->release = 0;
    rec->gear_command = 0;
    rec->gear_step = 0;
    rec->fuel_weight = 1.0f;
    if (rec->geom) {
        rec->store_weight = rec->geom->wh;
        for (int i = 0; i < 3; ++i)
            rec->center_offset[i] =
                static_cast<int16_t>(platform::WrapToInt32(std::round(rec->geom->centre[i] * kUnitsPerFoot)));
        rec->radius = EntityDatabaseHooks().geometry_radius(rec->geom);
    }
    EntityDatabaseHooks().stations_init(rec, G.craft_types, &G.mode);
    rec->draw_arrays = draw_arrays_rec{};
    for (double& s : rec->scale) s = 1.0;
    for (uint32_t& c : rec->colors) c = 0xFF000000u;
    for (double& h : rec->hud_entries) h = 0.0;

    PlaceCraft(rec);
    // Has to follow PlaceCraft, which overwrites Ipos_Z. Adding in double and wrapping afterwards
    // avoids a signed integer overflow.
    rec->Ipos_Z = platform::WrapToInt32(static_cast<double>(rec->Ipos_Z) + rec->ground_height);
    for (int i = 0; i < 3; ++i) {
        rec->vel[i] = 0.0f;
        rec->ang_rate[i] = 0.0f;
    }

    // Preset so that a terrain_height call that finds nothing, or the default that does nothing,
    // leaves a defined value of -9999.
    rec->ground_height = -9999;
    g_worldCalls.terrain_height(rec);
    rec->ground_height = std::max(rec->ground_height, -9999);

    zephro_apply_display_options();
}

int CBUserObject::FrameDraw()
{
    CUserBlockInterface* user = m_pUserStruct;
    if (!user) return 1;

    if (user->drawInWorld) {
        zephro_gl_lighting_on();
        const double coslat = G.view_craft ? G.view_craft->coslat : 1.0;
        const double eastFeet = (m_dLongitude + 180.0) * kUnitsPerDegree * kFeetPerWorldUnit;
        const double northFeet = (m_dLatitude + 90.0) * kUnitsPerDegree * kFeetPerWorldUnit;
        // The X gap to the eye is scaled back to ground feet: at coslat 1/3, 300 feet of X are 100
        // feet on the ground. The block's own east offset is already in ground feet and is added
        // unscaled.
        const double x = (eastFeet - m_eyePosition[0]) * coslat + m_position[1];
        const double y = northFeet + m_position[0] - m_eyePosition[1];
        const double z = -m_position[2] - m_eyePosition[2];
        zephro_view_setup();
        glTranslated(x, y, z);
        // OpenGL applies the last rotation issued to the object first, so attitude[0] about Y acts
        // before attitude[1] about X and the turn about Z. Reordering these calls changes the
        // orientation.
        glRotated(-m_attitude[2], 0.0, 0.0, 1.0);
        glRotated(m_attitude[1], 1.0, 0.0, 0.0);
        glRotated(m_attitude[0], 0.0, 1.0, 0.0);
        std::ostringstream errors;
        const int drawn = user->Draw(m_dTime, m_pInputs, GetInputCount(), m_pOutputs, GetOutputCount(), errors);
        // Lighting goes off before the result is tested, so a failed Draw does not leave it on for
        // whatever is drawn next.
        zephro_gl_lighting_off();
        if (!Checked(drawn, errors)) return 0;
    }

    if (user->entityIndex >= 0) {
        // The window thread never waits for the tick: a frame that finds the world busy leaves
        // the craft where it was.
        std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
        if (lock.owns_lock()) {
            craft* rec = GetCraft();
            // AttachEntity already places the craft, so the update below starts with a later
            // frame.
            if (!rec) {
                AttachEntity(user->entityIndex);
            } else {
                g_worldCalls.terrain_height(rec);
                rec->dynamics.env.floor_pub = rec->ground_height;
                rec->prev_pos[0] = rec->Ipos_X;
                rec->prev_pos[1] = rec->Ipos_Y;
                PlaceCraft(rec);
                rec->prev_pos[2] = rec->Ipos_Z;
                rec->system_bits = 0;
                rec->system_bits2 = 0;
                // Flag 35, for example, sets bit 3 of system_bits2. Flags beyond the end of a
                // short array count as off.
                for (size_t i = 0; i < 64; ++i) {
                    if (!At(user->categoryFlags, i)) continue;
                    if (i < 32)
                        rec->system_bits |= 1u << i;
                    else
                        rec->system_bits2 |= 1u << (i - 32);
                }
                rec->craft_type = CraftTypeOrZero(user->entityIndex);
                // The attitude array serves twice: its first three entries orient the craft, and
                // the whole array, those three included, fills the hinge angles.
                for (size_t i = 0; i < 64; ++i) {
                    rec->draw_arrays.hinge_angle[i] = At(user->attitude, i);
                    rec->draw_arrays.translucency[i] = At(user->translucency, i);
                    rec->draw_arrays.color_offset[i] = At(user->colorOffsets, i);
                }
                // Reset before craft_systems_frame, so changes made to scales and colours in one
                // frame do not build up in the next.
                for (double& s : rec->scale) s = 1.0;
                for (uint32_t& c : rec->colors) c = 0xFF000000u;
                g_worldCalls.craft_systems_frame(rec);
                if (rec == G.view_craft && G.eye.external == 1) {
                    // The period is in seconds: 0.02 becomes 20 milliseconds. It is stored before
                    // the camera call, which receives hud_data. Camera types without a case of
                    // their own use the chase update.
                    G.hud_data.frame_msec = platform::WrapToInt32(m_dPeriod * 1000.0);
                    switch (G.camera_type) {
                    case 2:
                    case 3: g_worldCalls.orbit_update(G.view_craft, &G.eye, &G.hud_data); break;
                    case 4: g_worldCalls.tower_update(G.view_craft, &G.eye, &G.hud_data); break;
                    default: g_worldCalls.chase_update(G.view_craft, &G.eye, &G.hud_data); break;
                    }
                }
            }
            // Tests m_pCraft and not rec, because rec is still null when AttachEntity has just
            // supplied the craft.
            if (m_pCraft && m_pCraft == G.view_craft) {
                hud_data_rec& hud = G.hud_data;
                hud.speed = hud.mach = hud.alpha = hud.alpha_deg = hud.beta = hud.beta_deg = 0.0f;
                hud.altitude = 0;
                hud.load_factor = 0.0f;
                hud.pitch = hud.roll = hud.heading = 0;
            }
        }
    } else {
        std::ostringstream errors;
        if (!Checked(user->Draw(m_dTime, m_pInputs, GetInputCount(), m_pOutputs, GetOutputCount(), errors), errors))
            return 0;
    }

    // With an identity projection the overlay is not affected by the scene's perspective. The push
    // keeps that projection for the frame's later drawing.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    std::ostringstream errors;
    const int overlay = user->DrawOverlay(m_dTime, m_pInputs, GetInputCount(), m_pOutputs, GetOutputCount(), errors);
    // The library may have switched the matrix mode, so it is selected again; otherwise the pop
    // could hit another stack. Restoring comes before the error test, which keeps the stack
    // balanced when the overlay fails.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (!Checked(overlay, errors)) return 0;
    return 1;
}
