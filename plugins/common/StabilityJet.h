// Parts shared by the two stability-derivative jet models (vectorjet, basicjet): the parameter
// order they have in common, the model state, the control-effectiveness factor, the lagged
// engine and the fuel burn. Header-only so that each plug-in stays one self-contained library.
#ifndef TOVREK_PLUGINS_STABILITYJET_H
#define TOVREK_PLUGINS_STABILITYJET_H

#include "SafeDivide.h"

#include <cmath>

// Positions of the parameters both models list first, in this order.
enum JetParameter {
    kDB, kDa, kDf, kDg,
    kLB, kLa, kLe, kLf,
    kPB, kPa, kPd, kPe, kPf, kPg,
    kRb, kRd, kRi, kRr,
    kSb, kSr,
    kYb, kYd, kYr,
    kIx, kIy, kIz, kIw,
    kMs, kFu,
    kFfIdle, kFfMil, kFfAb,
    kWe,
    kThIdle, kThMil, kThAb,
    kMc, kWa, kWs,
    kJetParameterCount
};

// Weight in pounds to mass in slugs (1 / 32.174).
constexpr double kJetSlugsPerPound = 0.031080997078386276;

// One model's library state; every block made from the library shares it.
struct JetState {
    double initialFuel = 0.0;
    double initialWeight = 0.0;
    double fuel = 0.0;
    double weight = 0.0;
    double power = 0.0;  // engine power level 0..1
    int restartCounter = 0;
    double acc[6] = {};  // udot vdot wdot Pdot Qdot Rdot of the last step
    double p = 0.0, q = 0.0, r = 0.0;
    DivisorGuard divisors;  // zero mass or inertia, told once per run
};

inline void JetInitState(JetState& s, const double* par)
{
    s.initialFuel = s.fuel = par[kFu];
    s.initialWeight = s.weight = par[kFu] + par[kWe];
    for (double& a : s.acc)
        a = 0.0;
    s.p = s.q = s.r = 0.0;
    s.power = 0.0;
    s.restartCounter = 0;
    s.divisors.Reset();
}

inline double JetClamp(double x, double lo, double hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// Effectiveness of the control surfaces against alpha; negative in reversed flow.
inline double JetControlFactor(double alpha)
{
    if (alpha >= -0.6 && alpha <= 0.6)
        return 1.0;
    double a = std::fabs(alpha);
    double base = 1.0;
    if (a > 1.570796327) {
        a = 3.141592654 - a;
        base = -1.0;
    }
    if (a <= 0.6)
        return base;
    if (a <= 1.2)
        return base * (2.0 - 1.6666666666666667 * a);
    return 0.0;
}

struct JetThrust {
    double thrust;  // along the engine axis
    double burn;    // fuel burned this step
    bool running;
};

// Engine for one step: flame-out and restart delay, power lag towards the throttle, thrust and
// fuel flow by power. The restart counter keeps the engine off 149 steps after the last step
// with an off condition.
inline JetThrust JetEngineStep(JetState& s, double throttleCommand, double k2, const double* par, double dt)
{
    const double c = JetClamp(throttleCommand, 0.0, 1.0);
    bool running = false;
    if (k2 < -0.3 || s.fuel <= 0.0)
        s.restartCounter = 149;
    else if (s.restartCounter != 0)
        --s.restartCounter;
    else
        running = true;

    JetThrust out{0.0, 0.0, running};
    if (!running) {
        s.power = 0.0;
        out.thrust = par[kThIdle] <= 0.0 ? par[kThIdle] : 0.0;
        out.burn = par[kFfIdle] / 3600.0;
        return out;
    }
    const double d = c - s.power;
    // Large steps of throttle spool slowly: full rate below 0.55046, a tenth above 0.73394.
    double rateFactor = 1.0;
    if (d > 0.73394)
        rateFactor = 0.1;
    else if (d >= 0.55046)
        rateFactor = 1.0 - 4.905 * (d - 0.55046);
    s.power += d * rateFactor * dt;
    if (s.power > 0.5) {
        const double x = 2.0 * (s.power - 0.5);
        out.burn = (par[kFfMil] + (par[kFfAb] - par[kFfMil]) * x * dt) / 3600.0;
        out.thrust = par[kThMil] + (par[kThAb] - par[kThMil]) * x;
    } else {
        const double x = 2.0 * s.power;
        out.burn = (par[kFfIdle] + (par[kFfMil] - par[kFfIdle]) * x * dt) / 3600.0;
        out.thrust = par[kThIdle] + (par[kThMil] - par[kThIdle]) * x;
    }
    return out;
}

// Burns f pounds of fuel; running dry leaves the empty weight and stops the engine.
inline void JetBurnFuel(JetState& s, double f)
{
    if (s.fuel - f > 0.0) {
        s.fuel -= f;
        s.weight -= f;
    } else {
        s.weight -= s.fuel;
        s.fuel = 0.0;
        s.power = 0.0;
    }
}

inline double JetEngineOutput(const JetState& s, const double* par)
{
    return par[kThAb] > par[kThMil] ? s.power * 2.0 : s.power * 1.0;
}

// Names a zero mass or moment of inertia once per run; SafeQuotient makes its quotients zero.
inline void JetCheckDivisors(JetState& s, const char* model, double mass, double ix, double iy, double iz)
{
    s.divisors.Check(model, {{"mass", mass}, {"ix", ix}, {"iy", iy}, {"iz", iz}});
}

#endif
