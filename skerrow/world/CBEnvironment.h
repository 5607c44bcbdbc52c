#pragma once
// The "Environment" block: owns the station's own craft during a simulation run. At run start it
// adds the craft and places it at the selected airport or at the initial aircraft state; at
// 200 Hz it integrates the accelerations (or takes the positions) an aircraft block computes, and
// offers 64 outputs on the craft, the controls, the air, the target and the camera; once per
// rendered frame it publishes the integrated state into the craft record everyone else reads.
#include <cstdint>
#include <string>

#include "engine/CodeBlock.h"
#include "world/Atmosphere.h"
#include "world/Craft.h"

class CCollisionManager;

// Services of neighbouring modules (pilot controls, craft systems, cameras, collisions). Each
// starts as a harmless stand-in; the program's assembly installs the real ones.
struct EnvironmentHooks {
    void (*read_controls)();
    void (*stick_calibrate)();
    void (*station_clear)(craft* rec);
    void (*appearance)(craft* rec);
    // The own craft's gear and gun, then the world's gun rounds, stores in flight and releases.
    void (*craft_systems_frame)(craft* rec);
    void (*orbit_update)(craft* rec, camera_rec* eye, hud_data_rec* hud);
    void (*tower_update)(craft* rec, camera_rec* eye, hud_data_rec* hud);
    void (*chase_update)(craft* rec, camera_rec* eye, hud_data_rec* hud);
    void (*check_craft_collisions)(CCollisionManager* collisions);
    void (*check_ground_collisions)(CCollisionManager* collisions);
};

EnvironmentHooks& CBEnvironmentHooks();
void CBEnvironmentResetHooks();

// Input and output name lists.
extern const char kEnvironmentAccelerationInputs[];
extern const char kEnvironmentPositionInputs[];
extern const char kEnvironmentOutputs[];

class CBEnvironment : public CCodeBlock {
public:
    CBEnvironment(CCollisionManager* collisions, CSimClock* clock);
    ~CBEnvironment() override;

    void PreReadConfiguration(const std::string& section, const std::string& file, int force) override;
    int ReadConfiguration(const std::string& section, const std::string& file, int force) override;
    void WriteConfiguration(const std::string& section, const std::string& file) override;
    int Prepare() override;
    int Initialize() override;
    int Compute() override;
    int FrameUpdate() override;
    int FrameDraw() override;

    virtual void AddOwnCraft();
    virtual void InputsToCraft();
    virtual void CraftToOutputs();
    virtual void UpdateCraft();

    void SetupCraft(craft* rec, int type, int32_t x, int32_t y, int32_t z, double heading, double speed);
    void Integrate();
    void ClearCraftState(craft* rec);
    void SetInputNames();
    void Atmosphere(double altitude_ft);
    static void MatrixFromAngles(int pitch, int roll, int heading, float out[3][3]);
    static void MatrixFromRadians(double pitch, double roll, double heading, float out[3][3]);
    int& AddInitialAltitude() { return m_bAddInitialAltitude; }
    // Makes the database tell these blocks when their craft record leaves the world (assembly).
    static void InstallReleaseHook();

    craft* GetCraft() const { return m_pCraft; }
    int IsFrozen() const { return m_bFrozen; }
    float GetSoundSpeed() const { return m_fSoundSpeed; }
    float GetDensity() const { return m_fDensity; }
    float GetPressure() const { return m_fPressure; }
    float GetTemperature() const { return m_fTemperature; }

protected:
    // Integration step in seconds: the block period, whatever time actually elapsed.
    double StepSeconds() const { return m_nRate ? 1.0 / m_nRate : 0.0; }
    // Flight values of the integration state shared by the outputs and the head-up display.
    void AirData(const env_dynamics_rec& s, double& speed, double& alpha, double& beta, double& load) const;
    // The pieces of a run start and a frame that the "Model Aircraft" block shares.
    // AddOwnCraft, and the craft it made listed as this run's.
    void StartOwnCraft();
    // Trail flags for a new own craft; returns the selected airport.
    ports_menu_entry PrepareOwnCraft();
    // Adds the own craft and places it at the airport or the initial state; false when the
    // database has no record left.
    bool PlaceOwnCraft(const ports_menu_entry& port);
    // A craft set down on a runway is put on its gear by the ground test, the weight on its wheels.
    void StandOnTheGround();
    // No acceleration for the step: the ground carries the craft's weight.
    void HoldStill();
    // Clears the gun rounds, applies the display options and re-arms the trails.
    void ArmOwnCraft();
    // Copies the integration state into the record's published fields.
    void PublishState(craft* rec);
    // Gear, gun rounds and released components.
    void StepCraftSystems(craft* rec);
    // Moves the external camera with the viewed craft; nothing without one.
    void StepExternalCamera();
    // Collision tests; then the integration state goes on from the published one, or stays where
    // a crash put it.
    void CollideAndResume();
    // The first input that is not finite or beyond any physical bound; -1 when all are sound.
    int FirstUnsoundInput() const;
    // An unsound input never reaches the craft: the craft crashes and the log names the input.
    void CrashOnUnsoundInput(int input);
    // What of the integration state is not finite or beyond any physical bound, for the log;
    // empty when all of it is sound.
    std::string UnsoundState() const;
    // An unsound state is never published: the craft crashes where it last was, and the log
    // says what went wrong.
    void CrashOnUnsoundState(const std::string& what);
    // A load factor beyond what the airframe takes breaks it up, and the log gives the load: the
    // wreck falls from there until the ground test crashes it.
    void BreakUpOnOverload();
    // A broken-up airframe neither flies nor answers the controls: gravity and the drag of a
    // tumbling wreck are all that move it, whatever the aircraft block hands over.
    void FallAsAWreck();
    // Freezes the craft and starts its explosion where its published state puts it, once.
    void CrashWhereItIs();
    // Zeroes the working motion of a craft that no longer flies.
    static void StopMotion(env_dynamics_rec& s);
    // The integration state taken from the published one.
    void ResumeFromPublished(craft* rec);

    int m_bAddInitialAltitude = 1;
    int m_bResetFuel = 1;
    int m_bFrozen = 0;
    bool m_bStandingStart = false;  // set down on its gear at the start, before any aircraft block computed
    // Set down on the ground, the own craft stands on its brakes until the pilot first moves the
    // throttle from the idle it started at (or works the brakes).
    bool m_bStartBrakesHeld = false;
    bool m_bBadInputLogged = false;  // a non-finite or runaway input was logged this run
    bool m_bBadStateLogged = false;  // a non-finite or runaway integration state was logged this run
    int32_t m_nRefX = 0, m_nRefY = 0;
    // Simulated time since the own craft's frame work last ran (seconds), and the most it may be.
    double m_dSinceFrame = 0.0;
    static constexpr double kLatestFrame = 0.025;
    craft* m_pCraft = nullptr;
    int m_bAccelerations = 1;
    double m_dAccInputs[3] = {};  // the accelerations the aircraft block handed over last
    int m_bAtmosphereDirty = 1;
    float m_fPressure = 0.0f, m_fDensity = 0.0f, m_fTemperature = 0.0f, m_fSoundSpeed = 0.0f;
    double m_fSlopes[zephro_atm_columns][zephro_atm_rows] = {};
    CCollisionManager* m_pCollisions;

private:
    static void OnRecordReleased(craft* rec);
};
