// Fighter: a rate-feedback controller ("Fighter Feedback Gains") and a six-degree-of-freedom
// body-axis fighter model ("Fighter") with elevator, flaperons, rudder, differential tail and a
// scheduled leading-edge flap. The model's accelerations are integrated by the program.
#include "SafeDivide.h"
#include "ZivaZizevUziz.h"

#include <algorithm>
#include <cmath>

namespace {

// ---- Feedback gains -------------------------------------------------------------------------

namespace gains {
// The enumerators index the in, out and par arrays, so their order must match the name lists in
// gainsBlock; a name inserted in one place only shifts every later value.
enum Input { StickPitch, StickRoll, StickYaw, P, Q, R };
enum Output { dElevator, dFlaperon, dRudder, dDiffTail };
enum Parameter { kpitch, kroll, kyaw };
}  // namespace gains

// ---- Model -----------------------------------------------------------------------------------

namespace model {
// As with the gains, these orders must match the lists in fighterBlock. Alpha and beta arrive in
// radians, Theta and Phi in degrees, and P, Q and R are used as radians per second.
enum Input {
    StickThrottle, dElevator, dFlaperon, dRudder, dDiffTail, u, v, w, Velocity, Rho, Alt,
    alpha, beta, P, Q, R, Theta, Phi
};
enum Output { udot, vdot, wdot, Pdot, Qdot, Rdot, eng, fuel, aoad, absbetad, dlef };
enum Parameter {
    TMILT, MASS, C, B, S, IX, IY, IZ, IXZ, CGX, CGY, CGZ, CGXP, CGYP, CGZP, CMO, CMA, CMDE, CMDLE,
    CMQ, CYB, CYDR, CYDH, CNQ, CCQ, CNDH, CNBLE, CLDR, CLDH, CLBLE, CYDF, CNDF, CNP, CLDF, CLP, CLR,
    CNR, CNDR, CNB, CLB, CN, CC
};
}  // namespace model

constexpr double kRadToDeg = 57.29578;
constexpr double kDegToRad = 0.01745329237161969;
constexpr double kGravity = 32.174;   // ft/s^2
constexpr double kTimeStep = 0.02;    // s, the model's 50 Hz period
// Below this airspeed the rate terms' 1/(2V) is taken at this value (ft/s), so a craft at rest
// yields finite accelerations.
constexpr double kMinRateTermSpeed = 1.0;

// Model state, kept for the life of the library and reset at every run start.
struct FighterState {
    double u, v, w, P, Q, R, rho, V;
    double udot, vdot, wdot, Pdot, Qdot, Rdot;
    double power;   // engine power level E, 0 to 1
    double thrust;
    double alphaDeg, absBetaDeg;
    double leadingEdgeFlap;
    double dElevator, dFlaperon, dRudder, dDiffTail;
    DivisorGuard divisors;
};
// One instance serves the whole library, so two model blocks made from it would share engine power
// and overwrite each other's values.
FighterState fighter{};

}  // namespace

int FighterGainsInit(double*, double* out, double*)
{
    using namespace gains;
    out[dElevator] = out[dFlaperon] = out[dRudder] = out[dDiffTail] = 0.0;
    return 0;
}

int FighterGainsStep(double* in, double* out, double* par)
{
    using namespace gains;
    // Stick and rate feedback are summed in radians and limited in degrees. A pitch stick of 0.1
    // at zero rate gives 5.73 degrees; 0.4 would give 22.9 and is held at 20. The roll stick
    // enters with the opposite sign to the pitch and yaw sticks.
    const double elevator = std::clamp((in[Q] * par[kpitch] + in[StickPitch]) * kRadToDeg, -20.0, 20.0);
    const double flaperon = std::clamp((in[P] * par[kroll] - in[StickRoll]) * kRadToDeg, -20.0, 20.0);
    const double rudder = std::clamp((in[R] * par[kyaw] + in[StickYaw]) * kRadToDeg, -30.0, 30.0);
    // The factor is a quarter of kRadToDeg and the limit a quarter of the flaperon's, so before
    // the tail limit below the differential tail is one quarter of the flaperon command.
    double diffTail = std::clamp((in[P] * par[kroll] - in[StickRoll]) * 14.323945, -5.0, 5.0);
    // The horizontal tail's total deflection (symmetric plus differential) stays within 20 degrees.
    if (std::fabs(elevator) + std::fabs(diffTail) > 20.0) {
        // The elevator has priority and the differential part gets what is left, with its sign
        // kept: elevator 18 with differential 5 gives 2, and with -5 gives -2. At a full 20
        // degrees of elevator nothing is left for roll.
        diffTail = diffTail >= 0.0 ? 20.0 - std::fabs(elevator) : std::fabs(elevator) - 20.0;
        diffTail = std::clamp(diffTail, -5.0, 5.0);
    }
    out[dElevator] = elevator;
    out[dFlaperon] = flaperon;
    out[dRudder] = rudder;
    out[dDiffTail] = diffTail;
    return 0;
}

int FighterInit(double*, double* out, double*)
{
    using namespace model;
    // Clears engine power, so each run spools up from zero, and replaces the divisor guard along
    // with the rest of the state.
    fighter = FighterState{};
    out[udot] = out[vdot] = out[wdot] = out[Pdot] = out[Qdot] = out[Rdot] = 0.0;
    out[eng] = 0.0;
    out[fuel] = 1.0;
    out[aoad] = out[absbetad] = out[dlef] = 0.0;
    return 0;
}

int FighterStep(double* in, double* out, double* par)
{
    using namespace model;
    FighterState& s = fighter;

    s.u = in[u];
    s.v = in[v];
    s.w = in[w];
    s.P = in[P];
    s.Q = in[Q];
    s.R = in[R];
    s.rho = in[Rho];
    s.V = in[Velocity];
    s.dElevator = in[dElevator];
    s.dFlaperon = in[dFlaperon];
    s.dRudder = in[dRudder];
    s.dDiffTail = in[dDiffTail];
    // The one half of dynamic pressure is not here but in the scale factors below, which divide by
    // twice the mass or inertia.
    const double rhoV2 = s.V * s.V * s.rho;

    s.alphaDeg = in[alpha] * kRadToDeg;
    const double betaDeg = in[beta] * kRadToDeg;
    s.absBetaDeg = std::fabs(betaDeg);

    // Leading-edge flap schedule; the coefficients use it unlimited, the display limited.
    const double lef = (s.alphaDeg - 2.0) * 1.6129032258064515;
    s.leadingEdgeFlap = lef;

    // These ratios put the inertias into the equations of motion once. A zero divisor makes its
    // ratio zero, so the terms built on it drop out instead of becoming infinite.
    const double iyzOverIx = SafeQuotient(par[IY] - par[IZ], par[IX]);
    const double ixzOverIx = SafeQuotient(par[IXZ], par[IX]);
    const double rollScale = SafeQuotient(par[B] * par[S], 2.0 * par[IX]);
    const double izxOverIy = SafeQuotient(par[IZ] - par[IX], par[IY]);
    const double ixzOverIy = SafeQuotient(par[IXZ], par[IY]);
    const double pitchScale = SafeQuotient(par[C] * par[S], 2.0 * par[IY]);
    const double ixyOverIz = SafeQuotient(par[IX] - par[IY], par[IZ]);
    const double ixzOverIz = SafeQuotient(par[IXZ], par[IZ]);
    const double yawScale = SafeQuotient(par[B] * par[S], 2.0 * par[IZ]);
    const double forceScale = SafeQuotient(par[S], 2.0 * par[MASS]);
    // Zero when the product of inertia squared equals IX * IZ, which no real airframe has.
    const double rollYawCoupling = 1.0 - ixzOverIz * ixzOverIx;
    // This only reports zero divisors; the step goes on with the zero quotients. B is listed
    // because the moment sums divide C by B.
    s.divisors.Check("fighterjet", {{"MASS", par[MASS]}, {"B", par[B]}, {"IX", par[IX]}, {"IY", par[IY]},
                                    {"IZ", par[IZ]}, {"1 - IXZ^2 / (IX * IZ)", rollYawCoupling}});

    const double theta = in[Theta] * kDegToRad;
    const double phi = in[Phi] * kDegToRad;
    const double sinTheta = std::sin(theta), cosTheta = std::cos(theta);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);

    // Engine spool-up: large power demands are followed more slowly.
    const double command = std::clamp(in[StickThrottle], 0.0, 1.0);
    // Negative when the throttle is pulled back, which takes the full-rate branch, so power falls
    // without the slowdown applied to large increases.
    const double demand = command - s.power;
    double rateFactor;
    if (demand < 0.55046)
        rateFactor = 1.0;
    else if (demand <= 0.73394)
        rateFactor = 1.0 - 4.905 * (demand - 0.55046);
    else
        rateFactor = 0.1;
    // An Euler step of a lag with a one-second time constant at full rate. From zero power,
    // throttle 0.5 adds 0.01 in the first step, while throttle 1.0 has a factor of 0.1 and adds
    // only 0.002.
    s.power += demand * rateFactor * kTimeStep;
    s.thrust = s.power * par[TMILT];

    double CY = 0.0, CX = 0.0, CZ = 0.0, Cm = 0.0, Cl = 0.0, Cn = 0.0;
    // Low and slow, all six coefficients stay zero, leaving no aerodynamic force or moment. Below
    // 3000, aerodynamics start at 250 ft/s but vertical gravity only at 400 ft/s.
    if (!(in[Alt] < 3000.0 && s.V < 250.0)) {
        const double rateSpeed = s.V < kMinRateTermSpeed ? kMinRateTermSpeed : s.V;
        const double chordTerm = par[C] / (2.0 * rateSpeed);
        const double spanTerm = par[B] / (2.0 * rateSpeed);
        // The order matters: the moment sums below reuse CY, CX and CZ to add the effect of the
        // centre-of-gravity offsets. Angles and deflections are in degrees here, so their
        // derivatives are per degree.
        CY = par[CYB] * betaDeg + par[CYDR] * s.dRudder + par[CYDF] * s.dFlaperon + par[CYDH] * s.dDiffTail;
        CX = -par[CC] - par[CCQ] * s.Q * chordTerm;
        CZ = -par[CN] - par[CNQ] * s.Q * chordTerm;
        Cm = par[CMO] + par[CMA] * s.alphaDeg + par[CMDE] * s.dElevator + par[CMDLE] * lef
             + par[CMQ] * s.Q * chordTerm - (par[CGXP] - par[CGX]) * CZ - (par[CGZP] - par[CGZ]) * CX;
        // C over B rescales an offset from the chord, on which pitch is based, to the span used
        // for roll and yaw.
        Cl = spanTerm * (par[CLP] * s.P + par[CLR] * s.R) + (par[CLB] + par[CLBLE] * lef) * betaDeg
             + (par[CGYP] - par[CGY]) * CZ + par[CLDH] * s.dDiffTail + par[CLDR] * s.dRudder
             + par[CLDF] * s.dFlaperon - (par[CGZP] - par[CGZ]) * SafeQuotient(par[C], par[B]) * CY;
        Cn = spanTerm * (par[CNP] * s.P + par[CNR] * s.R) + (par[CGXP] - par[CGX]) * SafeQuotient(par[C], par[B]) * CY
             + (par[CNB] + par[CNBLE] * lef) * betaDeg + (par[CGYP] - par[CGY]) * CX
             + par[CNDR] * s.dRudder + par[CNDH] * s.dDiffTail + par[CNDF] * s.dFlaperon;
    }

    const double k = forceScale * rhoV2;
    s.vdot = kGravity * cosTheta * sinPhi + s.P * s.w - s.R * s.u + k * CY;
    s.udot = s.R * s.v - s.Q * s.w - kGravity * sinTheta + SafeQuotient(s.thrust, par[MASS]) + k * CX;
    // Gravity acts on the vertical axis only once airborne (high or fast).
    const double gravity = (in[Alt] >= 3000.0 || s.V >= 400.0) ? kGravity * cosTheta * cosPhi : 0.0;
    s.wdot = gravity + s.Q * s.u - s.P * s.v + k * CZ;

    // Already an angular acceleration, since rollScale has divided by IX; Nm is likewise divided
    // by IZ.
    const double Lm = rollScale * rhoV2 * Cl;
    const double Nm = yawScale * rhoV2 * Cn;
    s.Qdot = izxOverIy * s.P * s.R + ixzOverIy * (s.R * s.R - s.P * s.P) + pitchScale * rhoV2 * Cm;
    // Roll and yaw acceleration depend on each other through IXZ. Substituting the yaw equation
    // into the roll equation leaves Pdot alone, divided by 1 - IXZ^2 / (IX * IZ); with IXZ zero
    // the divisor is 1 and only Lm and the Q * R term remain.
    s.Pdot = SafeQuotient(ixzOverIx * ((ixyOverIz + 1.0) * s.P * s.Q - ixzOverIz * s.Q * s.R + Nm) + Lm
                              + iyzOverIx * s.Q * s.R,
                          rollYawCoupling);
    // Needs the Pdot just computed; taken earlier, it would use the previous step's value.
    s.Rdot = Nm + ixyOverIz * s.P * s.Q + ixzOverIz * (s.Pdot - s.Q * s.R);

    out[udot] = s.udot;
    out[vdot] = s.vdot;
    // Gravity enters s.wdot as positive, so the stored value is positive downwards; the output has
    // the opposite sign.
    out[wdot] = -s.wdot;
    out[Pdot] = s.Pdot;
    out[Qdot] = s.Qdot;
    out[Rdot] = s.Rdot;
    out[eng] = s.thrust;
    // Fuel is a constant 1.0: the model burns none, and MASS stays as the parameter gives it.
    out[fuel] = 1.0;
    out[aoad] = s.alphaDeg;
    out[absbetad] = s.absBetaDeg;
    // The schedule passes 0 at 2 degrees of alpha and 25 at 17.5 degrees; outside that range the
    // shown value stops while the one used in the moments goes on.
    out[dlef] = std::clamp(lef, 0.0, 25.0);
    return 0;
}

namespace {
CBlockDescriptor gainsBlock = {
    0,
    "Fighter Feedback Gains",
    "StickPitch StickRoll StickYaw P Q R",
    "dElevator dFlaperon dRudder dDiffTail",
    "kpitch kroll kyaw",
    20,
    FighterGainsInit,
    FighterGainsStep,
};
// The 50 must stay the reciprocal of kTimeStep, because the engine lag advances by 0.02 s a call
// whatever the real rate is.
CBlockDescriptor fighterBlock = {
    1,
    "Fighter",
    "StickThrottle dElevator dFlaperon dRudder dDiffTail u v w Velocity Rho Alt alpha beta P Q R Theta Phi",
    "udot vdot wdot Pdot Qdot Rdot eng fuel aoad absbetad dlef",
    "TMILT MASS C B S IX IY IZ IXZ CGX CGY CGZ CGXP CGYP CGZP CMO CMA CMDE CMDLE CMQ CYB CYDR CYDH CNQ "
    "CCQ CNDH CNBLE CLDR CLDH CLBLE CYDF CNDF CNP CLDF CLP CLR CNR CNDR CNB CLB CN CC",
    50,
    FighterInit,
    FighterStep,
};
}  // namespace

extern "C" {
// A const object at namespace scope is local to its source file by default; this extern
// declaration gives nBlocks the external linkage the export needs.
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
// Must equal the number of entries in pCBlockx, as the array itself carries no length.
const int nBlocks = 2;
CBlockDescriptor* pCBlockx[] = {&gainsBlock, &fighterBlock};
}
