/*
 * Creates the built-in blocks: recording and playback get classes of their own, and the other
 * kinds get a placeholder with a label, type, signal names and pausable flag. The placeholder
 * overrides nothing, so with no step function set its Compute only evaluates parameters. The
 * save-video rectangle lives in the placeholder and is reached through the last two functions.
 */
#include "engine/CodeBlocksBuiltIns.h"

#include "datablocks/CBPlayBack.h"
#include "datablocks/CBRecordData.h"
#include "engine/CodeBlock.h"

namespace {

// Holds a built-in block's place, identity and signal names until the block's own class lands.
class CBuiltInStandIn : public CCodeBlock {
public:
    CBuiltInStandIn(CCodeBlocks* owner, CSimClock* clock, const char* label, int type, const char* inputs,
                    const char* outputs, int pausable)
        : CCodeBlock(owner, clock)
    {
        SetLabel(label);
        SetType(type);
        m_strInputNames = inputs;
        m_strOutputNames = outputs;
        m_bPausable = pausable;
        // The base constructor parsed the lists while they were still empty, so the signals exist
        // only after this second call.
        ParseSignalNames();
    }

    int m_captureRect[4] = {0, 0, 0, 0};
};

// The order fixes the signal indexes: udot is 0 and sfc08 is 15.
const char kAircraftOutputs[] = "udot vdot wdot Pdot Qdot Rdot eng fuel sfc01 sfc02 sfc03 sfc04 sfc05 sfc06 sfc07 sfc08";
const char kFcsOutputs[] = "dElevator dAileron dRudder dThrottle";
const char kFcsInputs[] = "StickPitch StickRoll StickYaw StickThrottle P Q R ThrottleFeedback";

}  // namespace

CCodeBlock* CreateBuiltInBlock(BuiltInBlock which, CCodeBlocks* manager, CCollisionManager* collisions,
                               CSimClock* clock)
{
    (void)collisions;
    switch (which) {
    case BuiltInBlock::Environment:
        // The shared lists close a loop by name: the FCS outputs are the aircraft's inputs, the
        // aircraft's outputs enter here, and this block's outputs are the FCS inputs.
        return new CBuiltInStandIn(nullptr, clock, "Environment", 2, kAircraftOutputs, kFcsInputs, 1);
    case BuiltInBlock::RecordData:
        return new CBRecordData(clock);
    case BuiltInBlock::SaveVideo:
        // Of the placeholders only this one receives the manager, so its DrawGeometry can reach an
        // owner.
        return new CBuiltInStandIn(manager, clock, "Save Video Block", 7, "", "", 0);
    case BuiltInBlock::Network:
        return new CBuiltInStandIn(nullptr, clock, "Network Block", 6, "", "", 0);
    case BuiltInBlock::DisplayCharts:
        return new CBuiltInStandIn(nullptr, clock, "Display Charts", 3, "", "", 1);
    case BuiltInBlock::PlayBack:
        return new CBPlayBack(collisions, clock);
    case BuiltInBlock::BasicAircraft:
        return new CBuiltInStandIn(nullptr, clock, "Basic Aircraft", 1, kFcsOutputs, kAircraftOutputs, 1);
    case BuiltInBlock::BasicFcs:
        return new CBuiltInStandIn(nullptr, clock, "Basic FCS", 0, kFcsInputs, kFcsOutputs, 1);
    case BuiltInBlock::ModelAircraft:
        return new CBuiltInStandIn(nullptr, clock, "Model Aircraft", 4, "", "", 1);
    case BuiltInBlock::Gauges:
        return new CBuiltInStandIn(nullptr, clock, "Gauges", 9, "", "", 1);
    }
    return nullptr;
}

CCollisionManager* CreateCollisionManager(CSkerrowView* view)
{
    (void)view;
    return nullptr;
}

void DeleteCollisionManager(CCollisionManager* collisions) { (void)collisions; }

void SetSaveVideoCaptureRect(CCodeBlock* saveVideo, const int rect[4])
{
    // A null pointer or a block of another class fails the cast and is ignored.
    if (auto* block = dynamic_cast<CBuiltInStandIn*>(saveVideo))
        for (int i = 0; i < 4; ++i) block->m_captureRect[i] = rect[i];
}

void GetSaveVideoCaptureRect(CCodeBlock* saveVideo, int rect[4])
{
    // When the cast fails rect is left untouched, so the caller must fill it beforehand.
    if (auto* block = dynamic_cast<CBuiltInStandIn*>(saveVideo))
        for (int i = 0; i < 4; ++i) rect[i] = block->m_captureRect[i];
}
