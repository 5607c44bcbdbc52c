// Thrust-vectoring jet: stability-derivative aerodynamics, rate-limited surface actuators and two
// nozzle angles that tilt the thrust and add pitching and yawing moments. Runs at 20 Hz.
#include "StabilityJet.h"
#include "ZivaZizevUziz.h"

#include <algorithm>
#include <cmath>

namespace {

// The order must match the input names in kThrustVectoringBlock, since the program fills the array
// in the order of that string. The same holds for Output.
enum Input {
    dElevator, dAileron, dRudder, dThrottle, dtPitch, dtYaw, Flap, Gear, Rho, Velocity,
    P, Q, R, alpha, beta, Fgx, Fgy, Fgz, Mgx, Mgy, Mgz
};
enum Output { udot, vdot, wdot, Pdot, Qdot, Rdot, eng, fuel, dele, dail, drud, dtPitchOut, dtYawOut };
// xEX comes last in the parameter names, so kJetParameterCount must equal the 39 names before it.
enum Parameter { kXEx = kJetParameterCount };

// Must stay 1 / nRate of the block below: 20 Hz gives 0.05 s. Actuator travel and JetEngineStep
// both depend on it.
constexpr double kDt = 0.05;

struct ThrustVectoringState {
    JetState jet;
    double elevator = 0.0, aileron = 0.0, rudder = 0.0;  // actuator positions
    double nozzlePitch = 0.0, nozzleYaw = 0.0;
};

// Carries actuator positions, engine state, fuel and the last accelerations from one step to the
// next, so ThrustVectoringInit has to run before the first step.
ThrustVectoringState g_state;

// Moves an actuator towards its command at no more than 1 per second, within +-limit.
double MoveActuator(double position, double command, double limit)
{
    // An error of 0.3 gives 6, cut to 1, so the actuator moves 0.05. An error of 0.02 gives 0.4
    // and a move of 0.02, landing exactly on the command. Gain times kDt is 1, so it cannot
    // overshoot.
    position += kDt * JetClamp(20.0 * (command - position), -1.0, 1.0);
    return JetClamp(position, -limit, limit);
}

// Lift effectiveness against alpha: falls linearly from 0.45 rad to nothing at 0.9 rad.
double LiftFactor(double a)
{
    if (a >= -0.45 && a <= 0.45)
        return 1.0;
    a = std::fabs(a);
    double base = 1.0;
    // Past a right angle the air meets the wing from behind: the angle is mirrored about pi and
    // half the effect remains. For 3.0 rad, a becomes about 0.14 and the result is 0.5.
    if (a > 1.570796327) {
        a = 3.141592654 - a;
        base = 0.5;
    }
    if (a <= 0.45)
        return base;
    // The slope is 1/0.45, which joins both ends without a jump: 1 at 0.45, 0.5 at 0.675, 0 at
    // 0.9, each times base.
    if (a <= 0.9)
        return base * (2.0 - 2.2222222222222223 * a);
    return 0.0;
}

}  // namespace

void SinCos(double angle, double* sine, double* cosine)
{
    *sine = std::sin(angle);
    *cosine = std::cos(angle);
}

int ThrustVectoringInit(double* in, double* out, double* par)
{
    (void)in;
    ThrustVectoringState& s = g_state;
    JetInitState(s.jet, par);
    s.elevator = s.aileron = s.rudder = s.nozzlePitch = s.nozzleYaw = 0.0;
    for (int i = udot; i <= Rdot; ++i)
        out[i] = 0.0;
    out[eng] = 0.0;
    out[fuel] = 1.0;
    return 1;
}

int ThrustVectoringStep(double* in, double* out, double* par)
{
    ThrustVectoringState& s = g_state;
    JetState& jet = s.jet;
    jet.p = in[P];
    jet.q = in[Q];
    jet.r = in[R];
    const double p = jet.p, q = jet.q, r = jet.r;
    const double v = in[Velocity] * 1.68;
    const double v2 = v * v;
    // 1/V is deliberately not guarded: the clamp at 10 below bounds it (+0 reads as +infinity).
    const double inverseV = v != 0.0 ? 1.0 / v : HUGE_VAL;
    const double a = in[alpha];
    const double b = in[beta];
    double sinA = 0.0, cosA = 0.0;
    SinCos(a, &sinA, &cosA);
    // Taken before the engine step and fuel burn below, so a change they make to the weight counts
    // from the next step.
    const double mass = jet.weight * kJetSlugsPerPound;

    const double k1 = LiftFactor(a);
    const double k2 = JetControlFactor(a);

    s.elevator = MoveActuator(s.elevator, in[dElevator], 0.37);
    s.aileron = MoveActuator(s.aileron, in[dAileron], 0.53);
    s.rudder = MoveActuator(s.rudder, in[dRudder], 0.19);
    // The flight-control block limits its surface commands but not its nozzle angles, so the
    // nozzle limit is applied here.
    s.nozzlePitch = MoveActuator(s.nozzlePitch, in[dtPitch], 0.19);
    s.nozzleYaw = MoveActuator(s.nozzleYaw, in[dtYaw], 0.19);
    const double flap = JetClamp(in[Flap], 0.0, 1.0);
    const double gear = JetClamp(in[Gear], 0.0, 1.0);
    const double de = s.elevator, da = s.aileron, dr = s.rudder;

    const JetThrust engine = JetEngineStep(jet, in[dThrottle], k2, par, kDt);
    const double thrust = engine.thrust;
    // With the engine stopped or without power the thrust stays on the x axis. Otherwise the two
    // angles turn it without changing its size: at pitch 0.19 and yaw 0, tx is about 0.982 and tz
    // about -0.189 of the thrust.
    double tx = thrust, ty = 0.0, tz = 0.0;
    if (engine.running && jet.power > 0.0) {
        double sinY = 0.0, cosY = 0.0, sinP = 0.0, cosP = 0.0;
        SinCos(s.nozzleYaw, &sinY, &cosY);
        SinCos(s.nozzlePitch, &sinP, &cosP);
        tx = thrust * cosY * cosP;
        ty = thrust * sinY * cosP;
        tz = -thrust * cosY * sinP;
    }
    JetBurnFuel(jet, engine.burn);

    const double cd = par[kDB] + par[kDa] * a + par[kDf] * flap + par[kDg] * gear;
    const double cl = k1 * (par[kLB] + par[kLa] * a + par[kLf] * flap) + k2 * par[kLe] * de;
    // Turns lift and drag from the airflow direction into body axes. At alpha 0, cx is -cd and cz
    // is cl; cz points up, hence the minus sign where z is formed.
    const double cx = cl * sinA - cd * cosA;
    const double cz = cl * cosA + cd * sinA;
    const double cy = par[kSb] * b + par[kSr] * dr;
    // The cap holds h to 5 at most. With an infinite h, a zero rate or a zero qs would turn the
    // damping terms into NaN.
    const double h = 0.5 * std::min(inverseV, 10.0);
    const double cm = k1 * (par[kPB] + par[kPa] * a) + k2 * (par[kPe] * de + par[kPf] * flap + par[kPg] * gear) +
                      par[kPd] * par[kMc] * q * h;
    const double cRoll = par[kRb] * b + k2 * (par[kRi] * da + par[kRr] * dr) + par[kRd] * par[kWs] * p * h;
    const double cYaw = par[kYb] * b + k2 * par[kYr] * dr + k1 * par[kYd] * par[kWs] * r * h;
    // Below a speed of about 3.2 (v2 under 10) there are no aerodynamic forces or moments.
    const double qs = v2 < 10.0 ? 0.0 : 0.5 * in[Rho] * v2 * par[kWa];

    const double x = qs * cx;
    const double y = qs * cy;
    const double z = -qs * cz;
    const double ix = par[kIx], iy = par[kIy], iz = par[kIz], iw = par[kIw], xEx = par[kXEx];
    JetCheckDivisors(jet, "vectorjet", mass, ix, iy, iz);
    jet.acc[0] = SafeQuotient(x + tx, mass) + in[Fgx];
    jet.acc[1] = SafeQuotient(y + ty, mass) + in[Fgy];
    jet.acc[2] = SafeQuotient(z + tz, mass) + in[Fgz];

    // Roll and yaw acceleration depend on each other through iw. Roll uses the yaw value of the
    // last step, then yaw uses the new roll value, so acc[3] must be computed before acc[5].
    const double previousRdot = jet.acc[5];
    jet.acc[4] = SafeQuotient(iw * (r * r - q * q) - (iz - ix) * r * q + qs * par[kMc] * cm - xEx * tz, iy) + in[Mgy];
    jet.acc[3] = SafeQuotient(-(iy - iz) * q * r + iw * (p * q - previousRdot) + qs * par[kWs] * cRoll, ix) + in[Mgx];
    jet.acc[5] =
        SafeQuotient(-(ix - iy) * p * q + iw * (jet.acc[3] + q * r) + qs * par[kWs] * cYaw + xEx * ty, iz) + in[Mgz];

    for (int i = udot; i <= Rdot; ++i)
        out[i] = jet.acc[i];
    out[eng] = JetEngineOutput(jet, par);
    // An empty initial tank would make the fraction 0/0; it reads as empty.
    out[fuel] = jet.initialFuel != 0.0 ? jet.fuel / jet.initialFuel : 0.0;
    out[dele] = s.elevator;
    out[dail] = s.aileron;
    out[drud] = s.rudder;
    out[dtPitchOut] = s.nozzlePitch;
    out[dtYawOut] = s.nozzleYaw;
    return 1;
}

namespace {
const CBlockDescriptor kThrustVectoringBlock = {
    1,
    "Thrust Vectoring Morvex",
    "dElevator dAileron dRudder dThrottle dtPitch dtYaw Flap Gear Rho Velocity P Q R alpha beta Fgx Fgy Fgz Mgx "
    "Mgy Mgz",
    "udot vdot wdot Pdot Qdot Rdot eng fuel dele dail drud dtPitchOut dtYawOut",
    "DB Da Df Dg LB La Le Lf PB Pa Pd Pe Pf Pg Rb Rd Ri Rr Sb Sr Yb Yd Yr ix iy iz iw ms fu ffIDL ffMIL ffAB we "
    "thIDL thMIL thAB mc wa ws xEX",
    20,
    ThrustVectoringInit,
    ThrustVectoringStep,
};
}  // namespace

// Written without braces, extern "C" gives these constants external linkage. A plain const would
// be local to this file, and the program could not find it by name.
extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kThrustVectoringBlock};
