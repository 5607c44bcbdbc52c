#pragma once
// The one place that makes the built-in blocks, so each block's own code replaces its stand-in
// here without touching the manager.
class CCodeBlock;
class CCodeBlocks;
class CCollisionManager;
class CSimClock;
class CSkerrowView;

enum class BuiltInBlock {
    Environment,
    RecordData,
    SaveVideo,
    Network,
    DisplayCharts,
    PlayBack,
    BasicAircraft,
    BasicFcs,
    ModelAircraft,
    Gauges,
};

CCodeBlock* CreateBuiltInBlock(BuiltInBlock which, CCodeBlocks* manager, CCollisionManager* collisions,
                               CSimClock* clock);

// True for a built-in block that still holds only its place, identity and signal names.
bool IsBuiltInStandIn(const CCodeBlock* block);

// The collision manager, made with the view's vehicle geometry manager; null until it exists.
CCollisionManager* CreateCollisionManager(CSkerrowView* view);
void DeleteCollisionManager(CCollisionManager* collisions);

// Overwrites the Save Video block's capture rectangle (left, top, right, bottom).
void SetSaveVideoCaptureRect(CCodeBlock* saveVideo, const int rect[4]);
// The rectangle as the block holds it.
void GetSaveVideoCaptureRect(CCodeBlock* saveVideo, int rect[4]);
