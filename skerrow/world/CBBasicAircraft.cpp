/*
 * Runs the built-in aircraft model as a block: Initialize and Compute evaluate the parameters,
 * then pass the block's own signal arrays to the model's init or step function.
 */
#include "world/CBBasicAircraft.h"

#include "world/BasicAircraft.h"

CBBasicAircraft::CBBasicAircraft(CSimClock* clock) : CBUserC(clock)
{
    SetLabel("Basic Aircraft");
    SetType(1);
    // The model integrates its engine with a fixed step of 0.02 s, which fits 50 steps a second;
    // change this rate and kStep together.
    SetRate(50);
    m_supportedModes = {2, 4};
    m_strDataFile = "Not_Used";
    m_strInputNames = kBasicAircraftInputs;
    m_strOutputNames = kBasicAircraftOutputs;
    m_strParameterNames.clear();
    ParseSignalNames();
    // The model's functions are called directly, not through the plug-in function slots.
    m_pfnInit = nullptr;
    m_pfnStep = nullptr;
}

CBBasicAircraft::~CBBasicAircraft() = default;

int CBBasicAircraft::Initialize()
{
    m_parameters.Evaluate(m_signals.GetInputs(), m_signals.GetInputCount());
    BasicAircraftInit(m_signals.GetInputs(), m_signals.GetOutputs(), m_parameters.GetValues());
    return 1;
}

int CBBasicAircraft::Compute()
{
    m_parameters.Evaluate(m_signals.GetInputs(), m_signals.GetInputCount());
    BasicAircraftStep(m_signals.GetInputs(), m_signals.GetOutputs(), m_parameters.GetValues());
    return 1;
}

int CBBasicAircraft::Prepare()
{
    SetDataReady(1);
    SetConfigured(1);
    return 1;
}
