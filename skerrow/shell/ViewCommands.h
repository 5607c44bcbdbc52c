#pragma once
// What the view's run-time commands do to G and the legacy camera and trail code, without a
// widget. Commands that walk the craft list (camera selections and steps, trail restarts) need
// the world lock: they try it and answer false when the tick holds it, so the caller queues the
// command again; the window thread never waits for the lock.
#include <cstdint>

#include "shell/CommandRules.h"

// Camera selection by command id (ID_HELMVIEW .. ID_PYLONVIEW); false: lock busy, nothing done.
bool SelectCameraCommand(int id);
// Camera step by command id (ID_CAMERA_UP .. ID_CAMERA_FARTHER); false: lock busy.
bool CameraStepCommand(int id);

// The indicator flags. The trail toggles restart trails and so may answer false like above.
void ToggleHud();
void ToggleHudCrossHairs();
void ToggleOverlay(int id);   // ID_BODY_AXES, ID_STABILITY_AXES, ID_EARTH_AXES, ID_VELOCITY_VECTOR
bool TrailShowToggle(int id);      // ID_SHOW_FLIGHT_PATH or ID_SHOW_RIBBONS
bool TrailGenerateToggle(int id);  // ID_GENERATE_FLIGHT_PATH or ID_GENERATE_RIBBONS
void TogglePlaybackLoop();         // only in modes 4 and 5
void ToggleFeetToLongitude();

// Dialog toggle on the shown-dialog mask: when the dialog has a window it is destroyed and the
// bit cleared; otherwise it is created and the bit set, whatever creation answered.
template <class HasWindow, class Destroy, class Create>
void ToggleDialog(uint32_t& shownDialogs, int bit, HasWindow hasWindow, Destroy destroy, Create create)
{
    if (hasWindow()) {
        destroy();
        shownDialogs &= ~(1u << bit);
    } else {
        create();
        shownDialogs |= 1u << bit;
    }
}

// The state of G and the trail module the rules read (masks and block answers come from the view).
void FillCommandStateFromGlobals(CommandState& s);
