/*
 * Maps small integer indexes to channel objects and forwards each set, get, read and write to the
 * channel found. An index is a position in the list, so it stays valid until SharedClearAll, after
 * which numbering starts again at 0. All channels draw on one wait budget, which SharedClearAll
 * and SharedNewStep refill.
 */
#include "SharedMemory.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "SharedChannel.h"

namespace {

// Never destroyed: channels left open when the program ends stay mapped until the process goes,
// as a partner may still be reading them.
std::vector<CSharedChannel*>& Channels()
{
    static auto* channels = new std::vector<CSharedChannel*>;
    return *channels;
}

// What the list's copies may still wait for partners in this step.
CSharedWaitBudget& StepBudget()
{
    static auto* budget = new CSharedWaitBudget(kSharedStepWaitUs);
    return *budget;
}

CSharedChannel* At(int index)
{
    const std::vector<CSharedChannel*>& channels = Channels();
    return index >= 0 && static_cast<size_t>(index) < channels.size() ? channels[static_cast<size_t>(index)] : nullptr;
}

CSharedChannel* AtElement(int index, int element)
{
    // Checks the element against this channel's own size, so the channel's Set and Get are reached
    // only with an element from 0 to Count() - 1.
    CSharedChannel* channel = At(index);
    return channel && element >= 0 && element < channel->Count() ? channel : nullptr;
}

}  // namespace

int SharedCreate(int channelNumber, int count)
{
    const std::string name = "SharedMap" + std::to_string(channelNumber);
    if (count < 1 || count > kSharedMaxDoubles) {
        CSharedChannel::ReportError(name, "SharedCreate",
                                    "a channel holds 1 to " + std::to_string(kSharedMaxDoubles) + " doubles, not " +
                                        std::to_string(count));
        return -1;
    }
    try {
        std::vector<CSharedChannel*>& channels = Channels();
        // Room is made before the channel is created: push_back then cannot throw, which would
        // leak a channel that no list entry owns.
        channels.reserve(channels.size() + 1);
        channels.push_back(new CSharedChannel(count, channelNumber, &StepBudget()));
        return static_cast<int>(channels.size()) - 1;
    } catch (const std::bad_alloc&) {
        CSharedChannel::ReportError(name, "SharedCreate", "out of memory");
        return -1;
    }
}

void SharedClearAll()
{
    std::vector<CSharedChannel*>& channels = Channels();
    // The list owns its channels, so they are deleted before clear() drops the pointers.
    for (CSharedChannel* channel : channels)
        delete channel;
    channels.clear();
    StepBudget().Refill();
}

void SharedSet(int index, int element, double value)
{
    if (CSharedChannel* channel = AtElement(index, element))
        channel->Set(element, value);
}

double SharedGet(int index, int element)
{
    const CSharedChannel* channel = AtElement(index, element);
    // A caller cannot tell this -1.0 from a stored -1.0, so indexes must be checked when the
    // channel is created.
    return channel ? channel->Get(element) : -1.0;
}

void SharedRead(int index)
{
    if (CSharedChannel* channel = At(index))
        channel->Read();
}

void SharedWrite(int index)
{
    if (CSharedChannel* channel = At(index))
        channel->Write();
}

void SharedNewStep()
{
    StepBudget().Refill();
}
