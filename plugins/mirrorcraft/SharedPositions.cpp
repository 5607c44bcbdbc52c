// Mirrors a craft to an outside model process through shared memory: the commands and flight
// state go out, the position, attitude and display values come back. The shared-memory link is
// not built in yet, so the block leaves its outputs as the program set them.
#include "ZivaZizevUziz.h"

int SharedPositionsInit(double* in, double* out, double* par)
{
    (void)in;
    (void)out;
    (void)par;
    return 1;
}

int SharedPositionsStep(double* in, double* out, double* par)
{
    (void)in;
    (void)out;
    (void)par;
    return 1;
}

namespace {
const CBlockDescriptor kSharedPositionsBlock = {
    1,
    "SharedPositions",
    "dElevator dAileron dRudder dThrottle Flap Gear u v w Alt",
    "xpos ypos zpos xrot yrot zrot eng fuel alpha beta G Velocity M rud dele_p dail_p dflap_p dele_s dail_s dflap_s "
    "P Q R",
    "DB Da Df Dg LB La Le Lf PB Pa Pd Pe Pf Pg Rb Rd Ri Rr Sb Sr Yb Yd Yr ix iy iz iw ms fu ffIDL ffMIL ffAB we "
    "thIDL thMIL thAB mc wa ws",
    50,
    SharedPositionsInit,
    SharedPositionsStep,
};
}  // namespace

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kSharedPositionsBlock};
