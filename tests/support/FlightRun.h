#pragma once
// A simulation run of the default blocks (Environment, Basic FCS, Basic Aircraft) in stepped time,
// without a window: the program's own assembly, the tick advancing 5 ms at a time and a frame pass
// following every 20 ms.
#include "manager/CodeBlocks.h"
#include "manager/ProgramAssembly.h"
#include "world/CBEnvironment.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "support/FreshWorld.h"

struct FlightRun {
    // Sets up G for a run in simulation mode with the joystick as the input device, so the
    // stick fields of G are what the test writes into them.
    static void PrepareGlobals()
    {
        testsupport::FreshWorld();
        G.mode = 2;
        G.run_state = 4;
        G.input_device = 2;
        G.frame_msec = 20;
    }

    FlightRun() : program(AssembleProgram(nullptr)), manager(*program.blocks)
    {
        manager.GetEnvironment()->RequestTimeControl(1);
    }
    ~FlightRun()
    {
        manager.Stop();
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        G.run_state = 4;
        zephro_dbm_delete_local();
    }

    // Starts the run; false when the Environment did not make it ready.
    bool Start()
    {
        if (manager.Start() != 1 || G.run_state != 6) return false;
        G.run_state = 7;
        return true;
    }

    // Runs seconds of simulated time; each tick and frame under the world lock as the program
    // does. Returns false when a tick failed.
    bool Fly(double seconds)
    {
        const int ticks = static_cast<int>(seconds / kTick + 0.5);
        for (int i = 0; i < ticks; ++i) {
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            manager.GetClock().AdvanceSteppedTime(kTick);
            double dt = 0.0;
            if (!manager.Tick(dt)) return false;
            if (++tickCount % framesEvery == 0) manager.FrameUpdate();
        }
        return true;
    }

    CBEnvironment* Environment() { return static_cast<CBEnvironment*>(manager.GetEnvironment()); }
    double Output(const char* name)
    {
        CCodeBlock* env = manager.GetEnvironment();
        for (int i = 0; i < env->GetOutputCount(); ++i)
            if (env->GetOutputName(i) == name) return *env->GetOutputValuePointer(i);
        return -1e300;
    }

    static constexpr double kTick = 0.005;
    static constexpr int kTicksPerFrame = 4;
    ProgramParts program;
    CCodeBlocks& manager;
    long tickCount = 0;
    int framesEvery = kTicksPerFrame;
};
