// A small object-form block for the loader's tests: two inputs, one output (their sum), 25.5 Hz.
// Step fails with a message when the first input is negative; Configure always fails.
#include "ZivaZizevUziz.h"

#ifndef TEST_OBJECT_VERSION
// Provides one exported block object whose constructor fills in its description and whose methods
// return 1 for success and 0 for failure, with the reason written to the error stream. Defining
// TEST_OBJECT_VERSION on the compiler command line exports a different version number, and
// TEST_OBJECT_NO_VERSION leaves that export out.
#define TEST_OBJECT_VERSION TOVREK_PLUGIN_INTERFACE_VERSION
#endif

namespace {

class TestObjectBlock : public CUserBlockInterface {
public:
    TestObjectBlock()
    {
        label = "Test Object";
        inputs = "a b";
        outputs = "sum";
        rate = 25.5;
        position.assign(3, 0.0);
        attitude.assign(64, 0.0);
        translucency.assign(64, 0.0);
        colorOffsets.assign(64, 0.0);
        categoryFlags.assign(64, 1);
    }

    int Configure(void*, std::ostream& errors) override
    {
        errors << "Test Object has no dialog";
        return 0;
    }
    int ReadConfiguration(const std::string&, const std::string&, int) override { return 1; }
    int WriteConfiguration(const std::string&, const std::string&) override { return 1; }
    int Draw(double, double*&, int, double*&, int, std::ostream&) override { return 1; }
    int DrawOverlay(double, double*&, int, double*&, int, std::ostream&) override { return 1; }
    int Initialize(double, double*&, int, double*& out, int outputCount, std::ostream&) override
    {
        // Clears as many outputs as the caller passes, not just the one named.
        for (int i = 0; i < outputCount; ++i)
            out[i] = 0.0;
        return 1;
    }
    int Step(double, double*& in, int inputCount, double*& out, int outputCount, std::ostream& errors) override
    {
        // The counts are checked first because the lines below read in[0] and in[1] and write
        // out[0].
        if (inputCount < 2 || outputCount < 1) {
            errors << "Test Object needs two inputs and one output";
            return 0;
        }
        // On failure out[0] keeps its earlier value; an input of exactly zero is accepted.
        if (in[0] < 0.0) {
            errors << "Test Object: negative input";
            return 0;
        }
        out[0] = in[0] + in[1];
        return 1;
    }
    int Terminate(std::ostream&) override { return 1; }
};

}  // namespace

#ifndef TEST_OBJECT_NO_VERSION
extern "C" TOVREK_PLUGIN_EXPORT const double cbVersion = TEST_OBJECT_VERSION;
#endif
// Without braces this form only declares the object, giving it C linkage and the export; the next
// line defines it.
extern "C" TOVREK_PLUGIN_EXPORT TestObjectBlock cbUser;
TestObjectBlock cbUser;
