/*
 * Turns stick deflections into surface commands, adding body rates to them, and passes the
 * throttle through. The constructor puts the init and step functions into the base class's
 * function slots, and Initialize and Compute hand over to the base class.
 */
#include "world/CBBasicFCS.h"

const char kBasicFcsInputs[] = "StickPitch StickRoll StickYaw StickThrottle P Q R ThrottleFeedback";
const char kBasicFcsOutputs[] = "dElevator dAileron dRudder dThrottle";

namespace {

double Limit(double v, double limit) { return v < -limit ? -limit : (v > limit ? limit : v); }

void Commands(const double* in, double* out)
{
    out[0] = in[0] + in[5];
    // A stick roll of 0.5 with P at 1 gives 1.0 + 0.1 = 1.1, within the limit of 1.31 that
    // BasicFcsStep applies.
    out[1] = 2.0 * in[1] + 0.1 * in[4];
    out[2] = in[2] + in[6];
    out[3] = in[3];  // the throttle feedback is not used
}

}  // namespace

int BasicFcsInit(double* in, double* out, double*)
{
    Commands(in, out);
    return 1;
}

int BasicFcsStep(double* in, double* out, double*)
{
    Commands(in, out);
    // Only the three surface commands are limited; the throttle leaves as it came in.
    out[0] = Limit(out[0], 1.05);
    out[1] = Limit(out[1], 1.31);
    out[2] = Limit(out[2], 0.19);
    return 1;
}

CBBasicFCS::CBBasicFCS(CSimClock* clock) : CCodeBlock(nullptr, clock)
{
    SetLabel("Basic FCS");
    SetType(0);
    SetRate(20);
    m_supportedModes = {2, 4};
    m_strDataFile = "Not_Used";
    m_strInputNames = kBasicFcsInputs;
    m_strOutputNames = kBasicFcsOutputs;
    m_strParameterNames.clear();
    ParseSignalNames();
    m_pfnInit = BasicFcsInit;
    m_pfnStep = BasicFcsStep;
}

CBBasicFCS::~CBBasicFCS() = default;

int CBBasicFCS::Initialize()
{
    CCodeBlock::Initialize();
    return 1;
}

int CBBasicFCS::Compute()
{
    CCodeBlock::Compute();
    return 1;
}

int CBBasicFCS::Prepare()
{
    SetDataReady(1);
    SetConfigured(1);
    return 1;
}
