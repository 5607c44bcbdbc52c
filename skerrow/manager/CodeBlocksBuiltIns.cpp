/*
 * Turns a BuiltInBlock value into a concrete block and hands it back as a plain CCodeBlock
 * pointer, so callers need none of the block classes' headers. The collision manager is made and
 * destroyed here for the same reason. It has to exist before the blocks that take it in their
 * constructors. The capture rectangle functions go the other way, casting a CCodeBlock back to the
 * Save Video class to reach a member the base type doesn't offer.
 */
#include "manager/CodeBlocksBuiltIns.h"

#include "datablocks/CBDisplayCharts.h"
#include "datablocks/CBPlayBack.h"
#include "datablocks/CBRecordData.h"
#include "datablocks/CBSaveVideo.h"
#include "engine/CodeBlock.h"
#include "world/CBBasicAircraft.h"
#include "world/CBBasicFCS.h"
#include "world/CBEnvironment.h"
#include "world/CBGauges.h"
#include "world/CBModelAircraft.h"
#include "world/Collisions.h"
#include "world/NetworkBlock.h"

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
        ParseSignalNames();
    }

    // Nothing to load: always ready to run.
    int IsReady() override { return 1; }
};

}  // namespace

// The caller owns the block returned. Environment, PlayBack and ModelAircraft receive the
// collisions pointer exactly as passed, with no null check here.
CCodeBlock* CreateBuiltInBlock(BuiltInBlock which, CCodeBlocks* manager, CCollisionManager* collisions,
                               CSimClock* clock)
{
    switch (which) {
    case BuiltInBlock::Environment:
        return new CBEnvironment(collisions, clock);
    case BuiltInBlock::RecordData:
        return new CBRecordData(clock);
    case BuiltInBlock::SaveVideo:
        return new CBSaveVideo(manager, clock);
    case BuiltInBlock::Network:
        return new CBNetwork(manager, clock);
    case BuiltInBlock::DisplayCharts:
        return new CBDisplayCharts(clock);
    case BuiltInBlock::PlayBack:
        return new CBPlayBack(collisions, clock);
    case BuiltInBlock::BasicAircraft:
        return new CBBasicAircraft(clock);
    case BuiltInBlock::BasicFcs:
        return new CBBasicFCS(clock);
    case BuiltInBlock::ModelAircraft:
        return new CBModelAircraft(collisions, clock);
    case BuiltInBlock::Gauges:
        return new CBGauges(clock);
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new enumerator has no case.
    return nullptr;
}

bool IsBuiltInStandIn(const CCodeBlock* block) { return dynamic_cast<const CBuiltInStandIn*>(block) != nullptr; }

CCollisionManager* CreateCollisionManager(CSkerrowView* view)
{
    // The vehicle geometry reaches the collision tests through the hooks the assembly installs.
    (void)view;
    return new CCollisionManager();
}

// The delete needs the complete class included above; through the header's forward declaration
// alone, the destructor might not run. Null is a no-op.
void DeleteCollisionManager(CCollisionManager* collisions) { delete collisions; }

void SetSaveVideoCaptureRect(CCodeBlock* saveVideo, const int rect[4])
{
    // A null pointer or another kind of block fails the cast, and the call does nothing.
    if (auto* block = dynamic_cast<CBSaveVideo*>(saveVideo)) block->CaptureRect() = {rect[0], rect[1], rect[2], rect[3]};
}

void GetSaveVideoCaptureRect(CCodeBlock* saveVideo, int rect[4])
{
    // When the cast fails, rect keeps what the caller put in it, so set it beforehand.
    if (auto* block = dynamic_cast<CBSaveVideo*>(saveVideo)) {
        const CCaptureRect& r = block->CaptureRect();
        rect[0] = r.left;
        rect[1] = r.top;
        rect[2] = r.right;
        rect[3] = r.bottom;
    }
}
