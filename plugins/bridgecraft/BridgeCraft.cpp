// Hands the aircraft model to an outside process (a MATLAB session) through shared memory: surface
// and throttle commands, time and ten free values go out on channel 4 behind a run flag; position,
// attitude, flight state and ten free values come back on channel 3. The partner works in radians
// with z down; the block hands on degrees with z up. It never waits for its partner.
#include "ZivaZizevUziz.h"

#include "SharedLink.h"

namespace {

enum Output { zpos = 2, xrot = 3, yrot = 4, zrot = 5 };
constexpr double kDegreesPerRadian = 57.29577951308232;

const char* const kInputNames =
    "dElevator dAileron dRudder dThrottle ElapsedTime ToMATLAB01 ToMATLAB02 ToMATLAB03 ToMATLAB04 ToMATLAB05 "
    "ToMATLAB06 ToMATLAB07 ToMATLAB08 ToMATLAB09 ToMATLAB10";
const char* const kOutputNames =
    "xpos ypos zpos xrot yrot zrot alpha beta G Velocity M DeltaRudder DeltaElevator DeltaAileron eng ToTovrek01 "
    "ToTovrek02 ToTovrek03 ToTovrek04 ToTovrek05 ToTovrek06 ToTovrek07 ToTovrek08 ToTovrek09 ToTovrek10";

double OutputScale(int k)
{
    if (k == zpos)
        return -1.0;
    return k == xrot || k == yrot || k == zrot ? kDegreesPerRadian : 1.0;
}

// The library's state: its channels, incoming 3 (25 values) and outgoing 4 (flag and 15 inputs).
SharedBridge bridge({"bridgecraft", kOutputNames, 3, 25, 4, 15, OutputScale});

}  // namespace

int BridgeCraftInit(double* in, double* out, double*)
{
    return bridge.Init(in, out);
}

int BridgeCraftStep(double* in, double* out, double*)
{
    return bridge.Step(in, out);
}

namespace {
const CBlockDescriptor kBridgeCraftBlock = {
    1, "bridgecraft", kInputNames, kOutputNames, "", 60, BridgeCraftInit, BridgeCraftStep,
};
}  // namespace

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kBridgeCraftBlock};

// Called at every run stop (the argument is not used): tells the partner the run is over with run
// flag 0.0 and zeroed inputs, then closes the channels.
extern "C" TOVREK_PLUGIN_EXPORT void CBExit(void*)
{
    bridge.Exit();
}
