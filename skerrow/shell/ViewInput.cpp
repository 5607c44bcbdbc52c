/*
 * Turns keys and mouse events into camera moves, control settings in G and menu commands run
 * through the host. Typed characters and pointer moves share one queue, which ApplyPending works
 * through from the front until an entry needs the world lock and cannot get it; that entry stays
 * and is tried again. OnChar offers a character to the table of the camera in view before it tries
 * the cockpit keys. Button, Shift and function-key states are kept between events and decide how
 * later ones are read.
 */
#include "shell/ViewInput.h"

#include <algorithm>

#include "scene/Cameras.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/PilotControls.h"

namespace {

struct TransportKey {
    // Is -1 for an entry that only the keypad digit reaches, as with pause on keypad 5.
    int vk;
    int keypad;  // keypad digit, -1 for none
    int command;
};

const TransportKey kTransport[] = {
    {kVkHome, 7, ID_PB_BEGIN}, {kVkEnd, 1, ID_PB_END},       {kVkPageUp, 9, ID_PB_FORWARD},
    {kVkLeft, 4, ID_PB_SLOWER}, {kVkRight, 6, ID_PB_FASTER}, {kVkUp, 8, ID_PB_SLOWMO_UP},
    {kVkDown, 2, ID_PB_SLOWMO_DOWN},  {-1, 5, ID_PB_PAUSE},
};

float Clamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// Zooming out stops at 0, so 5 steps become 0 and not -5; zooming in has no upper limit here.
void HelmZoomOut() { G.zoom_steps = std::max(0, G.zoom_steps - 10); }
void HelmZoomIn() { G.zoom_steps += 10; }

// What a key does to the camera in view: a move of its own, or a command.
struct CameraKeyAction {
    // Each character of the string triggers the same action, so "[{" answers to either one.
    const char* keys;
    // May be null only when command is set, because CameraKey looks at command first and otherwise
    // calls this.
    void (*move)();
    int command;
    bool refresh;   // the camera dialog shows the new setting
};

const CameraKeyAction kOrbitKeys[] = {
    {"[{", zephro_orbit_nearer, 0, true}, {"]}", zephro_orbit_farther, 0, true},
    {",<", zephro_orbit_left, 0, true},   {".>", zephro_orbit_right, 0, true},
    {"+=", zephro_orbit_up, 0, true},     {"-_", zephro_orbit_down, 0, true},
    {"c", nullptr, ID_ORBITVIEW_FIXED, false}, {"C", nullptr, ID_ORBITVIEW_VARYING, false},
};
const CameraKeyAction kTowerKeys[] = {
    {"[{", zephro_tower_nearer, 0, true}, {"]}", zephro_tower_farther, 0, true},
    {",<", zephro_tower_left, 0, true},   {".>", zephro_tower_right, 0, true},
    {"+=", zephro_tower_up, 0, true},     {"-_", zephro_tower_down, 0, true},
    {"T", zephro_tower_to_craft, 0, false}, {"t", nullptr, ID_PYLONVIEW, false},
    {"Z", zephro_tower_zoom_out, 0, false}, {"z", zephro_tower_zoom_in, 0, false},
};
const CameraKeyAction kChaseKeys[] = {
    {"[{", zephro_chase_nearer, 0, true},
    {"]}", zephro_chase_farther, 0, true},
    {"w", nullptr, ID_TRAILVIEW, false},
};
const CameraKeyAction kHelmKeys[] = {{"Z", HelmZoomOut, 0, false}, {"z", HelmZoomIn, 0, false}};

template <size_t N>
const CameraKeyAction* FindIn(const CameraKeyAction (&table)[N], int ch)
{
    // The inner scan ends at the terminating zero, so a ch of 0 matches nothing. Upper and lower
    // case are different keys.
    for (const CameraKeyAction& action : table)
        for (const char* key = action.keys; *key; ++key)
            if (*key == ch) return &action;
    return nullptr;
}

// The key's action for the camera in view; null when the key is no camera key there.
const CameraKeyAction* FindCameraKey(int ch)
{
    // An internal view takes the helm keys whatever camera_type holds, so this test must come
    // before the switch.
    if (!G.eye.external) return FindIn(kHelmKeys, ch);
    switch (G.camera_type) {
    case 2:
    case 3: return FindIn(kOrbitKeys, ch);
    case 4: return FindIn(kTowerKeys, ch);
    case 1: return FindIn(kChaseKeys, ch);
    default: return nullptr;
    }
}

}  // namespace

void ViewInputHost::StationNext()
{
    if (G.own_craft) PilotControlsHooks().station_next(G.own_craft);
}

void ViewInputHost::StationClear()
{
    if (G.own_craft) PilotControlsHooks().station_clear(G.own_craft);
}

void ViewInputHost::GearToggle()
{
    if (G.own_craft) PilotControlsHooks().gear_toggle(G.own_craft);
}

void ViewInputHost::Launch() { zephro_dbm_launch(); }

// Home and keypad 7 (0x60 + 7 = 0x67) both give ID_PB_BEGIN. The checks for negative entries keep
// a vk of -1 from matching the pause entry.
int TransportCommandForKey(int vk)
{
    for (const TransportKey& key : kTransport)
        if ((key.vk >= 0 && key.vk == vk) || (key.keypad >= 0 && vk == kVkNumpad0 + key.keypad)) return key.command;
    return 0;
}

void CViewInput::OnKeyDown(int vk)
{
    // Shift and the function keys are only recorded; they return before the transport lookup and
    // the status update.
    if (vk == kVkShift) {
        m_bShiftKey = 1;
        return;
    }
    if (vk >= kVkF1 && vk <= kVkF12) {
        m_bFunctionKey[vk - kVkF1] = 1;
        return;
    }
    if (G.run_state == 7 && (G.mode == 4 || G.mode == 5)) {
        const int command = TransportCommandForKey(vk);
        if (command) m_host.Command(command);
    }
    m_host.UpdateModeStatus();
}

void CViewInput::OnKeyUp(int vk)
{
    if (vk == kVkShift) m_bShiftKey = 0;
    if (vk >= kVkF1 && vk <= kVkF12) m_bFunctionKey[vk - kVkF1] = 0;
}

int CViewInput::CraftNumberPrefix() const
{
    // The lowest held key wins: with F3 and F5 both down, index 2 is found first and the prefix is
    // 20. Index 0, which is F1, is skipped.
    for (int i = 1; i <= 11; ++i)
        if (m_bFunctionKey[i]) return 10 * i;
    return 0;
}

template <class Move>
bool CViewInput::UnderWorldLock(Move move)
{
    if (!m_host.TryWorldLock()) return false;
    move();
    m_host.UnlockWorld();
    return true;
}

CViewInput::KeyResult CViewInput::CameraKey(int ch)
{
    const CameraKeyAction* action = FindCameraKey(ch);
    if (!action) return KeyResult::NotACameraKey;
    // Commands go out without the lock held, because the camera commands try to take it
    // themselves.
    if (action->command) {
        m_host.Command(action->command);
        return KeyResult::Done;
    }
    if (!UnderWorldLock(action->move)) return KeyResult::WorldBusy;
    if (action->refresh) m_host.RefreshCameraDialog();
    return KeyResult::Done;
}

bool CViewInput::TypeChar(int ch, int repeat)
{
    m_pending.push_back({false, ch, repeat, 0, 0, 0});
    return ApplyPending();
}

bool CViewInput::OnMouseMove(int x, int y)
{
    m_pending.push_back({true, x, y, m_bLeftButton, m_bRightButton, m_bShiftKey});
    return ApplyPending();
}

bool CViewInput::ApplyPending()
{
    for (; !m_pending.empty(); m_pending.pop_front()) {
        const PendingInput& p = m_pending.front();
        // A move that waited past the end of the run is for no run: as a key then, it does nothing.
        if (p.move && G.run_state != 7) continue;
        // The entry is popped only by the loop step, so returning here keeps it at the front for
        // the next attempt.
        if (!(p.move ? MouseControl(p.a, p.b, p.left, p.right, p.shift) : OnChar(p.a, p.b))) return false;
    }
    return true;
}

bool CViewInput::OnChar(int ch, int repeat)
{
    // Answers true so that the queue drops the character instead of keeping it for a later run.
    if (G.run_state != 7) return true;
    // A repeat count above 1 is treated as already done, which skips the cockpit keys as well as
    // the camera keys and leaves just the status update.
    const KeyResult camera = repeat <= 1 ? CameraKey(ch) : KeyResult::Done;
    if (camera == KeyResult::WorldBusy) return false;
    if (camera == KeyResult::NotACameraKey) {
        const int prefix = CraftNumberPrefix();
        const bool ownCraftKey = ch == '\r' || ch == 'S' || ch == 's' || ch == 'g' || (ch >= '0' && ch <= '9');
        if (ownCraftKey) {
            // Giving up here comes before any change, so the retried character takes effect once.
            if (!m_host.TryWorldLock()) return false;
            std::string note;
            if (ch >= '0' && ch <= '9') {
                // With F3 held, the key 4 selects 20 + 4 = 24.
                const int number = prefix + (ch - '0');
                zephro_view_select(0, number);
                // Outside observer mode the key names an entity number; the view stays where it
                // was when no craft carries it.
                if (G.mode != 1 && G.view_craft && G.view_craft->entity_number != number)
                    note = "No craft #" + std::to_string(number) + ": the view stays on craft #" +
                           std::to_string(G.view_craft->entity_number);
            } else if (G.own_craft) {
                if (ch == '\r') {
                    if (G.mode == 0 || G.mode == 2) {
                        G.trigger = 1;
                        m_host.Launch();
                    }
                } else if (ch == 'S') {
                    m_host.StationClear();
                } else if (ch == 's') {
                    m_host.StationNext();
                } else {
                    m_host.GearToggle();
                }
            }
            m_host.UnlockWorld();
            // Shown after the unlock, so the world is not held while the host displays the note.
            if (!note.empty()) m_host.ShowMessage(note);
        } else {
            // With throttle source 2 the four throttle keys do nothing. Otherwise the capitals
            // jump to full or zero and the small letters move by 0.05 within 0 to 1.
            const bool keyboardThrottle = G.throttle_source != 2;
            switch (ch) {
            case ' ': m_host.Command(ID_HELMVIEW); break;
            case '#': m_host.Command(ID_CHARTS); break;
            case 'A': if (keyboardThrottle) G.throttle = 1.0f; break;
            case 'a': if (keyboardThrottle) G.throttle = Clamp(G.throttle + 0.05f, 0.0f, 1.0f); break;
            case 'D': if (keyboardThrottle) G.throttle = 0.0f; break;
            case 'd': if (keyboardThrottle) G.throttle = Clamp(G.throttle - 0.05f, 0.0f, 1.0f); break;
            // Small letters add and capitals take away, for brake and flap alike: five brake steps
            // of 0.2 or four flap steps of 0.25 cover the range.
            case 'B': G.brake = std::max(0.0f, G.brake - 0.2f); break;
            case 'b': G.brake = std::min(1.0f, G.brake + 0.2f); break;
            case 'F': G.flap = std::max(0.0f, G.flap - 0.25f); break;
            case 'f': G.flap = std::min(1.0f, G.flap + 0.25f); break;
            // Camera letters arrive here when the table of the camera in view does not list them,
            // such as c pressed in the chase view.
            case 'C': m_host.Command(ID_ORBITVIEW_VARYING); break;
            case 'c': m_host.Command(ID_ORBITVIEW_FIXED); break;
            case 'I': m_host.Command(ID_GENERATE_FLIGHT_PATH); break;
            case 'i': m_host.Command(ID_SHOW_FLIGHT_PATH); break;
            case 'M': m_host.Command(ID_GENERATE_RIBBONS); break;
            case 'm': m_host.Command(ID_SHOW_RIBBONS); break;
            case '^': if (G.mode == 0 || G.mode == 2) m_host.Command(ID_RECORD); break;
            case 'e': m_host.Command(ID_EARTH_AXES); break;
            case 'h': m_host.Command(ID_HUD); break;
            case 'n': m_host.Command(ID_BODY_AXES); break;
            case 'x': m_host.Command(ID_STABILITY_AXES); break;
            case 'y': m_host.Command(ID_VELOCITY_VECTOR); break;
            case 't': m_host.Command(ID_PYLONVIEW); break;
            case 'w': m_host.Command(ID_TRAILVIEW); break;
            default: break;
            }
        }
    }
    m_host.UpdateModeStatus();
    return true;
}

void CViewInput::OnButton(bool left, bool down)
{
    // Only presses depend on the run state; a release is always recorded, so a button held as the
    // run ends does not stay down.
    if (down && G.run_state != 7) return;
    (left ? m_bLeftButton : m_bRightButton) = down ? 1 : 0;
}

bool CViewInput::MouseControl(int x, int y, int left, int right, int shift)
{
    const int W = G.view_width;
    const int H = G.view_height;
    // A view with no area (minimised, not laid out yet) maps nothing.
    if (W <= 0 || H <= 0) return true;
    const bool both = left && right;
    const bool orbitDrag = both && G.eye.external && (G.camera_type == 2 || G.camera_type == 3);
    const bool towerDrag = both && G.eye.external && G.camera_type == 4;
    // The drags that need the lock run before any member is written, so a refused move can be
    // repeated whole.
    if (orbitDrag && !UnderWorldLock([&] { OrbitDrag(x, y); })) return false;
    if (towerDrag && !UnderWorldLock([&] { zephro_view_drag(static_cast<int>((x - W / 2) * 6.28318530718 / W), 0); }))
        return false;

    m_nThrottleDrag = left;
    m_nRudderDrag = right;
    m_bBothButtons = both;
    // The second button ends a throttle or rudder drag, leaving the camera drag alone.
    if (m_bBothButtons) m_nThrottleDrag = m_nRudderDrag = 0;

    if (left != right) {
        if (left && G.throttle_source == 1) {
            // The top of the view is full throttle: at height 400, y = 100 gives 300 / 400 = 0.75.
            G.throttle = Clamp(static_cast<float>(H - y) / H, 0.0f, 1.0f);
            m_nThrottleDrag = y;
        } else if (right && G.rudder_source == 0) {
            // The middle is neutral and the right half negative: at width 800, x = 600 gives -200
            // * 2 / 800 = -0.5.
            G.stick_yaw = Clamp(static_cast<float>(W / 2 - x) * 2.0f / W, -1.0f, 1.0f);
            m_nRudderDrag = x;
        } else {
            if (!shift) {
                // The cursor is placed on a 700 by 450 grid whatever the view size: at width 800,
                // x = 400 becomes 350.
                G.hud_cursor_x = static_cast<int>(700.0 * x / W);
                G.hud_cursor_y = static_cast<int>(450.0 * y / H);
            } else {
                G.hud_cursor_x = W / 2 + 1;
                G.hud_cursor_y = H / 2 - 4;
            }
            m_host.RefreshCameraDialog();
        }
    } else if (orbitDrag || towerDrag) {
        m_host.RefreshCameraDialog();
    } else if (!m_bBothButtons && G.input_device != 2) {
        // Reached with no button held; the position is stored in view pixels.
        G.mouse_x = x;
        G.mouse_y = y;
        G.mouse_unmoved = 0;
    }
    // Written last, because OrbitDrag reads the value of the previous move to recognise the start
    // of a drag.
    m_bCameraDrag = m_bBothButtons;
    return true;
}

void CViewInput::OrbitDrag(int x, int y)
{
    const int W = G.view_width;
    const int H = G.view_height;
    // The first move records the pointer and the angles. Later moves are measured from this start
    // and not from the last move, so errors do not add up.
    if (!m_bCameraDrag) {
        m_dDragX = x;
        m_dDragY = y;
        m_dDragAzimuthSet = G.orbit_azimuth_set;
        m_dDragAzimuth = G.orbit_azimuth;
        m_dDragElevation = G.orbit_elevation;
    }
    // Camera type 2 moves the set azimuth and copies it to the current one; the other type changes
    // the current one alone. At width 900, 100 pixels to the right add 1.0.
    if (G.camera_type == 2) {
        G.orbit_azimuth_set = m_dDragAzimuthSet + 9.0 * (x - m_dDragX) / W;
        G.orbit_azimuth = G.orbit_azimuth_set;
    } else {
        G.orbit_azimuth = m_dDragAzimuth + 9.0 * (x - m_dDragX) / W;
    }
    // The elevation is held at a quarter turn at most, in radians.
    G.orbit_elevation = std::min(1.5707963268, m_dDragElevation + 9.0 * (y - m_dDragY) / H);
}

void CViewInput::ClearState()
{
    m_bShiftKey = 0;
    for (int& f : m_bFunctionKey) f = 0;
    m_bLeftButton = m_bRightButton = 0;
    m_nThrottleDrag = m_nRudderDrag = 0;
    m_bBothButtons = m_bCameraDrag = 0;
    // Waiting input goes too, so nothing entered before the clearing is applied after it.
    m_pending.clear();
}
