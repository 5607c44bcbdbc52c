#pragma once
// The built-in simple aircraft model: surface and throttle commands, air data and ground loads in,
// body accelerations, angular accelerations, engine, fuel and surface animation values out. The
// model state is module-wide (one "Basic Aircraft" block runs at a time).

// in: dElevator dAileron dRudder dThrottle Flap Gear Rho Velocity P Q R alpha beta Fgx Fgy Fgz Mgx Mgy Mgz
// out: udot vdot wdot Pdot Qdot Rdot eng fuel sfc01 .. sfc08
int BasicAircraftInit(double* in, double* out, double* parameters);
// One 0.02 s step.
int BasicAircraftStep(double* in, double* out, double* parameters);

extern const char kBasicAircraftInputs[];
extern const char kBasicAircraftOutputs[];

// Model state, for tests and the chart of a run.
struct basic_aircraft_state {
    double fuel;          // lb
    double weight;        // lb
    double spool;         // 0..1
    int engine_off;       // steps left with the engine off
    double p, q, r;       // last body rates
    double out[6];        // last udot, vdot, wdot, Pdot, Qdot, Rdot
};
const basic_aircraft_state& BasicAircraftState();
