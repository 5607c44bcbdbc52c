/*
 * Sets up a craft once and then republishes it frame by frame, using the base block's start and
 * frame steps without its integration. Initialize starts the craft through StartOwnCraft and
 * FrameUpdate runs UpdateCraft, while Compute leaves the state alone. The collision tests can take
 * the craft away, so the methods here test m_pCraft for null before using it.
 */
#include "world/CBModelAircraft.h"

#include "world/GlobalState.h"

CBModelAircraft::CBModelAircraft(CCollisionManager* collisions, CSimClock* clock) : CBEnvironment(collisions, clock)
{
    SetLabel("Model Aircraft");
    SetType(4);
    SetRate(30);
    m_supportedModes = {3};
    EnableInMode(1, 3);
    m_strInputNames.clear();
    m_strOutputNames.clear();
    m_strParameterNames.clear();
    ParseSignalNames();
    m_strDataFile = "Not_Used";
    SetDataReady(1);
}

CBModelAircraft::~CBModelAircraft() = default;

int CBModelAircraft::Initialize()
{
    m_bResetFuel = 1;
    m_bFrozen = 0;
    m_bAccelerations = G.sim_input_accelerations;
    StartOwnCraft();
    m_bAccelerations = 0;
    return 1;
}

int CBModelAircraft::Compute() { return 1; }

int CBModelAircraft::FrameUpdate()
{
    UpdateCraft();
    return 1;
}

void CBModelAircraft::AddOwnCraft()
{
    const ports_menu_entry port = PrepareOwnCraft();
    // With no record left, the run state stays as it was.
    if (!PlaceOwnCraft(port)) return;
    ArmOwnCraft();
    craft* rec = m_pCraft;
    if (!rec) return;
    // The working state must match the placement before the next PublishState, which would
    // otherwise overwrite it.
    ResumeFromPublished(rec);
    m_nRefX = rec->Ipos_X;
    m_nRefY = rec->Ipos_Y;
    G.run_state = 6;
}

void CBModelAircraft::InputsToCraft()
{
    craft* rec = m_pCraft;
    if (!rec) return;
    env_dynamics_rec& s = rec->dynamics.env;
    for (int i = 0; i < 3; ++i)
        s.acc_body[i] = s.rate_in[i] = s.vel_body[i] = s.vel_work[i] = s.acc_work[i] = s.rate_body[i] =
            s.ang_rate_work[i] = 0.0f;
    UpdateCraft();
    // The collision tests may have handed the record back.
    rec = m_pCraft;
    if (!rec) return;
    rec->thrust = 128;
    // These are bits 7 to 9, which the ground test skips as contact parts.
    rec->system_bits |= 0x380u;
    // A weight of 0.5 out of 0.5 gives the full fraction of 1.0.
    rec->dynamics.env.fuel_max = 0.5f;
    rec->fuel_weight = 0.5f;
    rec->fuel_fraction = 1.0f;
    for (double& v : rec->surfaces) v = 0.0;
}

void CBModelAircraft::CraftToOutputs() {}

void CBModelAircraft::UpdateCraft()
{
    // Unlike the Environment block it draws with or without a viewed craft; only a craft whose
    // record went back to the database is left alone.
    craft* rec = m_pCraft;
    if (!rec) return;
    PublishState(rec);
    StepCraftSystems(rec);
    if (G.eye.external == 1) StepExternalCamera();
    // This comes last because it may give the record back, leaving rec unusable.
    CollideAndResume();
}
