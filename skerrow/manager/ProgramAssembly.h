#pragma once
// The program is put together here, top-down, and nowhere else: the vehicle geometry and the
// block manager with its built-in blocks, then the hooks of the world, the scene and the data
// blocks, then the connections between the parts. The shell adds its services and windows on
// top (shell/ShellAssembly.h). Tests and benchmarks build this same assembly and replace on
// purpose only what they must (the window, the clock).
//
// New hooks are installed here: a module that fills a slot of a table listed in ProgramHooks.h
// adds one line to the Install function of its layer in ProgramAssembly.cpp.
#include <memory>

#include "manager/CodeBlocks.h"
#include "scene/VehicleGeometryManager.h"

namespace platform {
class ClockSource;
}

// The parts the program owns below the shell, in this order so that the blocks go before the
// geometry they draw.
struct ProgramParts {
    std::unique_ptr<CVehicleGeometryManager> geometry;
    std::unique_ptr<CCodeBlocks> blocks;
};

// The program's parts with every hook installed. view: the window (null without one); clock: the
// simulation clock's timing source (null: the steady clock).
ProgramParts AssembleProgram(CSkerrowView* view, platform::ClockSource* clock = nullptr);

// Installs every hook of the world, the scene and the data blocks. The hooks reach the current
// vehicle geometry and collision managers, so they need neither (a fresh world in a test).
void InstallProgramHooks();
