// Two descriptions sharing one exit function, for the loader's and blocks' tests:
// "Test Block A" (type 0, 10 Hz) computes y = k * x and counts its init and step calls;
// "Test Block B" (type 1, never due) has no names and no functions.
// testCalls counts init, step and exit calls for the tests to read.
#include "ZivaZizevUziz.h"

extern "C" {
TOVREK_PLUGIN_EXPORT int testCalls[3] = {0, 0, 0};
}

namespace {

int TestInit(double*, double* out, double*)
{
    ++testCalls[0];
    out[0] = 0.0;
    return 1;
}

int TestStep(double* in, double* out, double* par)
{
    ++testCalls[1];
    out[0] = par[0] * in[0];
    return 1;
}

const CBlockDescriptor kBlockA = {0, "Test Block A", "x", "y", "k", 10, TestInit, TestStep};
const CBlockDescriptor kBlockB = {1, "Test Block B", "", "", "", 0, nullptr, nullptr};

}  // namespace

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 2;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[2] = {&kBlockA, &kBlockB};

extern "C" TOVREK_PLUGIN_EXPORT void CBExit(void*)
{
    ++testCalls[2];
}
