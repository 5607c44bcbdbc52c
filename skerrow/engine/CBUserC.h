#pragma once
// A block made from one plug-in description (or a built-in block written the same way): it runs
// the description's initialise and compute functions over the block's input, output and parameter
// value arrays, the parameters being look-up tables read from the block's data file.
#include <string>

#include "engine/CodeBlock.h"

class CBUserC : public CCodeBlock {
public:
    // No owner, type 10, label "Not Used", no names, 60 Hz, data file "Not_Used", simulation
    // modes 2 and 4 only.
    explicit CBUserC(CSimClock* clock);
    ~CBUserC() override;

    // Reads the table file into the parameter tables; an axis variable that names no input adds
    // that input, unconnected. Returns the load's result.
    int LoadDataFile(const std::string& name) override;
    // Loads the data file unless it is "Not_Used" (ready, no tables) or empty (not ready); the
    // result becomes both the configured and the data-ready flag.
    int Prepare() override;
    // Re-reads the tables, then runs the initialise function. 0 when the tables cannot be read.
    int Initialize() override;
    // Runs the compute function when configured; never stops the run.
    int Compute() override;

protected:
    // For blocks that are owned by the manager (the object-form plug-in block).
    CBUserC(CCodeBlocks* owner, CSimClock* clock);
    // Prepare, then the tables evaluated and the initialise function run. 0 when not prepared.
    int PrepareAndInitialize();
};
