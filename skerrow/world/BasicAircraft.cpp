/*
 * Computes the linear and angular accelerations of a simple jet aircraft from its commands, air
 * data and ground loads. A step derives lift and control factors from alpha, moves the engine
 * spool towards the throttle, burns fuel, and turns force and moment coefficients into
 * accelerations. Fuel, weight, spool and the last accelerations live in the single g_state, so
 * BasicAircraftInit must run before the first step. Velocity and attitude are not integrated here;
 * they come in as inputs.
 */
#include "world/BasicAircraft.h"

#include <algorithm>
#include <cmath>

const char kBasicAircraftInputs[] =
    "dElevator dAileron dRudder dThrottle Flap Gear Rho Velocity P Q R alpha beta Fgx Fgy Fgz Mgx Mgy Mgz";
const char kBasicAircraftOutputs[] = "udot vdot wdot Pdot Qdot Rdot eng fuel sfc01 sfc02 sfc03 sfc04 sfc05 sfc06 sfc07 sfc08";

namespace {

// Wing area ft2, span ft, chord ft; inertias slug ft2; start fuel and weight lb.
constexpr double kArea = 400.0;
constexpr double kSpan = 38.7;
constexpr double kChord = 9.3;
constexpr double kStartFuel = 9860.0;
constexpr double kStartWeight = 31690.0;
constexpr double kGravity = 32.174;
constexpr double kStep = 0.02;
constexpr double kHalfPi = 1.570796327;
constexpr double kPi = 3.141592654;
constexpr double kQuarterTurn = 0.7853981633975;
constexpr double kSixthTurn = 1.0471975511966667;

basic_aircraft_state g_state{};

double Limit(double v, double limit) { return v < -limit ? -limit : (v > limit ? limit : v); }

// Lift left over as the wing stalls, and what is left of it inverted.
double LiftFactor(double alpha)
{
    // Two reductions multiply: at alpha 0.675 the first gives 2 - 1.5 = 0.5 and the second 1 -
    // 0.2212 / 0.5932 = 0.627, so 0.314 is left. From 0.9 on nothing is. Past a quarter turn the
    // angle is mirrored, so 3.0 counts as 0.1416 and gives 0.5.
    double l = 1.0;
    double a = std::fabs(alpha);
    if (a > 0.45) {
        if (a > kHalfPi) {
            a = kPi - a;
            l = 0.5;
        }
        if (a > 0.45) l = (2.0 - a / 0.45) * l;
        if (a > 0.9) l = 0.0;
    }
    if (a > 0.4538) l = a >= 1.047 ? 0.0 : (1.0 - (a - 0.4538) / 0.5932) * l;
    return l;
}

// Control effectiveness; negative when flying backwards.
double ControlFactor(double alpha)
{
    // Full up to 0.6, then falling linearly to 0 at 1.2: 0.9 gives 0.5. At alpha 2.4 the mirrored
    // angle is 0.742 and the result -0.764, which is also below the -0.3 that stops the engine in
    // BasicAircraftStep.
    double c = 1.0;
    double b = std::fabs(alpha);
    if (b > 0.6) {
        if (b > kHalfPi) {
            b = kPi - b;
            c = -1.0;
        }
        if (b > 0.6) c = (2.0 - b / 0.6) * c;
        if (b > 1.2) c = 0.0;
    }
    return c;
}

}  // namespace

const basic_aircraft_state& BasicAircraftState() { return g_state; }

int BasicAircraftInit(double*, double* out, double*)
{
    g_state = basic_aircraft_state{};
    g_state.fuel = kStartFuel;
    g_state.weight = kStartWeight;
    for (int i = 0; i < 6; ++i) out[i] = 0.0;
    out[6] = 2.0 * g_state.spool;
    out[7] = g_state.fuel;
    for (int i = 8; i < 16; ++i) out[i] = 0.0;
    return 1;
}

int BasicAircraftStep(double* in, double* out, double*)
{
    basic_aircraft_state& s = g_state;
    const double dE = in[0], dA = in[1], dR = in[2], dThrottle = in[3];
    const double flap = in[4], gear = in[5], rho = in[6];
    const double P = in[8], Q = in[9], R = in[10], alpha = in[11], beta = in[12];
    s.p = P;
    s.q = Q;
    s.r = R;
    const double V = in[7] * 1.68;
    const double V2 = V * V;
    const double iV = V != 0.0 ? 1.0 / V : 0.0;
    const double sa = std::sin(alpha), ca = std::cos(alpha);
    // Taken before this step's fuel is burned, so the accelerations below use the weight left by
    // the previous step.
    const double mass = s.weight / kGravity;

    const double l = LiftFactor(alpha);
    const double c = ControlFactor(alpha);

    double flow, thrust;
    // The count is set again on each step the condition holds, so the engine stays off for 150
    // steps, 3 s, counted from the last such step.
    if (c < -0.3 || !(s.fuel > 0.0)) s.engine_off = 150;
    if (s.engine_off != 0) {
        --s.engine_off;
        flow = 0.0555555556;
        thrust = 0.0;
        s.spool = 0.0;
    } else {
        const double t = std::clamp(dThrottle, 0.0, 1.0);
        const double e = t - s.spool;
        // A large throttle demand is followed more slowly: k falls from 1 at a difference of
        // 0.55046 to 0.1 at 0.73394. From rest at full throttle the first step adds 0.1 * 1 * 0.02
        // = 0.002 to the spool; a difference of 0.5 would add 0.01.
        const double k = e < 0.55046 ? 1.0 : (e > 0.73394 ? 0.1 : 1.0 - (e - 0.55046) * 4.905);
        s.spool += k * e * kStep;
        const double sp = s.spool;
        // The two thrust lines meet at half spool, where both give 18,000; spool 0.75 gives x =
        // 0.5 and 25,000.
        if (sp > 0.5) {
            const double x = (sp - 0.5) * 2.0;
            flow = (x * 5000.0 * kStep + 10000.0) / 3600.0;
            thrust = x * 14000.0 + 18000.0;
        } else {
            const double x = 2.0 * sp;
            flow = (x * 9800.0 * kStep + 200.0) / 3600.0;
            thrust = x * 17800.0 + 200.0;
        }
    }

    if (s.fuel - flow > 0.0) {
        s.weight -= flow;
        s.fuel -= flow;
    } else {
        // Only the fuel that is left comes off the weight, so the weight ends at 31,690 - 9,860 =
        // 21,830 and goes no lower.
        s.weight -= s.fuel;
        s.fuel = 0.0;
        s.spool = 0.0;
    }

    const double CY = -0.445 * beta + 0.0438 * dR;
    const double CD = 0.15 * alpha + 0.015 + 0.1514 * flap + 0.1514 * gear;
    const double CL = 0.16 * l + 4.88 * alpha * l + 0.01 * dE * c + 0.4315 * flap * l;
    const double CX = CL * sa - CD * ca;
    const double CZ = CD * sa + CL * ca;
    // Half of 1 / V scales the damping terms; the cap of 10 keeps them bounded as V nears zero.
    const double h = 0.5 * std::min(iV, 10.0);
    const double Cm = 0.0 * l - 0.0121 * alpha * (2.0 * (1.0 - l) + 1.0) - 0.0841 * dE * c - 0.0007 * flap * c -
                      0.0233 * gear * c - 31.635 * h * kChord * Q;
    const double Cl = -0.072 * beta - 0.04 * dA * c + 0.0102 * dR * c - 0.588 * h * kSpan * P;
    const double Cn = 0.07 * beta - 0.0115 * dR * c - 0.864 * l * h * kSpan * R;

    // Below about 3.2 ft/s the air loads are dropped, leaving thrust, ground loads and the inertia
    // terms.
    const double qS = V2 < 10.0 ? 0.0 : 0.5 * rho * kArea * V2;

    // The ground loads come as accelerations (linear and angular): they are added, not divided.
    const double udot = (CX * qS + thrust) / mass + in[13];
    // Gravity is in none of the three linear results; CBEnvironment::InputsToCraft adds it to the
    // accelerations it receives.
    const double vdot = CY * qS / mass + in[14];
    const double wdot = -CZ * qS / mass + in[15];

    const double Qdot = (-114800.0 * R * P + 5600.0 * (R * R - Q * Q) + Cm * qS * kChord) / 122200.0 + in[17];
    // Pdot and Rdot depend on each other. Pdot takes the Rdot of the previous step from s.out[5],
    // and Rdot then uses the new Pdot, so this order matters.
    const double Pdot = (17600.0 * Q * R + 5600.0 * (Q * P - s.out[5]) + Cl * qS * kSpan) / 25000.0 + in[16];
    const double Rdot = (97200.0 * P * Q + 5600.0 * (R * Q + Pdot) + Cn * qS * kSpan) / 139800.0 + in[18];

    const double results[6] = {udot, vdot, wdot, Pdot, Qdot, Rdot};
    for (int i = 0; i < 6; ++i) out[i] = s.out[i] = results[i];
    out[6] = 2.0 * s.spool;
    out[7] = s.fuel;

    out[8] = -Limit(dR, kQuarterTurn);
    out[15] = out[8];
    // Elevator and aileron commands are mixed into two surfaces: dE 0.2 and dA 0.5 give -0.05 here
    // and 0.15 in out[12].
    out[9] = -Limit((dE - 0.2 * dA) * 0.5, kQuarterTurn);
    out[12] = -Limit((-dE - 0.2 * dA) * 0.5, kQuarterTurn);
    out[10] = Limit(-dA - flap, kSixthTurn);
    out[13] = Limit(dA - flap, kSixthTurn);
    return 1;
}
