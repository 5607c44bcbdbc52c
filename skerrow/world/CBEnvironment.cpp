/*
 * Moves the user's own craft through the world and reports its state, controls and surroundings as
 * block outputs. Initialize places the craft; each Compute takes the inputs over, integrates,
 * checks the result, runs the frame work when it is due and writes the outputs. The motion exists
 * twice: a working copy in dynamics.env that Integrate advances, and a published copy in the craft
 * record that the collision tests see. PublishState copies one way and ResumeFromPublished the
 * other. The record can be released during the collision tests, so m_pCraft may turn null in the
 * middle of a step.
 */
#include "world/CBEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/MessageReporter.h"
#include "engine/SettingNumber.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/WorldUnits.h"
#include "world/Collisions.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/PilotControls.h"
#include "world/Trails.h"
#include "world/Trigonometry.h"

// The order is fixed by the indices InputsToCraft reads: motion at 0 to 5, masks, type, engine and
// fuel at 6 to 10, surfaces from 11, colours from 26, scales from 30, HUD entries from 33.
const char kEnvironmentAccelerationInputs[] =
    "udot vdot wdot Pdot Qdot Rdot InCraftMask InCraftMask2 InCraftType eng fuel sfc01 sfc02 sfc03 sfc04 sfc05 "
    "sfc06 sfc07 sfc08 sfc09 sfc10 sfc11 sfc12 sfc13 sfc14 sfc15 ColorOffsetVehicle ColorFlightPath "
    "ColorRibbonPort ColorRibbonStarboard ScaleX ScaleY ScaleZ HUDEntry01 HUDEntry02 HUDEntry03 HUDEntry04";

// Shares places 0 to 10 with the other layout, but the five air data values at 11 to 15 push
// surfaces, colours, scales and HUD entries back by five.
const char kEnvironmentPositionInputs[] =
    "xpos ypos zpos xrot yrot zrot InCraftMask InCraftMask2 InCraftType eng fuel alpha beta G Velocity M sfc01 "
    "sfc02 sfc03 sfc04 sfc05 sfc06 sfc07 sfc08 sfc09 sfc10 sfc11 sfc12 sfc13 sfc14 sfc15 ColorOffsetVehicle "
    "ColorFlightPath ColorRibbonPort ColorRibbonStarboard ScaleX ScaleY ScaleZ HUDEntry01 HUDEntry02 HUDEntry03 "
    "HUDEntry04";

// These 64 names match out[0] to out[63] in CraftToOutputs one for one; a name added or moved here
// needs the same change there.
const char kEnvironmentOutputs[] =
    "StickPitch StickRoll StickYaw StickThrottle Select Fire Flap Gear WtMLG Brake Fuel Engine E_lon N_lat "
    "Rel_Pos_E Rel_Pos_N Alt AltAGL AltitudeInit u v w Velocity Mach Qbar Rho Gs alpha beta alpha_deg beta_deg P "
    "Q R Theta Phi Psi ElapsedTime frate Fgx Fgy Fgz Mgx Mgy Mgz craftmask craftmask2 craft_type mode Trgt_x "
    "Trgt_y Trgt_z Trgt_az Trgt_el Trgt_vc cam_state cam_type cam_x cam_y cam_z cam_rx cam_ry cam_rz "
    "SelectedEntity";

namespace {

constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kFeetPerUnit = 0.037153706;
constexpr double kUnitsPerDegree = 9830400.0;
constexpr double kGravity = 32.174;
// The throttle of a craft set down on the ground at the start: idle.
constexpr float kStartIdle = 0.001f;
// Airspeed (feet per second) below which alpha and beta read 0: too little flow for a direction.
constexpr double kAirDataSpeed = 10.0;
// The load factors (g) the airframe takes before it breaks up: a fighter's limits of +8 g and
// -4 g with the usual margin of one half on top.
constexpr double kLoadLimitUp = 12.0;
constexpr double kLoadLimitDown = -6.0;
// The speed (feet per second) at which a tumbling wreck's drag takes its weight.
constexpr double kWreckTerminalSpeed = 300.0;
// A full turn is 65,536 angle units, so 16,384 units are 90 degrees.
constexpr double kRadiansPerAngleUnit = 0.0000958738;
constexpr double kDegreesPerAngleUnit = 0.005493164;
constexpr double kPi = 3.141592654;
// Beyond these no motion input is physical: 1,000 g or rad/s^2, and positions (feet) or angles
// (radians) past ten times the earth's circumference.
constexpr double kAccelerationBound = 32174.0;
constexpr double kPositionBound = 1.3e9;
// Nor is an integrated state beyond these: speeds past four times orbital speed (ft/s), and body
// rates past eight turns a second (rad/s), where a wing tip 15 feet out would pull 1,000 g.
constexpr double kSpeedBound = 100000.0;
constexpr double kBodyRateBound = 50.0;
// Passed as the default when a setting is read, so that a missing key can be told from one that is
// present.
const char kKeyNotFound[] = "KEY NOT FOUND";

void NoAction() {}
void NoCraft(craft*) {}
void ClearStation(craft* rec) { rec->station = -1; }
void NoCamera(craft*, camera_rec*, hud_data_rec*) {}
void NoCollisions(CCollisionManager*) {}

// Each hook called in this source gets a function here, so the call sites test for no null; a
// replacement must be callable too.
EnvironmentHooks DefaultHooks()
{
    EnvironmentHooks h{};
    h.read_controls = NoAction;
    h.stick_calibrate = NoAction;
    h.station_clear = ClearStation;
    h.appearance = NoCraft;
    h.craft_systems_frame = NoCraft;
    h.orbit_update = NoCamera;
    h.tower_update = NoCamera;
    h.chase_update = NoCamera;
    h.check_craft_collisions = NoCollisions;
    h.check_ground_collisions = NoCollisions;
    return h;
}

EnvironmentHooks g_hooks = DefaultHooks();

// Live blocks, so a released record can be dropped by whichever block holds it.
std::vector<CBEnvironment*>& LiveBlocks()
{
    // Allocated once and not freed, so a block destroyed during program exit can still take itself
    // off the list.
    static auto* blocks = new std::vector<CBEnvironment*>;
    return *blocks;
}
void (*g_previousReleased)(craft*) = nullptr;

// Modulo that stays in 0..m-1 for negative angles too.
int32_t FloorMod(int64_t a, int32_t m)
{
    int64_t r = a % m;
    if (r < 0) r += m;
    return static_cast<int32_t>(r);
}

int32_t AddUnits(int32_t base, double delta)
{
    // The sum is made in unsigned arithmetic, where passing the 32-bit range wraps round; a signed
    // overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(platform::WrapToInt32(delta)));
}

// One axis of the integer-plus-fraction integration: the integer part of the step goes straight
// into the position, the fraction is carried and spills over once it reaches a whole unit.
void StepAxis(int32_t& whole, double& fraction, double step)
{
    // With 0.5 carried, a step of 2.7 adds 2 to the position and makes the fraction 1.2, which
    // spills one more unit and leaves 0.2. trunc rounds towards zero, so negative steps work the
    // same way. The carried fraction and the new one are each below 1 in size, so one spill is
    // enough.
    const double n = std::trunc(step);
    fraction += step - n;
    whole = AddUnits(whole, n);
    if (fraction >= 1.0) {
        fraction -= 1.0;
        whole = AddUnits(whole, 1.0);
    } else if (fraction <= -1.0) {
        fraction += 1.0;
        whole = AddUnits(whole, -1.0);
    }
}

// World y counts from the south pole and the equator lies at 884,736,000 units, where the factor
// is 1. It falls linearly with latitude to 0 at either pole: 45 degrees north is 1.5 times the
// equator's y and gives 0.5.
float LonScale(int32_t y) { return static_cast<float>(1.0 - std::fabs(y * 1.130280671e-9 - 1.0)); }

// Gives 0 instead of infinity where the longitude scale reaches 0, at the poles.
float Inverse(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// Null when no table is loaded or the index lies outside it, so the caller has to test the result.
craft_type_rec* CraftTypeAt(int index)
{
    if (!G.craft_types || index < 0 || index >= G.n_craft_types) return nullptr;
    return G.craft_types[index];
}

uint32_t ColorInput(double v)
{
    // An input that is absent reads as 0, which becomes the same 0xff000000 that ClearCraftState
    // sets.
    const uint32_t c = static_cast<uint32_t>(platform::WrapToInt32(v));
    return c ? c : 0xff000000u;
}

// Zero, negative and NaN all count as 1, so an absent scale input leaves the craft at the general
// object scale.
double ScaleInput(double v) { return (v > 0.0 ? v : 1.0) * G.object_scale; }

}  // namespace

EnvironmentHooks& CBEnvironmentHooks() { return g_hooks; }
void CBEnvironmentResetHooks() { g_hooks = DefaultHooks(); }

CBEnvironment::CBEnvironment(CCollisionManager* collisions, CSimClock* clock)
    : CCodeBlock(nullptr, clock), m_pCollisions(collisions)
{
    SetLabel("Environment");
    SetType(2);
    SetRate(200);
    m_supportedModes = {2, 4};
    m_strDataFile = "Not_Used";
    m_strInitFile = ".\\SimInit.sim.ini";
    m_strInputNames = kEnvironmentAccelerationInputs;
    m_strOutputNames = kEnvironmentOutputs;
    m_strParameterNames.clear();
    ParseSignalNames();
    // OnRecordReleased reaches the blocks through this list; the destructor takes the entry out
    // again.
    LiveBlocks().push_back(this);
}

CBEnvironment::~CBEnvironment()
{
    std::vector<CBEnvironment*>& live = LiveBlocks();
    for (size_t i = 0; i < live.size(); ++i) {
        if (live[i] == this) {
            live.erase(live.begin() + static_cast<long>(i));
            break;
        }
    }
}

void CBEnvironment::InstallReleaseHook()
{
    EntityHooks& hooks = EntityDatabaseHooks();
    // Installing twice would store this hook as its own predecessor and lose the one that was
    // there before.
    if (hooks.record_released == OnRecordReleased) return;
    g_previousReleased = hooks.record_released;
    hooks.record_released = OnRecordReleased;
}

// Clears the pointers to a released record in the blocks that fly it, then passes the call on to
// the hook found at installation. Code that calls anything able to release a craft must read
// m_pCraft again afterwards.
void CBEnvironment::OnRecordReleased(craft* rec)
{
    // Hooks that chain to each other can meet this one again; one pass is enough.
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    for (CBEnvironment* block : LiveBlocks()) {
        if (block->m_pCraft != rec) continue;
        block->m_pCraft = nullptr;
        for (craft*& c : block->m_createdCraft)
            if (c == rec) c = nullptr;
    }
    if (g_previousReleased) g_previousReleased(rec);
    inside = false;
}

// ---------------------------------------------------------------------------------------------
// Configuration

void CBEnvironment::PreReadConfiguration(const std::string& section, const std::string& file, int)
{
    const std::string path = platform::ToNativePath(file);
    std::string value = platform::ProfileGetString(section, "Accelerations", kKeyNotFound, path);
    const std::string where = GetLabel() + ":";
    if (value != kKeyNotFound) {
        G.sim_input_accelerations =
            ReadSettingWholeNumber(where, "Accelerations", value, INT32_MIN, INT32_MAX, G.sim_input_accelerations);
        // The layout flag is kept in G as well as in the block, and Initialize copies it from G at
        // each run start.
        m_bAccelerations = G.sim_input_accelerations;
    }
    value = platform::ProfileGetString(section, "AddInitialAltitudeToZPositions", kKeyNotFound, path);
    if (value != kKeyNotFound)
        m_bAddInitialAltitude = ReadSettingWholeNumber(where, "AddInitialAltitudeToZPositions", value, INT32_MIN,
                                                       INT32_MAX, m_bAddInitialAltitude);
    // Runs even when the key is absent, so the input names agree with the flag in G either way.
    SetInputNames();
}

int CBEnvironment::ReadConfiguration(const std::string&, const std::string&, int) { return 1; }

void CBEnvironment::WriteConfiguration(const std::string& section, const std::string& file)
{
    const std::string path = platform::ToNativePath(file);
    platform::ProfileWriteString(section, "Accelerations", std::to_string(G.sim_input_accelerations), path);
    platform::ProfileWriteString(section, "AddInitialAltitudeToZPositions", std::to_string(m_bAddInitialAltitude),
                                 path);
}

void CBEnvironment::SetInputNames()
{
    // The two layouts give different meanings to the same index, so the names have to be parsed
    // again whenever the flag may have changed.
    m_strInputNames = G.sim_input_accelerations ? kEnvironmentAccelerationInputs : kEnvironmentPositionInputs;
    ParseSignalNames();
}

int CBEnvironment::Prepare()
{
    SetDataReady(1);
    SetConfigured(1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Run

int CBEnvironment::Initialize()
{
    // The flags are reset before StartOwnCraft because placing the craft already reads inputs,
    // integrates and writes outputs. A leftover m_bFrozen would stop the new craft at once, and an
    // old m_bAccelerations would read its inputs in the wrong layout.
    G.sim_clock = 0;
    m_bBadInputLogged = false;
    m_bBadStateLogged = false;
    m_bResetFuel = 1;
    m_bFrozen = 0;
    m_bStandingStart = false;
    m_bAccelerations = G.sim_input_accelerations;
    m_bAtmosphereDirty = 1;
    StartOwnCraft();
    return 1;
}

void CBEnvironment::StartOwnCraft()
{
    AddOwnCraft();
    m_createdCraft.clear();
    if (m_pCraft) m_createdCraft.push_back(m_pCraft);
}

// The order carries the step: inputs or wreck forces set the accelerations, a standing start may
// replace them, Integrate uses them, and the state is checked before any frame work can publish
// it. Without a craft nothing is computed and the outputs keep their last values.
int CBEnvironment::Compute()
{
    if (!m_pCraft) return 1;
    // A wreck no longer listens to the aircraft block, so its inputs are not checked either.
    const bool wreck = m_pCraft->dynamics.env.broken_up != 0;
    const int unsound = wreck ? -1 : FirstUnsoundInput();
    if (wreck) FallAsAWreck();
    else if (unsound >= 0) CrashOnUnsoundInput(unsound);
    else InputsToCraft();
    // Until the aircraft block has computed (its accelerations all still exactly 0) the craft set
    // down at the start stands rather than falls through the first steps.
    if (m_bStandingStart && unsound < 0) {
        const double* in = GetSignals().GetInputs();
        const int n = std::min(GetInputCount(), 6);
        // Exact zeros in the motion inputs mean the aircraft block has not computed yet. The first
        // nonzero value ends the standing start for good, and HoldStill has to follow
        // InputsToCraft because it replaces the accelerations set there.
        m_bStandingStart = in && std::all_of(in, in + n, [](double v) { return v == 0.0; });
        if (m_bStandingStart) HoldStill();
    }
    Integrate();
    const std::string state = UnsoundState();
    if (!state.empty()) CrashOnUnsoundState(state);
    else BreakUpOnOverload();
    // The own craft's frame work (its systems, its contact with the ground) runs at least every
    // kLatestFrame of simulated time: held for half a second between the frames of a loaded
    // machine, the ground's push over-corrects and a craft on the runway tumbles.
    m_dSinceFrame += StepSeconds();
    // The small tolerance absorbs rounding in the summed step times; without it a sum just short
    // of the limit would wait one more step.
    if (m_dSinceFrame >= kLatestFrame - 1e-9) UpdateCraft();
    // Written after any frame work, so the outputs carry the ground forces and the position that
    // the collision tests left.
    CraftToOutputs();
    // UpdateCraft may have released the craft, hence the second test of the pointer.
    if (m_pCraft) m_pCraft->td.step_time = m_dTime;
    return 1;
}

// Returns the index of the first bad input, or -1 when there is none or no input array exists. Any
// input has to be finite; only the first six also have a bound, which depends on the layout.
int CBEnvironment::FirstUnsoundInput() const
{
    const double* in = const_cast<CBEnvironment*>(this)->GetSignals().GetInputs();
    if (!in) return -1;
    const int count = GetInputCount();
    for (int i = 0; i < count; ++i) {
        const double v = in[i];
        // Tested before the bound, because a comparison with NaN is false and would let it
        // through.
        if (!std::isfinite(v)) return i;
        // The first six are the motion: accelerations past a few hundred g (or angular ones past
        // a thousand radians per second squared) or positions and angles past a world's size.
        if (i < 6 && std::fabs(v) > (m_bAccelerations ? kAccelerationBound : kPositionBound)) return i;
    }
    return -1;
}

void CBEnvironment::CrashOnUnsoundInput(int input)
{
    craft* rec = m_pCraft;
    if (!rec) return;
    // The report comes once per run, since Initialize clears the flag, while the crash handling
    // below runs on each step with a bad input.
    if (!m_bBadInputLogged) {
        m_bBadInputLogged = true;
        const double v = GetSignals().GetInputs()[input];
        std::string source = GetInputSource(input);
        const std::string output = GetInputSourceOutput(input);
        if (!output.empty()) source += " output " + output;
        LogLine("Environment input " + GetInputName(input) + " from " + source + " is " +
                (std::isfinite(v) ? "beyond any physical bound (" + std::to_string(v) + ")" : std::string("not finite")) +
                ": the craft is treated as crashed.");
    }
    CrashWhereItIs();
}

// Returns an empty text for a sound state and otherwise the phrase to log. The finite tests come
// first because NaN would pass the bounds that follow them.
std::string CBEnvironment::UnsoundState() const
{
    const craft* rec = m_pCraft;
    if (!rec) return {};
    const env_dynamics_rec& s = rec->dynamics.env;
    auto finite = [](const auto& values) {
        for (const auto& v : values)
            if (!std::isfinite(v)) return false;
        return true;
    };
    const bool dcmFinite = finite(s.dcm[0]) && finite(s.dcm[1]) && finite(s.dcm[2]);
    if (!finite(s.pos_frac)) return "position is not finite";
    if (!finite(s.vel_work) || !finite(s.acc_work) || !finite(s.vel_body) || !finite(s.acc_body))
        return "velocity is not finite";
    if (!finite(s.ang_cont_work) || !finite(s.ang_frac) || !dcmFinite) return "attitude is not finite";
    if (!finite(s.ang_rate_work) || !finite(s.rate_body) || !finite(s.rate_in)) return "rate is not finite";
    // The squares are summed as doubles, since a large but finite float squared could overflow to
    // infinity in single precision.
    auto length = [](const float* v) {
        return std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + static_cast<double>(v[2]) * v[2]);
    };
    const double speed = length(s.vel_body), rate = length(s.rate_body);
    if (speed > kSpeedBound) return "speed is beyond any physical bound (" + std::to_string(speed) + " ft/s)";
    if (rate > kBodyRateBound) return "body rate is beyond any physical bound (" + std::to_string(rate) + " rad/s)";
    // This angle is never reduced to one turn, so a runaway spin shows up here even where the
    // integer angles have wrapped.
    for (double a : s.ang_cont_work)
        if (std::fabs(a) * kRadiansPerAngleUnit > kPositionBound)
            return "attitude is beyond any physical bound (" + std::to_string(a * kDegreesPerAngleUnit) + " degrees)";
    return {};
}

void CBEnvironment::CrashOnUnsoundState(const std::string& what)
{
    craft* rec = m_pCraft;
    if (!rec) return;
    if (!m_bBadStateLogged) {
        m_bBadStateLogged = true;
        LogLine("Environment state " + what + ": the craft is treated as crashed.");
    }
    // The published state is the last sound one: the craft goes on from there, and stops.
    ResumeFromPublished(rec);
    // ResumeFromPublished does not copy the attitude matrix back, so the last published one is
    // restored here; otherwise the bad matrix would stay in the working state.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rec->dynamics.env.dcm[r][c] = rec->axes[r][c];
    CrashWhereItIs();
    // The frame work later in this step publishes the working motion: the wreck must not move on.
    StopMotion(rec->dynamics.env);
}

void CBEnvironment::BreakUpOnOverload()
{
    // Applies only in the accelerations layout and to a craft that is still whole. From the next
    // step on broken_up makes Compute call FallAsAWreck instead of reading the inputs.
    craft* rec = m_pCraft;
    if (!rec || m_bFrozen || !m_bAccelerations || (rec->status & kStatusExploding) || rec->dynamics.env.broken_up)
        return;
    double speed, alpha, beta, load;
    AirData(rec->dynamics.env, speed, alpha, beta, load);
    // Steady level flight has a load of 1 g and free fall 0 g; exactly 12 or exactly -6 is still
    // accepted.
    if (load <= kLoadLimitUp && load >= kLoadLimitDown) return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "Crash: the load factor reached %+.1f g, beyond what the airframe takes (%+.1f g to %+.1f g).", load,
                  kLoadLimitUp, kLoadLimitDown);
    LogLine(text);
    // It keeps the motion it had: frozen where it broke up, the wreck would hang in the sky.
    rec->dynamics.env.broken_up = 1;
}

void CBEnvironment::FallAsAWreck()
{
    craft* rec = m_pCraft;
    if (!rec) return;
    env_dynamics_rec& s = rec->dynamics.env;
    const double vx = s.vel_body[0], vy = s.vel_body[1], vz = s.vel_body[2];
    // Multiplied by the velocity below, this gives a deceleration of g * (speed / 300)^2: at 150
    // ft/s a quarter of g, about 8 ft/s^2, and at 300 ft/s all of it, so a straight fall gains no
    // more speed.
    const double drag = kGravity / (kWreckTerminalSpeed * kWreckTerminalSpeed) * std::sqrt(vx * vx + vy * vy + vz * vz);
    for (int i = 0; i < 3; ++i) {
        // Column 2 of the matrix is the earth's vertical seen along the body axes, so gravity
        // pulls down whatever way the wreck has turned.
        s.acc_body[i] = static_cast<float>(-kGravity * s.dcm[i][2] - drag * s.vel_body[i]);
        // No control moves it: it tumbles on at the rates it had.
        s.rate_in[i] = 0.0f;
    }
    rec->thrust = 0;
    rec->system_bits &= ~0x380u;
}

// Clears velocities, accelerations, rates and the carried angle fractions, but leaves position and
// attitude as they are. The published copy is not touched; it takes these zeros with the next
// PublishState.
void CBEnvironment::StopMotion(env_dynamics_rec& s)
{
    for (int i = 0; i < 3; ++i) {
        s.vel_body[i] = s.acc_body[i] = s.vel_work[i] = s.acc_work[i] = 0.0f;
        s.rate_body[i] = s.rate_in[i] = s.ang_rate_work[i] = 0.0f;
        s.ang_frac[i] = 0.0;
    }
}

void CBEnvironment::CrashWhereItIs()
{
    craft* rec = m_pCraft;
    if (!rec) return;
    // A craft that is already frozen or exploding gets no second explosion; only the freeze is
    // made certain.
    if (m_bFrozen || (rec->status & kStatusExploding)) {
        m_bFrozen = 1;
        return;
    }
    m_bFrozen = 1;
    zephro_explosion_start(rec);
    env_dynamics_rec& s = rec->dynamics.env;
    // The working position goes back to the one in the record with no carried fraction, so the
    // next integration starts exactly there.
    s.pos[0] = rec->Ipos_X;
    s.pos[1] = rec->Ipos_Y;
    s.pos[2] = rec->Ipos_Z;
    for (double& f : s.pos_frac) f = 0.0;
}

int CBEnvironment::FrameUpdate()
{
    // Resets the time since the last frame work, so the call in Compute comes into play only when
    // frames are too far apart.
    UpdateCraft();
    return 1;
}

int CBEnvironment::FrameDraw() { return 1; }

// Places the craft only in run state 4 and then moves the state on to 6, so a second call does not
// add another craft. In other states only the path and ribbon flags and the held-brakes mark are
// reset.
void CBEnvironment::AddOwnCraft()
{
    const ports_menu_entry port = PrepareOwnCraft();
    m_bStartBrakesHeld = false;
    if (G.run_state != 4) return;
    if (!PlaceOwnCraft(port)) return;
    // Set down on the ground, it stands on its brakes until the pilot opens the throttle.
    if (!G.init_state.use) {
        // Comes after PlaceOwnCraft, which sets the brake to 0. CraftToOutputs releases it at the
        // pilot's first move.
        G.brake = 1.0f;
        m_bStartBrakesHeld = true;
    }

    // The inputs come first because HoldStill, called from StandOnTheGround, replaces the
    // accelerations they set; Integrate then uses whichever set remains.
    InputsToCraft();
    StandOnTheGround();
    Integrate();
    // The start point the offsets are measured from, taken before the first outputs: a recorder
    // switched on before the first step reads them to place its recording.
    if (m_pCraft) {
        m_nRefX = m_pCraft->Ipos_X;
        m_nRefY = m_pCraft->Ipos_Y;
    }
    CraftToOutputs();

    ArmOwnCraft();
    G.run_state = 6;
}

void CBEnvironment::StandOnTheGround()
{
    craft* rec = m_pCraft;
    if (!rec || !rec->ground_start || !m_bAccelerations) return;
    // Set down on the runway: the ground test puts it on its gear before anything is shown or
    // recorded, rather than after a first step of free fall.
    PublishState(rec);
    CollideAndResume();
    if (!rec->gear_on_ground || (rec->status & kStatusExploding)) return;
    // No aircraft block has computed yet: the gear carries the weight, and the craft stands.
    HoldStill();
    // Compute keeps the craft standing from here until the motion inputs stop being zero.
    m_bStandingStart = true;
}

void CBEnvironment::HoldStill()
{
    if (!m_pCraft) return;
    // The ground bears the craft's weight: its accelerations are the ground's and gravity's alone.
    env_dynamics_rec& s = m_pCraft->dynamics.env;
    for (int i = 0; i < 3; ++i) {
        // With the wings level this gives a ground force of 32.174 along the body's up axis and
        // none along the others; on a slope the matrix spreads it over the axes.
        s.acc_body[i] = 0.0f;
        s.ground_force_in[i] = static_cast<float>(kGravity * s.dcm[i][2]);
    }
}

ports_menu_entry CBEnvironment::PrepareOwnCraft()
{
    path_hold = 1;
    path_shown = 0;
    ribbons_shown = 0;
    ribbons_hold = 1;

    // An index outside the table leaves the entry all zero instead of reading past the array.
    ports_menu_entry port{};
    if (G.port_index >= 0 && G.port_index < static_cast<int32_t>(sizeof G.ports / sizeof G.ports[0]))
        port = G.ports[G.port_index];
    return port;
}

// Takes a record, resets the controls, works out the start point and fills the record through
// SetupCraft. Returns false, with no craft placed, when no record can be had.
bool CBEnvironment::PlaceOwnCraft(const ports_menu_entry& port)
{
    craft* rec = zephro_dbm_add(1);
    if (!rec) return false;
    G.own_craft = rec;
    G.view_craft = rec;
    ClearCraftState(rec);
    G.stick_roll = G.stick_pitch = G.stick_yaw = 0.0f;
    // An air start flies on at its initial engine setting; a craft set down on the ground starts at
    // idle rather than creeping off at the cruise setting.
    G.throttle = G.init_state.use ? G.init_state.engine + 0.001f : kStartIdle;
    G.flap = 0.0f;
    G.brake = 0.0f;
    G.eye.external = 0;

    G.start_latitude = port.latitude;
    G.start_longitude = port.longitude;
    G.start_altitude = port.elevation + (port.longitude < -130.0f ? 11.1f : 25.8f);

    const init_state_rec& init = G.init_state;
    const double lon = init.use_latlon == 1 ? init.longitude : G.start_longitude;
    const double lat = init.use_latlon == 1 ? init.latitude : G.start_latitude;
    // World coordinates count from 180 degrees west and from the south pole. Longitude -120
    // becomes 60 * 9,830,400 = 589,824,000 and latitude 45 becomes 135 * 9,830,400 =
    // 1,327,104,000.
    double x = std::trunc((lon + 180.0) * kUnitsPerDegree);
    double y = std::trunc((lat + 90.0) * kUnitsPerDegree);
    if (init.use) {
        x += init.x_offset * kUnitsPerFoot;
        y += init.y_offset * kUnitsPerFoot;
    }
    const int32_t X = platform::WrapToInt32(x);
    const int32_t Y = platform::WrapToInt32(y);
    // This height serves only a ground start; SetupCraft replaces it with the initial altitude
    // when an initial state is in use.
    G.start_height = 10;
    const int32_t Z = platform::WrapToInt32(G.start_height * static_cast<double>(G.height_exaggeration) * kUnitsPerFoot);

    EntityDatabaseHooks().terrain_page_in(X, Y);
    G.head_azimuth = G.head_elevation = G.head_roll = 0;
    g_hooks.stick_calibrate();
    g_hooks.station_clear(rec);

    // The legacy start heading is the airport's height figure; a craft set down on a runway
    // lines up with it instead, facing the way nearer to that heading.
    double heading = G.start_altitude;
    // heading goes in with the value set above, which stays in force if the hook writes nothing.
    if (!init.use) CollisionHooksTable().runway_heading(X, Y, &heading);
    SetupCraft(rec, G.craft_type_index, X, Y, Z, heading, 0.0);
    return true;
}

void CBEnvironment::ArmOwnCraft()
{
    zephro_rounds_clear();
    G.altitude_event = 0;
    zephro_apply_display_options();
    path_rearm = 1;
    ribbons_rearm = 1;
}

void CBEnvironment::ClearCraftState(craft* rec)
{
    if (!rec) return;
    env_dynamics_rec& s = rec->dynamics.env;
    rec->Ipos_X = rec->Ipos_Y = rec->Ipos_Z = 0;
    for (int i = 0; i < 3; ++i) {
        s.pos_frac[i] = 0.0;
        s.pos0[i] = 0;
        rec->ang[i] = 0;
        rec->ang_cont[i] = 0.0;
        s.ang_frac[i] = 0.0;
        rec->vel[i] = rec->acc[i] = rec->ang_rate[i] = 0.0f;
    }
    s.floor_pub = 0;
    // A value left from an earlier craft would make Compute drop the new one as a wreck.
    s.broken_up = 0;
    for (float& v : s.state_pub) v = 0.0f;
    rec->show_starboard_ribbon = rec->show_port_ribbon = rec->show_path = rec->show_shadow = 1;
    rec->want_ribbons = rec->want_path = rec->want_shadow = 1;
    for (double& v : rec->scale) v = 1.0 * G.object_scale;
    for (uint32_t& c : rec->colors) c = 0xff000000u;
    for (double& v : rec->hud_entries) v = 0.0;
    rec->caption = nullptr;
}

void CBEnvironment::MatrixFromAngles(int pitch, int roll, int heading, float out[3][3])
{
    // The rotation routine fills three rows of four, of which the first three columns are the
    // attitude.
    float m[3][4];
    zephro_rotation_matrix(pitch, roll, heading, m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = m[r][c];
}

// Starts from radians and exact sines and cosines; MatrixFromAngles takes whole angle units.
// SetupCraft uses this one, Integrate the other.
void CBEnvironment::MatrixFromRadians(double pitch, double roll, double heading, float out[3][3])
{
    zephro_attitude_rows(std::sin(pitch), std::cos(pitch), std::sin(roll), std::cos(roll),
                         std::sin(heading), std::cos(heading), out);
}

// Binds the block to the record and gives the published and working copies the same start state,
// so the first step finds no difference between them. heading is in compass degrees and speed in
// world units per second. With an initial state in use, its angles, velocity and altitude replace
// the ones set first.
void CBEnvironment::SetupCraft(craft* rec, int type, int32_t x, int32_t y, int32_t z, double heading, double speed)
{
    if (!rec) return;
    m_pCraft = rec;
    env_dynamics_rec& s = rec->dynamics.env;
    rec->craft_type = type;
    rec->system_bits = 0x7fffffffu;
    rec->system_bits2 = 0xffffffffu;
    g_hooks.appearance(rec);
    rec->damage = 0;
    rec->release = 0;
    // A negative type leaves m_pCraft bound to the record, but no geometry, position or attitude
    // is set.
    if (type < 0) return;

    rec->geom = CraftTypeAt(type);
    if (rec->geom) {
        rec->store_weight = rec->geom->wh;
        rec->radius = EntityDatabaseHooks().geometry_radius(rec->geom);
        for (int i = 0; i < 3; ++i)
            rec->center_offset[i] = static_cast<int16_t>(platform::WrapToInt32(rec->geom->centre[i] * kUnitsPerFoot));
    }
    EntityDatabaseHooks().stations_init(rec, G.craft_types, &G.mode);
    zephro_weight_update(rec);
    EntityDatabaseHooks().gear_init(rec);

    // Compass headings run clockwise and the stored angle the other way: heading 90 is kept as 270
    // degrees, 49,152 units. The Psi output subtracts from 360 again.
    const int32_t h = platform::WrapToInt32((360.0 - heading) * kAngleUnitsPerDegree);
    rec->ang[0] = rec->ang[1] = 0;
    rec->ang_cont[0] = rec->ang_cont[1] = 0.0;
    s.ang0[0] = s.ang0[1] = s.ang_input[0] = s.ang_input[1] = 0;
    rec->ang[2] = h;
    rec->ang_cont[2] = h;
    s.ang0[2] = s.ang_input[2] = h;
    for (float& v : rec->ang_rate) v = 0.0f;
    for (float& v : s.state_pub) v = 0.0f;

    float axes[3][3];
    MatrixFromRadians(rec->ang[0] * kRadiansPerAngleUnit, rec->ang[1] * kRadiansPerAngleUnit,
                      rec->ang[2] * kRadiansPerAngleUnit, axes);

    rec->Ipos_X = x;
    rec->Ipos_Y = y;
    rec->Ipos_Z = z;
    s.pos[0] = x, s.pos[1] = y, s.pos[2] = z;
    s.pos_input[0] = x, s.pos_input[1] = y, s.pos_input[2] = z;
    s.pos0[0] = x, s.pos0[1] = y, s.pos0[2] = z;

    rec->coslat = LonScale(y);
    rec->coslat_inv = Inverse(rec->coslat);

    const double hr = heading * 0.017453292;
    // East velocity is held in longitude units, which cover less ground away from the equator, so
    // it is divided by the longitude scale: at a scale of 0.5 the same speed needs twice the
    // units.
    rec->vel[0] = static_cast<float>(std::sin(hr) * speed * rec->coslat_inv);
    rec->vel[1] = static_cast<float>(std::cos(hr) * speed);
    rec->vel[2] = 0.0f;
    const double earth[3] = {rec->vel[0] * rec->coslat, rec->vel[1], 0.0};
    for (int r = 0; r < 3; ++r)
        s.state_pub[r] = static_cast<float>(
            (axes[r][0] * earth[0] + axes[r][1] * earth[1] + axes[r][2] * earth[2]) * kFeetPerUnit);
    for (int i = 0; i < 3; ++i) {
        rec->acc[i] = 0.0f;
        s.ground_force[i] = s.ground_moment[i] = s.ground_force_last[i] = s.ground_force_in[i] = 0.0f;
        m_dAccInputs[i] = 0.0;
    }
    s.braked_still = 0;

    const init_state_rec& init = G.init_state;
    if (init.use) {
        const int32_t pitch = platform::WrapToInt32(init.theta * kAngleUnitsPerDegree);
        const int32_t roll = platform::WrapToInt32(init.phi * kAngleUnitsPerDegree);
        const int32_t head = platform::WrapToInt32((360.0 - init.psi) * kAngleUnitsPerDegree);
        const int32_t angles[3] = {pitch, roll, head};
        for (int i = 0; i < 3; ++i) {
            rec->ang[i] = angles[i];
            rec->ang_cont[i] = angles[i];
            s.ang0[i] = s.ang_input[i] = angles[i];
        }
        // The attitude matrix in the record's own axes (x right, y forward, z up), so the start
        // velocity points where the nose does at any pitch, roll and sideslip.
        MatrixFromRadians(pitch * kRadiansPerAngleUnit, roll * kRadiansPerAngleUnit, head * kRadiansPerAngleUnit,
                          axes);
        s.state_pub[0] = init.v;
        s.state_pub[1] = init.u;
        s.state_pub[2] = init.w;
        // Body velocity with z up (the initial state's w points down), turned into earth axes.
        const double body[3] = {init.v, init.u, -static_cast<double>(init.w)};
        double e[3];
        // The matrix rows are the body axes in earth terms, so summing over rows turns a body
        // vector into an earth one. Integrate sums over columns for the opposite direction.
        for (int c = 0; c < 3; ++c) e[c] = axes[0][c] * body[0] + axes[1][c] * body[1] + axes[2][c] * body[2];
        rec->vel[0] = static_cast<float>(e[0] * kUnitsPerFoot * rec->coslat_inv);
        rec->vel[1] = static_cast<float>(e[1] * kUnitsPerFoot);
        rec->vel[2] = static_cast<float>(e[2] * kUnitsPerFoot);
        const int32_t zi = platform::WrapToInt32(init.altitude * kUnitsPerFoot);
        // Replaces the height given by the caller in the record, the input and the base; the
        // working position takes it over at the end of this method.
        rec->Ipos_Z = s.pos_input[2] = s.pos0[2] = zi;
        rec->gear_command = rec->gear_step = 0;
        rec->gear_fraction = 0.0f;
        rec->system_bits &= ~0x1f800u;  // gear bits 11 to 16: gear up
    } else {
        // Marks the craft for StandOnTheGround, which ignores any other.
        rec->ground_start = 1;
    }

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rec->axes[r][c] = axes[r][c];
            s.dcm[r][c] = axes[r][c];
        }
        rec->axes[r][3] = 0.0f;
    }
    // state_pub holds four groups of three: velocity, acceleration, body rate and angular
    // acceleration. PublishState and ResumeFromPublished rely on the same order.
    for (int i = 0; i < 3; ++i) {
        s.vel_body[i] = s.state_pub[i];
        s.acc_body[i] = s.state_pub[3 + i];
        s.rate_body[i] = s.state_pub[6 + i];
        s.rate_in[i] = s.state_pub[9 + i];
        s.pos_start[i] = s.pos0[i];
        s.vel_work[i] = rec->vel[i];
        s.acc_work[i] = rec->acc[i];
        s.ang_work[i] = rec->ang[i];
        s.ang_cont_work[i] = rec->ang_cont[i];
        s.ang_frac[i] = 0.0;
        s.ang_rate_work[i] = rec->ang_rate[i];
    }
    s.pos[0] = rec->Ipos_X, s.pos[1] = rec->Ipos_Y, s.pos[2] = rec->Ipos_Z;
    s.lon_scale = rec->coslat;
    s.lon_scale_inv = rec->coslat_inv;
}

void CBEnvironment::InputsToCraft()
{
    craft* rec = m_pCraft;
    if (!rec) return;
    env_dynamics_rec& s = rec->dynamics.env;
    const double* in = GetSignals().GetInputs();
    const int count = GetInputCount();
    // An index past the input count, or a missing array, reads as 0, so the code below needs no
    // further test.
    auto input = [&](int k) { return k < count && in ? in[k] : 0.0; };

    if (m_bAccelerations) {
        // The ground loads in these accelerations are those the aircraft block read from our
        // outputs when it last computed: as they stand now whenever its accelerations changed.
        const double* out = GetSignals().GetOutputs();
        const bool handedOver =
            input(0) != m_dAccInputs[0] || input(1) != m_dAccInputs[1] || input(2) != m_dAccInputs[2];
        // Undoes the order and sign in which CraftToOutputs writes Fgx, Fgy and Fgz at 39 to 41;
        // the two places must change together.
        if (out && GetOutputCount() > 41 && handedOver) {
            s.ground_force_in[0] = static_cast<float>(out[40]);
            s.ground_force_in[1] = static_cast<float>(out[39]);
            s.ground_force_in[2] = static_cast<float>(-out[41]);
        }
        for (int i = 0; i < 3; ++i) m_dAccInputs[i] = input(i);
        // Inputs use x forward, y right, z down and the record x right, y forward, z up, so the
        // first two swap and the third changes sign. Gravity is added here: in level flight a wdot
        // of -32.174 gives 32.174 - 32.174 = 0.
        s.acc_body[0] = static_cast<float>(input(1) - kGravity * s.dcm[0][2]);
        s.acc_body[1] = static_cast<float>(input(0) - kGravity * s.dcm[1][2]);
        s.acc_body[2] = static_cast<float>(-input(2) - kGravity * s.dcm[2][2]);
        // Element 0 is about the right-hand axis (pitch), 1 about the nose (roll) and 2 about the
        // vertical (yaw), hence the swapped places and the changed sign.
        s.rate_in[1] = static_cast<float>(input(3));
        s.rate_in[0] = static_cast<float>(input(4));
        s.rate_in[2] = static_cast<float>(-input(5));
    } else {
        const double inv = s.lon_scale_inv;
        // East feet become units and are then stretched by the longitude scale: at a scale of 0.5,
        // 100 ft are 2,691 units and then 5,382.
        s.pos_input[0] = platform::WrapToInt32(platform::WrapToInt32(input(1) * kUnitsPerFoot) * inv);
        s.pos_input[1] = platform::WrapToInt32(input(0) * kUnitsPerFoot);
        s.pos_input[2] = platform::WrapToInt32(input(2) * -kUnitsPerFoot);
        s.ang_input[0] = platform::WrapToInt32(input(4) * kAngleUnitsPerRadian);
        s.ang_input[1] = platform::WrapToInt32(input(3) * kAngleUnitsPerRadian);
        s.ang_input[2] = platform::WrapToInt32(input(5) * kAngleUnitsPerRadian);
        G.hud_data.pitch = s.ang_input[0];
        G.hud_data.roll = s.ang_input[1];
        G.hud_data.heading = s.ang_input[2];
        G.hud_data.alpha = static_cast<float>(input(11));
        G.hud_data.beta = static_cast<float>(input(12));
        G.hud_data.speed = static_cast<float>(input(14));
        G.hud_data.mach = static_cast<float>(input(15));
        G.hud_data.load_factor = static_cast<float>(input(13));
    }

    // Masks, craft type, engine and fuel share their places in both layouts.
    s.system_bits_in = platform::WrapToInt32(input(6));
    s.system_bits2_in = platform::WrapToInt32(input(7));
    int32_t type = platform::WrapToInt32(input(8));
    // The type is limited to the loaded table, and to 0 when the table is empty.
    const int32_t last = G.n_craft_types > 0 ? G.n_craft_types - 1 : 0;
    if (type > last) type = last;
    if (type < 0) type = 0;
    s.craft_type_in = type;

    // The engine input runs from 0 to 2 and is halved: 1.5 gives e = 0.75 and a thrust byte of 63
    // + 128 = 191, while 0.5 gives 63. The upper half also sets the three bits of 0x380. NaN fails
    // the test for greater than zero and counts as nearly idle.
    double e = input(9) / 2.0;
    if (e > 1.0) e = 1.0;
    if (!(e > 0.0)) e = 0.001;
    if (e >= 0.5) {
        rec->thrust = static_cast<uint8_t>(static_cast<int>((e - 0.5) * 2.0 * 127.0) + 128);
        rec->system_bits |= 0x380u;
    } else {
        rec->thrust = static_cast<uint8_t>(static_cast<int>(e * 2.0 * 127.0));
        rec->system_bits &= ~0x380u;
    }

    const double fuel = input(10);
    // The largest fuel value seen in the run counts as full. The first call only clears the old
    // maximum and later ones raise it: with 9,860 as the maximum, 4,930 gives a fraction of 0.5.
    // Until a maximum exists the divisor is 1, and the result is limited to 0 to 1.
    if (m_bResetFuel) {
        s.fuel_max = 0.0f;
        m_bResetFuel = 0;
    } else if (fuel > s.fuel_max) {
        s.fuel_max = static_cast<float>(fuel);
    }
    rec->fuel_weight = static_cast<float>(fuel);
    double fraction = rec->fuel_weight / (s.fuel_max != 0.0f ? s.fuel_max : 1.0);
    if (!(fraction > 0.0)) fraction = 0.0;
    if (fraction > 1.0) fraction = 1.0;
    rec->fuel_fraction = static_cast<float>(fraction);

    const int surfaces = m_bAccelerations ? 11 : 16;
    const int colors = m_bAccelerations ? 26 : 31;
    const int scales = m_bAccelerations ? 30 : 35;
    const int hud = m_bAccelerations ? 33 : 38;
    for (int i = 0; i < 15; ++i) rec->surfaces[i] = input(surfaces + i);
    for (int i = 0; i < 4; ++i) rec->colors[i] = ColorInput(input(colors + i));
    for (int i = 0; i < 3; ++i) rec->scale[i] = ScaleInput(input(scales + i));
    for (int i = 0; i < 4; ++i) rec->hud_entries[i] = input(hud + i);
}

// Works out airspeed in ft/s, alpha and beta in radians and the load factor in g from the working
// state. The speed is that of the craft itself; no wind enters it.
void CBEnvironment::AirData(const env_dynamics_rec& s, double& speed, double& alpha, double& beta,
                            double& load) const
{
    const double vx = s.vel_body[0], vy = s.vel_body[1], vz = s.vel_body[2];
    speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    alpha = beta = 0.0;
    if (speed >= kAirDataSpeed) {
        const double nx = vx / speed, ny = vy / speed, nz = vz / speed;
        // zephro_asin takes its argument scaled by 65,536. The z axis points up, so a craft
        // sinking relative to its nose has a negative nz and a positive alpha.
        alpha = -zephro_asin(platform::WrapToInt32(nz * 65536.0));
        // Flying backwards, alpha is carried on past a quarter turn: 0.1 becomes 3.04 and -0.1
        // becomes -3.04.
        if (ny < 0.0) alpha = alpha > 0.0 ? kPi - alpha : -alpha - kPi;
        beta = zephro_asin(platform::WrapToInt32(nx * 65536.0));
    }
    // Turns the earth acceleration back into ft/s^2, adds gravity and takes the part along the
    // body's up axis. In level flight without acceleration that is 32.174 / 32.174 = 1.
    load = (s.acc_work[0] * s.lon_scale / kUnitsPerFoot * s.dcm[2][0] + s.acc_work[1] / kUnitsPerFoot * s.dcm[2][1] +
            (s.acc_work[2] / kUnitsPerFoot + kGravity) * s.dcm[2][2]) /
           kGravity;
}

// Advances the working state by one step. In the accelerations layout it integrates twice, from
// accelerations to velocities and angle rates and then to position and angles. In the other it
// takes position and angles from the inputs. It does not touch the published copy.
void CBEnvironment::Integrate()
{
    craft* rec = m_pCraft;
    if (!rec) return;
    env_dynamics_rec& s = rec->dynamics.env;
    const double dt = StepSeconds();

    // Stopping before the integration keeps a crashed craft in place, since the inputs may have
    // set new accelerations in this step.
    if (m_bFrozen) StopMotion(s);

    if (m_bAccelerations) {
        for (int c = 0; c < 3; ++c)
            s.acc_work[c] = static_cast<float>(s.dcm[0][c] * s.acc_body[0] + s.dcm[1][c] * s.acc_body[1] +
                                               s.dcm[2][c] * s.acc_body[2]);
        s.acc_work[0] = static_cast<float>(s.acc_work[0] * (s.lon_scale_inv * kUnitsPerFoot));
        s.acc_work[1] = static_cast<float>(s.acc_work[1] * kUnitsPerFoot);
        s.acc_work[2] = static_cast<float>(s.acc_work[2] * kUnitsPerFoot);
        // Velocity is advanced before position, so the position moves by the new velocity.
        for (int i = 0; i < 3; ++i) s.vel_work[i] = static_cast<float>(s.vel_work[i] + s.acc_work[i] * dt);
        // Held by its brakes, the craft stays where it stands until the next contact test.
        if (s.braked_still)
            for (int i = 0; i < 3; ++i) s.vel_work[i] = 0.0f;
        s.floor_prev = s.floor;
        for (int i = 0; i < 3; ++i) StepAxis(s.pos[i], s.pos_frac[i], s.vel_work[i] * dt);

        // Velocity goes back to feet of ground distance before it is turned into body axes; the
        // matrix is still the one from the start of the step.
        const double ve[3] = {s.vel_work[0] * kFeetPerUnit * s.lon_scale, s.vel_work[1] * kFeetPerUnit,
                              s.vel_work[2] * kFeetPerUnit};
        for (int r = 0; r < 3; ++r)
            s.vel_body[r] = static_cast<float>(s.dcm[r][0] * ve[0] + s.dcm[r][1] * ve[1] + s.dcm[r][2] * ve[2]);

        const double ax = s.rate_in[0] * kAngleUnitsPerRadian;
        const double ay = s.rate_in[1] * kAngleUnitsPerRadian;
        const double az = s.rate_in[2] * kAngleUnitsPerRadian;
        const double theta = s.ang_cont_work[0] * kRadiansPerAngleUnit;
        const double phi = s.ang_cont_work[1] * kRadiansPerAngleUnit;
        const double t = std::tan(theta);
        const double ct = std::cos(theta);
        const double k = ct != 0.0 ? 1.0 / ct : 0.0;
        const double sp = std::sin(phi), cp = std::cos(phi);
        // Body angular accelerations become accelerations of the pitch, roll and heading angles.
        // The terms with t and k grow without limit as pitch nears 90 degrees, where roll and
        // heading turn about the same line.
        s.ang_rate_work[0] = static_cast<float>(s.ang_rate_work[0] + dt * (ax * cp + az * sp));
        s.ang_rate_work[1] = static_cast<float>(s.ang_rate_work[1] + dt * (ax * sp * t + ay - az * cp * t));
        s.ang_rate_work[2] = static_cast<float>(s.ang_rate_work[2] + dt * (-ax * sp * k + az * cp * k));
        if (s.braked_still)
            for (int i = 0; i < 3; ++i) s.ang_rate_work[i] = 0.0f;

        for (int i = 0; i < 3; ++i) {
            // Each angle is kept twice: in whole units with a fraction, from which the matrix is
            // made, and as a continuous double used for the trigonometry and the outputs. Both
            // advance by the same amount.
            StepAxis(s.ang_work[i], s.ang_frac[i], s.ang_rate_work[i] * dt);
            s.ang_cont_work[i] += s.ang_rate_work[i] * dt;
        }
        // Exactly straight up or down the heading and roll are undefined: step off the pole.
        if (FloorMod(s.ang_work[0], 32768) == 16384) s.ang_work[0] += s.ang_rate_work[0] >= 0.0f ? -1 : 1;
        // The angles may run past a turn or below zero and are reduced to 0 to 65,535 for the
        // matrix routine: -16,384 becomes 49,152.
        MatrixFromAngles(FloorMod(s.ang_work[0], 65536), FloorMod(s.ang_work[1], 65536),
                         FloorMod(s.ang_work[2], 65536), s.dcm);

        const double tp = s.ang_rate_work[0] * kRadiansPerAngleUnit;
        const double rp = s.ang_rate_work[1] * kRadiansPerAngleUnit;
        const double hp = s.ang_rate_work[2] * kRadiansPerAngleUnit;
        const double th = s.ang_cont_work[0] * kRadiansPerAngleUnit;
        const double ph = s.ang_cont_work[1] * kRadiansPerAngleUnit;
        const double st = std::sin(th), ct2 = std::cos(th), sph = std::sin(ph), cph = std::cos(ph);
        // The reverse of the conversion above: angle rates are turned back into rates about the
        // body axes, which the P, Q and R outputs report.
        s.rate_body[0] = static_cast<float>(tp * cph - hp * ct2 * sph);
        s.rate_body[1] = static_cast<float>(hp * st + rp);
        s.rate_body[2] = static_cast<float>(tp * sph + hp * ct2 * cph);

        // The craft may have changed latitude, so the scale is renewed for the next step and for
        // the outputs of this one.
        s.lon_scale = LonScale(s.pos[1]);
        s.lon_scale_inv = Inverse(s.lon_scale);

        // Only the craft in view feeds the HUD values.
        if (rec == G.view_craft) {
            double speed, alpha, beta, load;
            AirData(s, speed, alpha, beta, load);
            G.hud_data.pitch = s.ang_work[0];
            G.hud_data.roll = s.ang_work[1];
            G.hud_data.heading = s.ang_work[2];
            G.hud_data.load_factor = static_cast<float>(load);
            G.hud_data.alpha = static_cast<float>(alpha);
            G.hud_data.beta = static_cast<float>(beta);
            G.hud_data.altitude = platform::WrapToInt32(s.pos[2] * kFeetPerUnit);
            // The factor is kFeetPerUnit times 60, which makes the climb rate feet per minute.
            G.hud_data.vertical_speed = platform::WrapToInt32(std::round(s.vel_work[2] * 2.22922236));
            G.hud_data.speed = static_cast<float>(speed);
            // Sets m_fSoundSpeed for this altitude, so it must come before the Mach number.
            Atmosphere(s.pos[2] * kFeetPerUnit);
            G.hud_data.mach = m_fSoundSpeed > 0.0f ? static_cast<float>(speed / m_fSoundSpeed) : 0.0f;
        }
        return;
    }

    // Positions layout: the aircraft block hands over position and attitude directly.
    for (int i = 0; i < 3; ++i) {
        s.ang_work[i] = static_cast<int32_t>(static_cast<uint32_t>(s.ang0[i]) + static_cast<uint32_t>(s.ang_input[i]));
        s.ang_frac[i] = 0.0;
    }
    // At exactly 90 or 270 degrees of pitch the angle is moved by one unit, as in the other
    // layout.
    if (FloorMod(s.ang_work[0], 32768) == 16384) s.ang_work[0] += 1;
    const int32_t oldZ = s.pos[2];
    s.pos[0] = AddUnits(s.pos_start[0], s.pos_input[0]);
    s.pos[1] = AddUnits(s.pos_start[1], s.pos_input[1]);
    // The height input counts either from the start height or from zero, as the setting says.
    s.pos[2] = m_bAddInitialAltitude ? AddUnits(s.pos_start[2], s.pos_input[2]) : s.pos_input[2];
    // No velocity is delivered in this layout, so the climb rate comes from the change in height;
    // a step of zero length keeps the old one.
    if (dt != 0.0) s.vel_work[2] = static_cast<float>(std::trunc((static_cast<double>(s.pos[2]) - oldZ) / dt));
    MatrixFromAngles(FloorMod(s.ang_work[0], 65536), FloorMod(s.ang_work[1], 65536), FloorMod(s.ang_work[2], 65536),
                     s.dcm);
    s.floor_prev = s.floor;
    // Keeps the craft at least 161 units, about 6 ft, above the floor. The comparison is made in
    // 64 bits so that the sum cannot overflow.
    if (static_cast<int64_t>(s.pos[2]) < static_cast<int64_t>(s.floor) + 161) s.pos[2] = s.floor + 161;
    s.lon_scale = LonScale(s.pos[1]);
    s.lon_scale_inv = Inverse(s.lon_scale);
    G.hud_data.altitude = platform::WrapToInt32(s.pos[2] * kFeetPerUnit);
    G.hud_data.vertical_speed = platform::WrapToInt32(std::round(s.vel_work[2] * 2.22922236));
}

void CBEnvironment::Atmosphere(double altitude_ft)
{
    // The slopes are computed once after each Initialize, on the first look-up, and reused until
    // the next run start. Callers read density and speed of sound from the members this method
    // fills.
    if (m_bAtmosphereDirty) {
        m_bAtmosphereDirty = 0;
        zephro_atm_compute_slopes(m_fSlopes);
    }
    double out[zephro_atm_columns];
    zephro_atm_lookup(m_fSlopes, altitude_ft, out);
    m_fTemperature = static_cast<float>(out[zephro_atm_col_temperature]);
    m_fPressure = static_cast<float>(out[zephro_atm_col_pressure]);
    m_fDensity = static_cast<float>(out[zephro_atm_col_density]);
    m_fSoundSpeed = static_cast<float>(out[zephro_atm_col_sound_speed]);
}

void CBEnvironment::CraftToOutputs()
{
    // The controls are read even when there is no craft, so G keeps following the pilot.
    g_hooks.read_controls();
    if (m_bStartBrakesHeld && (G.throttle != kStartIdle || G.brake != 1.0f)) {
        // The pilot's first move: the throttle lets the brakes go; brakes worked are the pilot's.
        if (G.brake == 1.0f) G.brake = 0.0f;
        m_bStartBrakesHeld = false;
    }
    craft* rec = m_pCraft;
    if (!rec) return;
    const env_dynamics_rec& s = rec->dynamics.env;
    double* out = GetSignals().GetOutputs();
    // The indices below reach 63, so with a shorter output array nothing is written at all.
    if (!out || GetOutputCount() < 64) return;

    double V, alpha, beta, load;
    AirData(s, V, alpha, beta, load);
    const double alt = s.pos[2] * kFeetPerUnit;
    Atmosphere(alt);

    // Damage bits lower the gear and throttle outputs in steps: 0x1000 alone leaves a gear factor
    // of 0.65, and 0x4 with 0x8 leaves no throttle. The test for below zero covers 0x2 set
    // together with either of them.
    double gearFactor = 1.0, engineFactor = 1.0;
    if (rec->damage) {
        gearFactor = (rec->damage & 0x800) ? 0.7 : 1.0;
        if (rec->damage & 0x1000) gearFactor -= 0.35;
        if (rec->damage & 0x2000) gearFactor -= 0.35;
        engineFactor = (rec->damage & 0x2) ? 0.0 : 1.0;
        if (rec->damage & 0x4) engineFactor -= 0.5;
        if (rec->damage & 0x8) engineFactor -= 0.5;
        if (engineFactor < 0.0) engineFactor = 0.0;
    }

    out[0] = -G.stick_pitch;
    out[1] = -G.stick_roll;
    out[2] = G.stick_yaw;
    out[3] = G.throttle * engineFactor;
    out[4] = G.select_count;
    out[5] = G.fire_count;
    out[6] = G.flap;
    out[7] = rec->gear_fraction * gearFactor;
    out[8] = rec->gear_on_ground;
    out[9] = G.brake;
    out[10] = rec->fuel_fraction;
    out[11] = rec->thrust;
    out[12] = s.pos[0] / kUnitsPerDegree - 180.0;
    out[13] = s.pos[1] / kUnitsPerDegree - 90.0;
    // Converted to double before subtracting, because two 32-bit positions can lie further apart
    // than an int holds. The longitude scale turns the difference into ground distance.
    out[14] = (static_cast<double>(s.pos[0]) - m_nRefX) * s.lon_scale * kFeetPerUnit;
    out[15] = (static_cast<double>(s.pos[1]) - m_nRefY) * kFeetPerUnit;
    out[16] = alt;
    out[17] = alt - rec->ground_height * kFeetPerUnit;
    out[18] = G.init_state.altitude;
    out[19] = s.vel_body[1];
    out[20] = s.vel_body[0];
    out[21] = s.vel_body[2];
    out[22] = V * platform::kKnotsPerFootPerSecond;
    out[23] = m_fSoundSpeed > 0.0f ? V / m_fSoundSpeed : 0.0;
    out[24] = m_fDensity * 0.5 * V * V;
    out[25] = m_fDensity;
    out[26] = load;
    out[27] = alpha;
    out[28] = beta;
    out[29] = alpha * 57.29577951;
    out[30] = beta * 57.29577951;
    out[31] = s.rate_body[1];
    out[32] = s.rate_body[0];
    out[33] = -s.rate_body[2];
    out[34] = s.ang_cont_work[0] * kDegreesPerAngleUnit;
    out[35] = s.ang_cont_work[1] * kDegreesPerAngleUnit;
    out[36] = 360.0 - s.ang_cont_work[2] * kDegreesPerAngleUnit;
    out[37] = m_dTime;
    // No frame drawn yet: no frame rate rather than a division by zero.
    out[38] = G.frame_msec > 0 ? 1000.0 / G.frame_msec : 0.0;
    // Same axis change as for the rates: forward is element 1, right is element 0 and down is
    // element 2 negated. InputsToCraft reads the three forces back from these places.
    out[39] = s.ground_force[1];
    out[40] = s.ground_force[0];
    out[41] = -s.ground_force[2];
    out[42] = s.ground_moment[1];
    out[43] = s.ground_moment[0];
    out[44] = -s.ground_moment[2];
    out[45] = rec->system_bits;
    out[46] = rec->system_bits2;
    out[47] = rec->craft_type;
    out[48] = G.weapon_mode;
    if (const craft* target = G.target_craft) {
        out[49] = (static_cast<double>(s.pos[0]) - target->Ipos_X) * s.lon_scale * kFeetPerUnit;
        out[50] = (static_cast<double>(s.pos[1]) - target->Ipos_Y) * kFeetPerUnit;
        out[51] = (static_cast<double>(s.pos[2]) - target->Ipos_Z) * kFeetPerUnit;
    } else {
        // Without a target all three distances read -1.
        out[49] = out[50] = out[51] = -1.0;
    }
    out[52] = G.target_az;
    out[53] = G.target_el;
    out[54] = G.target_closure * kFeetPerUnit;
    out[55] = G.eye.external;
    out[56] = G.camera_type;
    out[57] = G.eye.x * s.lon_scale * kFeetPerUnit;
    out[58] = G.eye.y * kFeetPerUnit;
    out[59] = G.eye.z * kFeetPerUnit;
    out[60] = G.eye.rot_x / 182.0444444;
    out[61] = G.eye.rot_y / 182.0444444;
    out[62] = G.eye.rot_z / 182.0444444;
    // No viewed craft: -1, which no entity number takes.
    out[63] = G.view_craft ? G.view_craft->entity_number : -1;
}

// Publishes the working state, takes over masks and type, runs the craft's systems and the
// external camera, and ends with the collision tests, whose result becomes the new working state.
// Does nothing but reset the frame time when no craft is in view or the block has none.
void CBEnvironment::UpdateCraft()
{
    m_dSinceFrame = 0.0;
    craft* rec = m_pCraft;
    if (!G.view_craft || !rec) return;
    env_dynamics_rec& s = rec->dynamics.env;
    G.sim_clock = platform::WrapToInt32(m_dTime * 1000.0);

    PublishState(rec);
    // An input that is not connected would read as 0 and switch every system bit off, so the
    // record then keeps its own value.
    if (GetInputSource(6) != "Not Connected") rec->system_bits = static_cast<uint32_t>(s.system_bits_in);
    if (GetInputSource(7) != "Not Connected") rec->system_bits2 = static_cast<uint32_t>(s.system_bits2_in);
    if (GetInputSource(8) != "Not Connected") rec->craft_type = s.craft_type_in;
    StepCraftSystems(rec);
    if (rec == G.view_craft && G.eye.external == 1) StepExternalCamera();
    // Comes last because it may release the craft; rec must not be used after it.
    CollideAndResume();
}

void CBEnvironment::PublishState(craft* rec)
{
    env_dynamics_rec& s = rec->dynamics.env;
    // Where the craft was, for a crash that has to find where the last step met the ground.
    rec->prev_pos[0] = rec->Ipos_X;
    rec->prev_pos[1] = rec->Ipos_Y;
    rec->prev_pos[2] = rec->Ipos_Z;
    // The old ground height is saved along with the old position, so the two describe the same
    // moment.
    rec->prev_ground_height = rec->ground_height;
    rec->Ipos_X = s.pos[0];
    rec->Ipos_Y = s.pos[1];
    rec->Ipos_Z = s.pos[2];
    s.floor_pub = s.floor_prev;
    // Copies the state in the same grouping that ResumeFromPublished reads back; a value added to
    // one needs the same place in the other.
    for (int i = 0; i < 3; ++i) {
        s.state_pub[i] = s.vel_body[i];
        s.state_pub[3 + i] = s.acc_body[i];
        s.state_pub[6 + i] = s.rate_body[i];
        s.state_pub[9 + i] = s.rate_in[i];
        rec->vel[i] = s.vel_work[i];
        rec->acc[i] = s.acc_work[i];
        rec->ang[i] = s.ang_work[i];
        rec->ang_cont[i] = s.ang_cont_work[i];
        rec->ang_rate[i] = s.ang_rate_work[i];
        for (int c = 0; c < 3; ++c) rec->axes[i][c] = s.dcm[i][c];
    }
    rec->coslat = s.lon_scale;
    rec->coslat_inv = s.lon_scale_inv;
}

void CBEnvironment::StepCraftSystems(craft* rec)
{
    g_hooks.craft_systems_frame(rec);
}

void CBEnvironment::StepExternalCamera()
{
    craft* viewed = G.view_craft;
    if (!viewed) return;
    // The camera is told the length of a simulation step, not the time since the last frame.
    G.hud_data.frame_msec = platform::WrapToInt32(StepSeconds() * 1000.0);
    // Types 2 and 3 share the orbit camera, 4 is the tower, and any other value falls to the chase
    // camera.
    if (G.camera_type == 2 || G.camera_type == 3) g_hooks.orbit_update(viewed, &G.eye, &G.hud_data);
    else if (G.camera_type == 4) g_hooks.tower_update(viewed, &G.eye, &G.hud_data);
    else g_hooks.chase_update(viewed, &G.eye, &G.hud_data);
}

void CBEnvironment::CollideAndResume()
{
    // The tests work on the published copy, so PublishState must have run before. They may move
    // the craft, start its explosion or release it, and the code below handles each case.
    g_hooks.check_craft_collisions(m_pCollisions);
    g_hooks.check_ground_collisions(m_pCollisions);
    // A collision may have ended the craft's life and handed its record back.
    craft* rec = m_pCraft;
    // The pointer is read only after both tests, because OnRecordReleased sets it to null.
    if (!rec) return;

    if (rec->status & kStatusExploding) {
        m_bFrozen = 1;
        // The crash put the craft where it met the ground: it stays there, not at the point the
        // integration had reached below the ground.
        env_dynamics_rec& s = rec->dynamics.env;
        s.pos[0] = rec->Ipos_X;
        s.pos[1] = rec->Ipos_Y;
        s.pos[2] = rec->Ipos_Z;
        for (double& f : s.pos_frac) f = 0.0;
        // Nor does it move on before the next step: a frame drawn first publishes the working motion.
        StopMotion(s);
        return;
    }
    // The collision tests may have moved the published state; integration goes on from there.
    ResumeFromPublished(rec);
}

void CBEnvironment::ResumeFromPublished(craft* rec)
{
    env_dynamics_rec& s = rec->dynamics.env;
    // The fractions of a unit carried between steps stay unless the tests moved the record:
    // dropped each frame, a slow turn or drift smaller than a unit per frame would never show.
    const int32_t pos[3] = {rec->Ipos_X, rec->Ipos_Y, rec->Ipos_Z};
    // Has to come before the copies below: once the working values are overwritten, there is no
    // telling whether the tests moved the record.
    for (int i = 0; i < 3; ++i) {
        if (pos[i] != s.pos[i]) s.pos_frac[i] = 0.0;
        if (rec->ang[i] != s.ang_work[i]) s.ang_frac[i] = 0.0;
    }
    // The attitude matrix is not among the values copied back. After an ordinary step it stays as
    // Integrate made it, and CrashOnUnsoundState restores it by itself.
    for (int i = 0; i < 3; ++i) {
        s.vel_body[i] = s.state_pub[i];
        s.acc_body[i] = s.state_pub[3 + i];
        s.rate_body[i] = s.state_pub[6 + i];
        s.rate_in[i] = s.state_pub[9 + i];
        s.vel_work[i] = rec->vel[i];
        s.acc_work[i] = rec->acc[i];
        s.ang_work[i] = rec->ang[i];
        s.ang_cont_work[i] = rec->ang_cont[i];
        s.ang_rate_work[i] = rec->ang_rate[i];
    }
    s.pos[0] = rec->Ipos_X;
    s.pos[1] = rec->Ipos_Y;
    s.pos[2] = rec->Ipos_Z;
}
