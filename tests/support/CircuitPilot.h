#pragma once
// A test pilot that flies the demo jet once round the demo airport: the take-off roll east from the
// middle of the runway, rotation, a climb above 1,000 feet on a line south of the runway, a left
// turn back, the approach west along the runway's centre line, the flare, touchdown, and full
// brakes to rest.
//
// It reads what the Environment block publishes and answers with the pilot's controls: the stick
// (the signs of the program's stick fields: positive pitch is nose up, positive roll rolls right),
// the throttle, flaps, gear and brakes. It keeps no clock of its own: each answer uses the
// simulated time it is given, so it flies alike whether it is asked every 20 ms of simulated time
// or only at the frames a slow machine draws.
#include <algorithm>
#include <cmath>
#include <optional>

namespace testsupport {

// What the pilot reads, as the Environment publishes it.
struct CircuitInputs {
    double time = 0.0;   // ElapsedTime, seconds
    double east = 0.0;   // Rel_Pos_E, feet from the airport's origin, the runway's middle
    double north = 0.0;  // Rel_Pos_N
    double agl = 0.0;    // AltAGL, feet
    double knots = 0.0;  // Velocity
    double alpha = 0.0;  // alpha_deg
    double theta = 0.0;  // degrees
    double phi = 0.0;    // degrees
    double psi = 0.0;    // degrees, counted on through whole turns
    double p = 0.0;      // roll rate, rad/s
    double q = 0.0;      // pitch rate, rad/s
    bool onGround = false;  // WtMLG
};

// Reads the inputs through out(name), which gives an Environment output by its name.
template <class Out>
CircuitInputs ReadCircuitInputs(Out out)
{
    CircuitInputs in;
    in.time = out("ElapsedTime");
    in.east = out("Rel_Pos_E");
    in.north = out("Rel_Pos_N");
    in.agl = out("AltAGL");
    in.knots = out("Velocity");
    in.alpha = out("alpha_deg");
    in.theta = out("Theta");
    in.phi = out("Phi");
    in.psi = out("Psi");
    in.p = out("P");
    in.q = out("Q");
    in.onGround = out("WtMLG") != 0.0;
    return in;
}

struct CircuitControls {
    double pitch = 0.0;  // stick, -1..1
    double roll = 0.0;
    double throttle = 0.0;
    double flap = 0.0;
    double brake = 0.0;
    bool gearDown = true;
};

class CircuitPilot {
public:
    enum Phase { kRoll, kClimb, kTurn, kApproach, kFlare, kRollOut, kStopped };

    // The runway's ends (feet east of its middle) and where the approach aims to touch down.
    static constexpr double kRunwayHalfLength = 4000.0;
    static constexpr double kRunwayHalfWidth = 100.0;
    static constexpr double kAimEast = 2800.0;
    static constexpr double kCircuitHeight = 1100.0;
    // The line flown out, south of the runway by about the turn's width, and where the turn starts.
    static constexpr double kOutboundNorth = -5000.0;
    static constexpr double kTurnEast = 11000.0;

    CircuitControls Fly(const CircuitInputs& in)
    {
        // The climb rate over at least a fifth of a second: the position comes in steps of a few
        // hundredths of a foot, too coarse for the change over one 5 ms tick.
        m_dt = m_previous < 0.0 ? 0.0 : std::max(0.0, in.time - m_previous);
        m_previous = in.time;
        if (m_last < 0.0) {
            m_last = in.time;
            m_lastAgl = in.agl;
        } else if (in.time - m_last >= 0.2) {
            m_climb = (in.agl - m_lastAgl) / (in.time - m_last);
            m_last = in.time;
            m_lastAgl = in.agl;
        }
        // Slowly learns the attitude above the flight path that the asked climb needs.
        if (m_dt > 0.0 && m_climbAsked.has_value() && !in.onGround)
            m_trim = std::clamp(m_trim + 0.03 * (*m_climbAsked - m_climb) * m_dt, -5.0, 15.0);
        m_climbAsked.reset();
        m_highest = std::max(m_highest, in.agl);

        CircuitControls c;
        c.gearDown = m_phase == kRoll || m_phase == kApproach || m_phase == kFlare || m_phase == kRollOut ||
                     m_phase == kStopped || in.agl < 150.0;
        switch (m_phase) {
        case kRoll:
            c.throttle = 1.0;
            // Rotate firmly, then hold the climb attitude.
            c.pitch = 0.0;
            if (in.knots > 135.0) c.pitch = in.theta < 6.0 && !m_rotated ? 1.0 : Attitude(in, 10.0);
            m_rotated = m_rotated || in.theta >= 6.0;
            Wings(in, 0.0, c);
            if (!in.onGround && in.agl > 30.0) m_phase = kClimb;
            break;
        case kClimb: {
            const double climb = std::clamp(0.25 * (kCircuitHeight - in.agl), -20.0, 60.0);
            c.pitch = PathAttitude(in, climb);
            c.throttle = Speed(in, 200.0);
            Track(in, 90.0, kOutboundNorth - in.north, c, 30.0);
            if (in.east > kTurnEast) m_phase = kTurn;
            break;
        }
        case kTurn: {
            // A steady left turn until heading back west.
            const double climb = std::clamp(0.25 * (kCircuitHeight - in.agl), -20.0, 20.0);
            c.pitch = PathAttitude(in, climb);
            c.throttle = Speed(in, 200.0);
            Wings(in, -55.0, c);
            const double back = std::remainder(in.psi - 270.0, 360.0);
            if (std::fabs(back) < 30.0) m_phase = kApproach;
            break;
        }
        case kApproach: {
            // Along the centre line towards the west, on a 4-degree path to the aiming point.
            const double distance = in.east - kAimEast;
            const double path = std::clamp(std::tan(4.0 * kRad) * distance, 0.0, kCircuitHeight);
            const double groundFps = in.knots * 1.6878;
            // Never sinking faster than 25 ft/s, which the flare could not check in time.
            const double climb = std::clamp(-std::tan(4.0 * kRad) * groundFps + 0.15 * (path - in.agl), -25.0, 10.0);
            c.pitch = PathAttitude(in, climb);
            const bool configured = distance < 14000.0;
            c.flap = configured ? 0.5 : 0.0;
            c.gearDown = configured || in.agl < 150.0;
            c.throttle = Speed(in, configured ? 145.0 : 200.0);
            Track(in, 270.0, in.north, c, 40.0);
            if (in.agl < 100.0) m_phase = kFlare;
            break;
        }
        case kFlare: {
            // The throttle closes and the nose comes up eight degrees as the ground nears, checking
            // the sink of the approach (some 20 to 30 ft/s) to a few feet per second at touchdown,
            // which the gear takes.
            if (!m_flareFrom) m_flareFrom = in.theta;
            const double raise = std::clamp((100.0 - in.agl) / 70.0, 0.0, 1.0);
            c.pitch = Attitude(in, std::min(*m_flareFrom + 8.0 * raise, kFlareMostNoseUp));
            c.flap = 0.5;
            c.throttle = 0.0;
            Track(in, 270.0, in.north, c, 10.0);
            if (in.onGround || in.agl < 6.0) {
                m_phase = kRollOut;
                m_touchdown = {in.east, in.north, -m_climb, in.knots};
            }
            break;
        }
        case kRollOut:
        case kStopped:
            c.throttle = 0.0;
            c.flap = 0.0;
            c.brake = 1.0;
            // The nose wheel down, then hands off.
            c.pitch = in.theta > 1.0 ? -0.3 : 0.0;
            Wings(in, 0.0, c);
            if (in.knots == 0.0) m_phase = kStopped;
            break;
        }
        return c;
    }

    struct Touchdown {
        double east = 0.0, north = 0.0, sink = 0.0, knots = 0.0;
    };

    Phase phase() const { return m_phase; }
    double highest() const { return m_highest; }
    const Touchdown& touchdown() const { return m_touchdown; }
    static const char* Name(Phase p)
    {
        static const char* const names[] = {"roll", "climb", "turn", "approach", "flare", "roll-out", "stopped"};
        return names[p];
    }

private:
    static constexpr double kRad = 0.017453292519943295;
    // The demo jet's tail meets the runway at some 10 degrees nose up with its main wheels on it.
    static constexpr double kFlareMostNoseUp = 8.5;

    // Stick for a pitch attitude (degrees), damped by the pitch rate; the stick it holds learns
    // the trim (the lowered gear alone wants a third of the stick back).
    double Attitude(const CircuitInputs& in, double theta)
    {
        const double error = theta - in.theta;
        if (!in.onGround) m_stickTrim = std::clamp(m_stickTrim + 0.05 * error * m_dt, -0.8, 0.8);
        return std::clamp(m_stickTrim + 0.15 * error - 1.0 * in.q, -1.0, 1.0);
    }
    // Stick for a climb rate (feet per second): the flight path it needs, the learnt attitude above
    // it (more in a bank), and a share of the climb rate still missing.
    double PathAttitude(const CircuitInputs& in, double climb)
    {
        m_climbAsked = climb;
        const double fps = std::max(100.0, in.knots * 1.6878);
        const double gamma = std::asin(std::clamp(climb / fps, -0.5, 0.5)) / kRad;
        const double error = std::clamp(0.1 * (climb - m_climb), -6.0, 6.0);
        return Attitude(in, gamma + m_trim / std::max(0.5, std::cos(in.phi * kRad)) + error);
    }
    // Throttle for an airspeed (knots).
    static double Speed(const CircuitInputs& in, double knots) { return std::clamp(0.45 + 0.03 * (knots - in.knots), 0.0, 1.0); }
    // Stick for a bank angle (degrees), damped by the roll rate.
    static void Wings(const CircuitInputs& in, double phi, CircuitControls& c)
    {
        c.roll = std::clamp(0.015 * (phi - in.phi) - 0.15 * in.p, -0.5, 0.5);
    }
    // Bank to fly along a line on a heading, from feet to the right of it.
    static void Track(const CircuitInputs& in, double heading, double rightOfLine, CircuitControls& c, double maxBank)
    {
        const double wanted = heading - std::clamp(0.03 * rightOfLine, -50.0, 50.0);
        const double error = std::remainder(wanted - in.psi, 360.0);
        Wings(in, std::clamp(2.0 * error, -maxBank, maxBank), c);
    }

    Phase m_phase = kRoll;
    double m_last = -1.0;
    double m_previous = -1.0;
    double m_lastAgl = 0.0;
    double m_climb = 0.0;
    double m_highest = 0.0;
    double m_trim = 4.0;  // the attitude above the flight path, degrees
    double m_dt = 0.0;
    double m_stickTrim = 0.0;
    bool m_rotated = false;
    std::optional<double> m_climbAsked;
    std::optional<double> m_flareFrom;
    Touchdown m_touchdown;
};

}  // namespace testsupport
