/*
 * Carries a block's numbers to and from a partner through two shared channels. An exchange fills
 * the outgoing buffer, writes it once, then reads the incoming channel and passes on its finite
 * values. Init must come before Step and Exit, since it stores the two channel indexes they use;
 * those indexes hold only until the channel list is next cleared.
 */
#include "SharedLink.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "SharedMemory.h"

#include "PluginReport.h"

namespace {

// Name k of a blank- or tab-separated list; empty past its end.
std::string NthName(const char* list, int k)
{
    const char* p = list;
    for (int i = 0;; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\t')
            ++end;
        // A name is empty only at the terminator, so the scan stops there for a k past the end: in
        // "a  b", k = 1 gives "b" and k = 2 gives "".
        if (end == p || i == k)
            return std::string(p, end);
        p = end;
    }
}

}  // namespace

void SharedSend(int index, int first, const double* values, int count)
{
    for (int k = 0; k < count; ++k)
        SharedSet(index, first + k, values[k]);
    SharedWrite(index);
}

void SharedPartnerOutputs::Take(int index, double* outputs, int count, double (*scale)(int))
{
    SharedRead(index);
    for (int k = 0; k < count; ++k) {
        const double value = SharedGet(index, k) * (scale ? scale(k) : 1.0);
        if (std::isfinite(value)) {
            outputs[k] = value;
        } else if (!reported_) {
            // One flag serves all outputs, so a second bad output in the same run is refused
            // silently.
            reported_ = true;
            tovrek_plugin_reportf(7,
                         "%s: the partner sent %s for %s; the output keeps its last good value (told once a run)",
                         block_, std::isnan(value) ? "NaN" : "an infinite value", NthName(outputNames_, k).c_str());
        }
    }
}

int SharedBridge::Init(const double* in, double* out)
{
    SharedClearAll();
    fromPartner_ = SharedCreate(layout_.fromPartnerChannel, layout_.outputCount);
    toPartner_ = SharedCreate(layout_.toPartnerChannel, layout_.inputCount + 1);
    failed_ = fromPartner_ < 0 || toPartner_ < 0;
    if (failed_)
        return 1;
    outputs_.NewRun();
    Exchange(in, out);
    return 0;
}

int SharedBridge::Step(const double* in, double* out)
{
    if (failed_)
        return 1;
    Exchange(in, out);
    return 0;
}

void SharedBridge::Exit()
{
    for (int k = 1; k <= layout_.inputCount; ++k)
        SharedSet(toPartner_, k, 0.0);
    SharedSet(toPartner_, 0, 0.0);
    SharedWrite(toPartner_);
    SharedClearAll();
}

void SharedBridge::Exchange(const double* in, double* out)
{
    // Set before SharedSend so that its single write carries the flag and the inputs together.
    SharedSet(toPartner_, 0, 1.0);
    SharedSend(toPartner_, 1, in, layout_.inputCount);
    outputs_.Take(fromPartner_, out, layout_.outputCount, layout_.scale);
}
