// "Thrust Vectoring FCS": surface commands from stick and feedback, and in the air the two nozzle
// angles of the thrust-vectoring jet. Stateless; one function serves as init and step.
#include "ZivaZizevUziz.h"

#include <algorithm>

namespace {

enum Input { StickPitch, StickRoll, StickYaw, StickThrottle, P, Q, R, alpha, beta, WtMLG };
enum Output { dElevator, dAileron, dRudder, dThrottle, dtPitch, dtYaw };
enum Parameter { Kq, Ka, Kp, Kr, Kb, KtP, KtY };

}  // namespace

int ThrustVectoringFcsStep(double* in, double* out, double* par)
{
    // Limits of the thrust-vectoring jet's elevator, aileron and rudder actuators.
    out[dElevator] = std::clamp(in[StickPitch] + par[Kq] * in[Q] + par[Ka] * in[alpha], -0.37, 0.37);
    out[dAileron] = std::clamp(in[StickRoll] + par[Kp] * in[P], -0.53, 0.53);
    out[dRudder] = std::clamp(in[StickYaw] + par[Kr] * in[R] + par[Kb] * in[beta], -0.19, 0.19);
    out[dThrottle] = in[StickThrottle];
    if (in[WtMLG] == 0.0) {  // no weight on the main gear: airborne
        out[dtPitch] = par[KtP] * out[dElevator];
        out[dtYaw] = par[KtY] * out[dRudder];
    } else {
        out[dtPitch] = 0.0;
        out[dtYaw] = 0.0;
    }
    return 0;
}

namespace {
CBlockDescriptor thrustVectoringFcsBlock = {
    0,
    "Thrust Vectoring FCS",
    "StickPitch StickRoll StickYaw StickThrottle P Q R alpha beta WtMLG",
    "dElevator dAileron dRudder dThrottle dtPitch dtYaw",
    "Kq Ka Kp Kr Kb KtP KtY",
    15,
    ThrustVectoringFcsStep,
    ThrustVectoringFcsStep,
};
}  // namespace

extern "C" {
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
const int nBlocks = 1;
CBlockDescriptor* pCBlockx[] = {&thrustVectoringFcsBlock};
}
