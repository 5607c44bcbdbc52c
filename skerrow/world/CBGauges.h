#pragma once
// The "Gauges" block: the "Simulation Gauges" window showing seven connected signals as bars and
// numbers (fuel, throttle, engine, and the pitch, roll, yaw and flap commands). The values are
// handed to the window at run start and after every rendered frame; the inputs themselves are
// taken at the block's rate. The shell's gauges command opens and closes the window.
#include <memory>

#include "engine/CodeBlock.h"
#include "world/GaugesModel.h"

class CBGauges : public CCodeBlock {
public:
    explicit CBGauges(CSimClock* clock);
    ~CBGauges() override;

    // Nothing to read: always ready, whatever a configuration file says of the block.
    int Prepare() override;
    int Initialize() override;
    int Compute() override;
    int FrameDraw() override;
    // The window shows zeros once the run is over.
    int Terminate() override;
    int IsWindowVisible() override;
    // Toggles the window (the argument is not used); 1 when it exists afterwards.
    int ShowWindow(int show) override;

    const CGaugesModel& GetModel() const { return m_model; }

private:
    // The window while it exists, on the thread that may touch it; else null.
    GaugesWindow* OpenWindow();
    // Marks the gauges whose input has no source, logging each new set once.
    void NoteMissingSignals();
    // The inputs handed to the window.
    void UpdateWindow();

    CGaugesModel m_model;
    std::unique_ptr<GaugesWindow> m_pDialog;
    unsigned m_nLoggedMissing = 0;
};
