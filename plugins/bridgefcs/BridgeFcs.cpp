// Hands flight control to an outside process (a MATLAB session) through shared memory: stick,
// rates, time and ten free values go out on channel 2 behind a run flag, surface and throttle
// commands and ten free values come back on channel 1. The block never waits for its partner: each
// step sends its own values and takes whatever the partner last wrote.
#include "ZivaZizevUziz.h"

#include "SharedLink.h"

namespace {

constexpr int kThrottleCmd = 3;
// The partner's throttle command is a fraction; the program's throttle runs to 250.
constexpr double kThrottleScale = 250.0;

const char* const kInputNames =
    "StickPitch StickRoll StickYaw StickThrottle P Q R  ElapsedTime ToMATLAB01 ToMATLAB02 ToMATLAB03 ToMATLAB04 "
    "ToMATLAB05 ToMATLAB06 ToMATLAB07 ToMATLAB08 ToMATLAB09 ToMATLAB10";
const char* const kOutputNames =
    "ElevatorCmd AileronCmd RudderCmd ThrottleCmd ToTovrek01 ToTovrek02 ToTovrek03 ToTovrek04 ToTovrek05 ToTovrek06 "
    "ToTovrek07 ToTovrek08 ToTovrek09 ToTovrek10";

double OutputScale(int k)
{
    return k == kThrottleCmd ? kThrottleScale : 1.0;
}

// The library's state: its channels, incoming 1 (14 commands) and outgoing 2 (flag and 18 inputs).
SharedBridge bridge({"bridgefcs", kOutputNames, 1, 14, 2, 18, OutputScale});

}  // namespace

int BridgeFcsInit(double* in, double* out, double*)
{
    return bridge.Init(in, out);
}

int BridgeFcsStep(double* in, double* out, double*)
{
    return bridge.Step(in, out);
}

namespace {
const CBlockDescriptor kBridgeFcsBlock = {
    0, "bridgefcs", kInputNames, kOutputNames, "", 60, BridgeFcsInit, BridgeFcsStep,
};
}  // namespace

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kBridgeFcsBlock};

// Called at every run stop (the argument is not used): tells the partner the run is over with run
// flag 0.0 and zeroed inputs, then closes the channels.
extern "C" TOVREK_PLUGIN_EXPORT void CBExit(void*)
{
    bridge.Exit();
}
