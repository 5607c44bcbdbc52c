#pragma once
// Pilot controls: the mouse (or keyboard) as a stick with a square-law response, the head-up
// display cursor as the pilot's head angles, the pending fire and station-select requests, and
// the input block of G at rest when a run starts. The shell's joystick step writes its own
// deflections into the same fields of G; the simulation blocks read them from there.
#include <cstdint>

struct craft;

// Input defaults at start-up (view constructor).
void zephro_input_init();
// Controls at rest (blocks at run start, the ground service).
void zephro_controls_reset();
// Stick calibration at run start.
void zephro_stick_calibrate();
// The mouse stick's neutral point follows the view centre (each scene frame).
void zephro_mouse_center();
// One control step (the shell's dynamics step before each tick, the "Environment" block).
void zephro_read_controls();

// Square-law deflection -1..1 of an input with its calibration: minimum and maximum first widen
// to take in the input; a side of zero width gives 0.
float zephro_stick_deflection(int32_t input, int32_t* minimum, int32_t center, int32_t* maximum);

// What the pilot's controls and keys need of the craft systems. Each starts as a stand-in that
// does nothing; the program's assembly installs the craft systems.
struct PilotControlHooks {
    // Selects the craft's next store station that has stores.
    void (*station_next)(craft* rec);
    // Clears the craft's station selection.
    void (*station_clear)(craft* rec);
    // Raises or lowers a local craft's gear.
    void (*gear_toggle)(craft* rec);
    // Once per scene frame outside observer mode: the own craft's ground service (or the refill).
    void (*ground_service)();
};
PilotControlHooks& PilotControlsHooks();
// Puts every hook back to its stand-in.
void zephro_controls_reset_hooks();
