// "Reference": a minimal aircraft that turns surface commands into body-axis accelerations with a
// handful of gains. Stateless.
#include "ZivaZizevUziz.h"

namespace {

// Step forms each output from the current inputs and gains alone, so calls do not depend on one
// another. The enums index the raw arrays and must keep the order of the names in the block
// description.
enum Input { dElevator, dAileron, dRudder, dThrottle, alpha, beta, Qbar };
enum Output { udot, vdot, wdot, Pdot, Qdot, Rdot, eng };
enum Parameter { Kp, Kr, Ky, Kt };

}  // namespace

int ReferenceInit(double*, double* out, double*)
{
    // Relies on udot to eng being consecutive, starting at 0.
    for (int i = udot; i <= eng; ++i)
        out[i] = 0.0;
    return 0;
}

int ReferenceStep(double* in, double* out, double* par)
{
    out[udot] = par[Kt] * in[dThrottle];
    out[vdot] = 0.0;
    out[wdot] = 0.0;
    // With Kr = 2, dAileron = 0.5 and Qbar = 300 this gives 0.3.
    out[Pdot] = 0.001 * par[Kr] * in[dAileron] * in[Qbar];
    // The alpha term is not scaled by Qbar, so it still acts when Qbar is zero and the elevator
    // has no effect.
    out[Qdot] = 0.001 * par[Kp] * in[dElevator] * in[Qbar] - 0.01 * in[alpha];
    out[Rdot] = 0.001 * par[Ky] * in[dRudder] * in[Qbar] - 0.01 * in[beta];
    out[eng] = 2.0 * in[dThrottle];
    return 0;
}

namespace {
CBlockDescriptor referenceBlock = {
    1,
    "Reference",
    "dElevator dAileron dRudder dThrottle alpha beta Qbar",
    "udot vdot wdot Pdot Qdot Rdot eng",
    "Kp Kr Ky Kt",
    50,
    ReferenceInit,
    ReferenceStep,
};
}  // namespace

extern "C" {
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
const int nBlocks = 1;
CBlockDescriptor* pCBlockx[] = {&referenceBlock};
}
