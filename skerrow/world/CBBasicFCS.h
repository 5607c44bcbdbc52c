#pragma once
// The "Basic FCS" block: stick deflections and body rates in, surface and throttle commands out,
// through the plain init/step function pair the plug-in blocks use.
#include "engine/CodeBlock.h"

// in: StickPitch StickRoll StickYaw StickThrottle P Q R ThrottleFeedback
// out: dElevator dAileron dRudder dThrottle
int BasicFcsInit(double* in, double* out, double* parameters);
// As BasicFcsInit, with the surface commands limited to their travel.
int BasicFcsStep(double* in, double* out, double* parameters);

extern const char kBasicFcsInputs[];
extern const char kBasicFcsOutputs[];

class CBBasicFCS : public CCodeBlock {
public:
    explicit CBBasicFCS(CSimClock* clock);
    ~CBBasicFCS() override;

    int Initialize() override;
    int Compute() override;
    int Prepare() override;
};
