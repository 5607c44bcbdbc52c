#pragma once
// The "Model Aircraft" block of the modeling mode: the user looks at a craft over the terrain
// instead of flying it. At run start it places the own craft as the "Environment" block does and
// holds it there: no signals, no integration. Once per rendered frame it publishes the craft,
// steps its systems and the external camera and runs the collision tests.
#include "world/CBEnvironment.h"

class CBModelAircraft : public CBEnvironment {
public:
    CBModelAircraft(CCollisionManager* collisions, CSimClock* clock);
    ~CBModelAircraft() override;

    int Initialize() override;
    int Compute() override;
    int FrameUpdate() override;

    // Placed whatever the run state, with no first step.
    void AddOwnCraft() override;
    // The craft at rest with its engine shown lit and full tanks; never called by the block.
    void InputsToCraft() override;
    void CraftToOutputs() override;
    void UpdateCraft() override;
};
