// "liftfcs": flight control of the vertical take-off vehicle. Turns the stick and the flight state
// into the five effector commands: pitch with a proportional-integral loop, roll, yaw through a
// washed-out yaw rate, thrust and a fixed nozzle angle.
#include "ZivaZizevUziz.h"

#include <algorithm>
#include <cmath>

namespace {

enum Input { StickPitch, StickRoll, StickYaw, StickThrottle, u, v, w, p, q, r, Theta, Phi, Beta };
enum Output { DeltaSCmd, DeltaTCmd, DeltaNCmd, DeltapCmd, DeltaACmd, ForwardVelocity };
enum Parameter {
    Kq, KTheta, KPitchCmd, Ku, KuCmd, KPitchPro, KPitchInt, CmdBias,
    Kp, KPhi, KRollCmd, KRoll, Kv, KvCmd,
    Kr, KBeta, KYawCmd, KYaw, TWashout,
    Kw, KThrustU, KThrustCmd, BiasThrustCmd,
    ThrustAngle
};

constexpr double kTimeStep = 0.02;   // s, the block's 50 Hz period
constexpr double kStickDeadBand = 0.1;
constexpr double kDegToRad = 0.01745329251994329;

// Integrators: 0 the pitch-error integral, 1 the yaw-rate lag.
struct LiftFcsState {
    double sums[2];
    double integrands[2];
    double previousIntegrands[2];
};
LiftFcsState fcs{};

// An angle in degrees brought into [-180, 180). The remainder is exact and bounded for any
// magnitude; infinite or NaN angles come back as NaN.
double WrapDegrees(double angle)
{
    double wrapped = std::fmod(angle, 360.0);
    if (wrapped >= 180.0)
        wrapped -= 360.0;
    else if (wrapped < -180.0)
        wrapped += 360.0;
    return wrapped;
}

}  // namespace

void TrapezoidIntegrate(double* sums, double* integrands, double* previousIntegrands, double step, int count)
{
    for (int k = 0; k < count; ++k) {
        sums[k] += step * (integrands[k] + previousIntegrands[k]) * 0.5;
        previousIntegrands[k] = integrands[k];
    }
}

int LiftFcsInit(double*, double* out, double*)
{
    fcs = LiftFcsState{};
    out[DeltaSCmd] = out[DeltaTCmd] = out[DeltaNCmd] = out[DeltapCmd] = out[DeltaACmd] = 0.0;
    return 0;
}

int LiftFcsStep(double* in, double* out, double* par)
{
    // The dead-banded stick is written back so that the block shows what the control used.
    for (int i : {StickPitch, StickRoll, StickYaw, StickThrottle})
        if (std::fabs(in[i]) < kStickDeadBand)
            in[i] = 0.0;

    const double theta = WrapDegrees(in[Theta]);
    const double level = (theta >= -90.0 && theta <= 90.0) ? 1.0 : 0.0;
    out[ForwardVelocity] = in[u] * std::cos(theta * kDegToRad);

    const double pitchError =
        par[KPitchCmd] * (par[KuCmd] * in[StickPitch] + par[CmdBias] - level * par[Ku] * out[ForwardVelocity])
        - (par[Kq] * in[q] + par[KTheta] * theta);
    fcs.integrands[0] = par[KPitchInt] * pitchError;

    const double phi = WrapDegrees(in[Phi]);
    out[DeltaACmd] = par[KRoll]
                     * (par[KRollCmd] * (par[KvCmd] * in[StickRoll] - par[Kv] * in[v])
                        - (par[Kp] * in[p] + par[KPhi] * phi));

    const bool washout = par[TWashout] != 0.0;
    fcs.integrands[1] = washout ? (in[r] - fcs.sums[1]) / par[TWashout] : in[r];

    TrapezoidIntegrate(fcs.sums, fcs.integrands, fcs.previousIntegrands, kTimeStep, 2);

    out[DeltaSCmd] = par[KPitchPro] * pitchError + fcs.sums[0];

    const double yawRate = washout ? fcs.sums[1] : in[r];
    out[DeltapCmd] = par[KYaw] * (par[KYawCmd] * in[StickYaw] - (par[KBeta] * in[Beta] + par[Kr] * yawRate));

    out[DeltaTCmd] = std::clamp((par[BiasThrustCmd] + in[StickThrottle]) * par[KThrustCmd]
                                    - par[Kw] * in[w] - par[KThrustU] * in[u],
                                0.0, 30000.0);
    out[DeltaNCmd] = par[ThrustAngle];
    return 0;
}

namespace {
CBlockDescriptor liftFcsBlock = {
    0,
    "liftfcs",
    "StickPitch StickRoll StickYaw StickThrottle u v w p q r Theta Phi Beta \t",
    "DeltaSCmd DeltaTCmd DeltaNCmd DeltapCmd DeltaACmd ForwardVelocity\t",
    "Kq KTheta KPitchCmd Ku KuCmd KPitchPro KPitchInt CmdBias\t Kp KPhi KRollCmd KRoll Kv KvCmd \t Kr "
    "KBeta KYawCmd KYaw TWashout \t Kw KThrustU KThrustCmd BiasThrustCmd\t ThrustAngle \t",
    50,
    LiftFcsInit,
    LiftFcsStep,
};
}  // namespace

extern "C" {
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
const int nBlocks = 1;
CBlockDescriptor* pCBlockx[] = {&liftFcsBlock};
}
