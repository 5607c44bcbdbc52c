// "VTOL Vehicle": a linear stability-derivative model of a vertical take-off vehicle. It turns the
// effector commands of its flight control into body-axis accelerations and drives the display
// signals of its rotor blades and thrust nozzles.
#include "SafeDivide.h"
#include "ZivaZizevUziz.h"

#include <algorithm>

namespace {

// Computes body-axis accelerations as sums of velocities, turn rates and limited effector
// commands, each weighted by a parameter, without integrating them. Init clears the single
// file-wide state and then runs the same update as Step. That update copies the inputs into the
// state, has VtolDerivatives fill in the accelerations, and writes the outputs from the result. Of
// the motion and display values only the blade angle builds on the previous update. The enums
// index the raw arrays, so their order must match the name lists in the block description.
enum Input {
    DeltaSCmd, DeltaTCmd, DeltaNCmd, DeltapCmd, DeltaACmd, StickThottle, u, v, w, P, Q, R, Phi, Theta, Psi
};
// The last entry ends in Out because the unscoped Parameter enum already uses BodyAngleDisplayBias
// in this namespace.
enum Output {
    udot, vdot, wdot, Pdot, Qdot, Rdot, InCraftMask, eng, fuel, DeltaS, DeltaT, DeltaN, Deltap, DeltaA,
    DeltaNDisplay1, DeltaNDisplay2, BladeRotation, BodyAngleDisplayBiasOut
};
enum Parameter {
    Weight, Ixx, Iyy, Izz, Ixz,
    Xu, Xv, Xw, Xp, Xq, Xr, XDeltaS, XDeltaT, XDeltaN,
    Zu, Zv, Zw, Zp, Zq, Zr, ZDeltaS, ZDeltaT, ZDeltaN,
    Mu, Mv, Mw, MwDot, Mp, Mq, Mr, MDeltaS, MDeltaT, MDeltaN,
    Yu, Yv, Yw, Yp, Yq, Yr, YDeltap,
    Lu, Lv, LvDot, Lw, Lp, Lq, Lr, LDeltaA, LDeltap,
    Nu, Nv, NvDot, Nw, Np, Nq, Nr, NDeltaA, NDeltap,
    ThrustAngleDisplayBias1, ThrustAngleDisplayBias2, BodyAngleDisplayBias
};

constexpr double kMaxNozzleAngle = 1.570796327;          // rad
constexpr double kTwoOverPi = 0.6366197722844561;
// At the block's rate of 50 updates per second this is 18.85 rad/s, or three turns per second.
constexpr double kBladeStep = 0.37699079999999996;       // rad per update at full rotor rate
constexpr double kBladeWrap = 6.28318;
// Component masks of the vehicle geometry: they differ in bits 26 to 29, the blade components shown.
constexpr double kSlowBladeMask = 1946157055.0;   // bits 0-25 and 28-30
// The slow mask has bits 28 and 29 where this one has 26 and 27. Both values fit a double exactly.
constexpr double kFastBladeMask = 1342177279.0;   // bits 0-27 and 30

struct VtolState {
    double u, v, wUp;   // wUp = -w: vertical velocity with its sign turned
    double P, Q, R;
    double udot, vdot, wdot, Pdot, Qdot, Rdot;
    double deltaS, deltaT, deltaN, deltaA, deltap;
    double bladeAngle;
    DivisorGuard divisors;
};
VtolState vtol{};

void VtolDerivatives(VtolState& s, const double* k)
{
    // Ixx and Izz are the two divisors used below.
    s.divisors.Check("liftjet", {{"Ixx", k[Ixx]}, {"Izz", k[Izz]}});
    // These locals hide the Input enumerators of the same names, so inside this function u is a
    // velocity and not an index.
    const double u = s.u, v = s.v, w = s.wUp, P = s.P, Q = s.Q, R = s.R;
    // Velocity cross terms are folded into the rate gains: with Xq = 0, w = 2 and Q = 0.1 the Q
    // term gives -0.2.
    s.udot = k[Xu] * u + k[Xv] * v + k[Xw] * w + k[Xp] * P + (k[Xq] - w) * Q + (k[Xr] + v) * R
             + k[XDeltaS] * s.deltaS + k[XDeltaT] * s.deltaT + k[XDeltaN] * s.deltaN;
    s.wdot = k[Zu] * u + k[Zv] * v + k[Zw] * w + (k[Zp] - v) * P + (k[Zq] + u) * Q + k[Zr] * R
             + k[ZDeltaS] * s.deltaS + k[ZDeltaT] * s.deltaT + k[ZDeltaN] * s.deltaN;
    const double M = k[Mu] * u + k[Mv] * v + k[Mw] * w + k[Mp] * P + k[Mq] * Q + k[Mr] * R
                     + k[MDeltaS] * s.deltaS + k[MDeltaT] * s.deltaT + k[MDeltaN] * s.deltaN;
    s.vdot = k[Yu] * u + k[Yv] * v + k[Yw] * w + (k[Yp] + w) * P + k[Yq] * Q + (k[Yr] - u) * R
             + k[YDeltap] * s.deltap;
    const double L = k[Lu] * u + k[Lv] * v + k[Lw] * w + k[Lp] * P + k[Lq] * Q + k[Lr] * R
                     + k[LDeltaA] * s.deltaA + k[LDeltap] * s.deltap;
    const double N = k[Nu] * u + k[Nv] * v + k[Nw] * w + k[Np] * P + k[Nq] * Q + k[Nr] * R
                     + k[NDeltaA] * s.deltaA + k[NDeltap] * s.deltap;
    // The order matters from here: Qdot needs the new wdot, Pdot and Rdot need the new vdot, and
    // Rdot also needs the new Pdot. Moving a line up would feed it the previous update's value.
    s.Qdot = M + k[MwDot] * s.wdot;
    s.Pdot = -0.25 * (L + k[LvDot] * s.vdot + SafeQuotient(k[Ixz], k[Ixx]) * (N + k[NvDot] * s.vdot));
    s.Rdot = N + k[NvDot] * s.vdot + SafeQuotient(k[Ixz], k[Izz]) * s.Pdot;
}

void VtolVehicleUpdate(const double* in, double* out, const double* par, VtolState& s)
{
    s.u = in[u];
    s.v = in[v];
    s.wUp = -in[w];
    s.P = in[P];
    s.Q = in[Q];
    s.R = in[R];

    // Limits are applied before the derivatives, so forces, moments and the scaled effector
    // outputs all see the same limited commands.
    s.deltaS = std::clamp(in[DeltaSCmd], -10.0, 10.0);
    s.deltaT = std::clamp(in[DeltaTCmd], 0.0, 20.0);
    s.deltaN = std::clamp(in[DeltaNCmd], 0.0, kMaxNozzleAngle);
    s.deltaA = std::clamp(in[DeltaACmd], -10.0, 10.0);
    s.deltap = std::clamp(in[DeltapCmd], -10.0, 10.0);

    VtolDerivatives(s, par);

    // Only the outputs are limited; the coupling terms in VtolDerivatives have already used the
    // unlimited values.
    out[udot] = std::clamp(s.udot, -100.0, 100.0);
    out[vdot] = std::clamp(s.vdot, -100.0, 100.0);
    out[wdot] = std::clamp(s.wdot, -100.0, 100.0);
    out[Pdot] = std::clamp(s.Pdot, -100.0, 100.0);
    out[Qdot] = std::clamp(s.Qdot, -100.0, 100.0);
    out[Rdot] = std::clamp(s.Rdot, -100.0, 100.0);
    // This passes on the raw command: for 25, eng is 25 while deltaT stops at 20 and the DeltaT
    // output at 1.
    out[eng] = in[DeltaTCmd];
    out[fuel] = 1.0;
    out[DeltaS] = 0.05 * s.deltaS;
    out[DeltaT] = 0.05 * s.deltaT;
    // Scales the nozzle range of 0 to a quarter turn to about 0 to 1.
    out[DeltaN] = s.deltaN * kTwoOverPi;
    out[Deltap] = 0.05 * s.deltap;
    out[DeltaA] = 0.05 * s.deltaA;
    out[DeltaNDisplay1] = par[ThrustAngleDisplayBias1] + s.deltaN;
    out[DeltaNDisplay2] = par[ThrustAngleDisplayBias2] + s.deltaN;
    out[BodyAngleDisplayBiasOut] = par[BodyAngleDisplayBias];

    // Rotor display: the blades turn with the throttle and switch to their fast-turning components.
    const double stick = in[StickThottle];
    // The ramp meets full rate without a jump at 0.4, since 2.5 * 0.4 = 1; a stick of 0.2 gives
    // half rate. The mask changes at that same threshold.
    double rate;
    if (stick < 0.01)
        rate = 0.0;
    else if (stick < 0.4)
        rate = 2.5 * stick;
    else
        rate = 1.0;
    out[InCraftMask] = stick < 0.4 ? kSlowBladeMask : kFastBladeMask;
    // The angle restarts at zero and drops the excess. At full rate 16 updates from zero reach
    // 6.03, and the 17th would reach 6.41, so it shows 0 instead.
    s.bladeAngle += rate * kBladeStep;
    if (s.bladeAngle > kBladeWrap)
        s.bladeAngle = 0.0;
    out[BladeRotation] = s.bladeAngle;
}

}  // namespace

int VtolVehicleInit(double* inputs, double* outputs, double* parameters)
{
    // The reset must come before the update, which already advances the blades by one step.
    vtol = VtolState{};
    VtolVehicleUpdate(inputs, outputs, parameters, vtol);
    return 0;
}

int VtolVehicleStep(double* inputs, double* outputs, double* parameters)
{
    VtolVehicleUpdate(inputs, outputs, parameters, vtol);
    return 0;
}

namespace {
CBlockDescriptor vtolVehicleBlock = {
    1,
    "VTOL Vehicle",
    "DeltaSCmd DeltaTCmd DeltaNCmd DeltapCmd DeltaACmd StickThottle \t u v w P Q R Phi Theta Psi",
    "udot vdot wdot Pdot Qdot Rdot \tInCraftMask eng fuel \tDeltaS DeltaT DeltaN Deltap DeltaA "
    "\tDeltaNDisplay1 DeltaNDisplay2 BladeRotation BodyAngleDisplayBias \t",
    "Weight Ixx Iyy Izz Ixz \tXu Xv Xw Xp Xq Xr XDeltaS XDeltaT XDeltaN \tZu Zv Zw Zp Zq Zr ZDeltaS "
    "ZDeltaT ZDeltaN \tMu Mv Mw MwDot Mp Mq Mr MDeltaS MDeltaT MDeltaN \tYu Yv Yw Yp Yq Yr YDeltap \tLu "
    "Lv LvDot Lw Lp Lq Lr LDeltaA LDeltap \tNu Nv NvDot Nw Np Nq Nr NDeltaA NDeltap "
    "\tThrustAngleDisplayBias1 ThrustAngleDisplayBias2 BodyAngleDisplayBias \t",
    50,
    VtolVehicleInit,
    VtolVehicleStep,
};
}  // namespace

extern "C" {
// A namespace-scope const has internal linkage by default; this earlier extern declaration is what
// lets nBlocks be exported.
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
const int nBlocks = 1;
CBlockDescriptor* pCBlockx[] = {&vtolVehicleBlock};
}
