// "matrix.txt" of the state-space aircraft: any file reads in bounded time and memory, and the
// model then steps.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "ZivaZizevUziz.h"

extern "C" const int nBlocks;
extern "C" CBlockDescriptor* pCBlockx[];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The model reads "matrix.txt" from the current folder, as it does in a run.
    static const bool started = ::chdir(fuzzsupport::ScratchFolder().c_str()) == 0;
    if (!started) std::abort();
    fuzzsupport::WriteScratch("matrix.txt", data, size);
    double in[8] = {0.1, -0.2, 0.05, 0.5, 1000.0, 0, 0, 0};
    double out[16] = {};
    CBlockDescriptor* block = pCBlockx[0];
    block->pInit(in, out, nullptr);
    for (int step = 0; step < 10; ++step) block->pStep(in, out, nullptr);
    return 0;
}
