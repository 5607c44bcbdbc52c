// Hands flight control to an outside process through shared memory: stick, rates, time and ten
// free values go out, surface and throttle commands and ten free values come back. The
// shared-memory link is not built in yet, so the block leaves its outputs as the program set them.
#include "ZivaZizevUziz.h"

int BridgeFcsInit(double* in, double* out, double* par)
{
    (void)in;
    (void)out;
    (void)par;
    return 1;
}

int BridgeFcsStep(double* in, double* out, double* par)
{
    (void)in;
    (void)out;
    (void)par;
    return 1;
}

namespace {
const CBlockDescriptor kBridgeFcsBlock = {
    0,
    "bridgefcs",
    "StickPitch StickRoll StickYaw StickThrottle P Q R  ElapsedTime ToMATLAB01 ToMATLAB02 ToMATLAB03 ToMATLAB04 "
    "ToMATLAB05 ToMATLAB06 ToMATLAB07 ToMATLAB08 ToMATLAB09 ToMATLAB10",
    "ElevatorCmd AileronCmd RudderCmd ThrottleCmd ToTovrek01 ToTovrek02 ToTovrek03 ToTovrek04 ToTovrek05 ToTovrek06 "
    "ToTovrek07 ToTovrek08 ToTovrek09 ToTovrek10",
    "",
    60,
    BridgeFcsInit,
    BridgeFcsStep,
};
}  // namespace

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kBridgeFcsBlock};

// Called at every run stop; the argument is not used.
extern "C" TOVREK_PLUGIN_EXPORT void CBExit(void* exitWord)
{
    (void)exitWord;
}
