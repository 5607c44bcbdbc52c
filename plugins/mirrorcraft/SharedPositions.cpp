// Mirrors a craft to an outside model process through shared memory: the commands and flight
// state go out on channel 1 and the aircraft parameters on channel 2; position, attitude and
// display values come back on channel 3. The block never waits for its partner. It has no exit
// function: its channels stay open between runs, until the next run start closes them.
#include "ZivaZizevUziz.h"

#include "SharedLink.h"
#include "SharedMemory.h"

namespace {

constexpr int kInputChannel = 1;
constexpr int kParameterChannel = 2;
constexpr int kFromPartnerChannel = 3;
constexpr int kInputCount = 10;
constexpr int kParameterCount = 39;
constexpr int kOutputCount = 23;

const char* const kOutputNames =
    "xpos ypos zpos xrot yrot zrot eng fuel alpha beta G Velocity M rud dele_p dail_p dflap_p dele_s dail_s dflap_s "
    "P Q R";

// The library's state: its channels' list indices and whether they could be listed.
int inputs = -1;
int parameters = -1;
int fromPartner = -1;
int failed = 0;
SharedPartnerOutputs partnerOutputs("SharedPositions", kOutputNames);

void Exchange(const double* in, double* out, const double* par)
{
    SharedSend(inputs, 0, in, kInputCount);
    SharedSend(parameters, 0, par, kParameterCount);
    partnerOutputs.Take(fromPartner, out, kOutputCount);
}

}  // namespace

int SharedPositionsInit(double* in, double* out, double* par)
{
    SharedClearAll();
    fromPartner = SharedCreate(kFromPartnerChannel, kOutputCount);
    inputs = SharedCreate(kInputChannel, kInputCount);
    parameters = SharedCreate(kParameterChannel, kParameterCount);
    failed = fromPartner < 0 || inputs < 0 || parameters < 0;
    if (failed)
        return 1;
    partnerOutputs.NewRun();
    Exchange(in, out, par);
    return 0;
}

int SharedPositionsStep(double* in, double* out, double* par)
{
    if (failed)
        return 1;
    Exchange(in, out, par);
    return 0;
}

namespace {
const CBlockDescriptor kSharedPositionsBlock = {
    1,
    "SharedPositions",
    "dElevator dAileron dRudder dThrottle Flap Gear u v w Alt",
    kOutputNames,
    "DB Da Df Dg LB La Le Lf PB Pa Pd Pe Pf Pg Rb Rd Ri Rr Sb Sr Yb Yd Yr ix iy iz iw ms fu ffIDL ffMIL ffAB we "
    "thIDL thMIL thAB mc wa ws",
    50,
    SharedPositionsInit,
    SharedPositionsStep,
};
}  // namespace

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kSharedPositionsBlock};
