#pragma once
// The "Basic Aircraft" block around the built-in simple aircraft model (world/BasicAircraft.h).
#include "engine/CBUserC.h"

class CBBasicAircraft : public CBUserC {
public:
    explicit CBBasicAircraft(CSimClock* clock);
    ~CBBasicAircraft() override;

    int Initialize() override;
    int Compute() override;
    int Prepare() override;
};
