// shmpartner: the other side of the shared-memory link blocks (mirrorcraft, bridgefcs,
// bridgecraft), for trying a configuration out, scripting a partner from a shell or a test, and as
// a worked example of the channel contract. It reads one command a line from its standard input
// and answers each with one line on its standard output:
//
//   open <number> <count>         open channel <number> of <count> doubles: "created" when this
//                                 side made it (and emptied it), "attached" when it joined a live
//                                 one, "failed" (the reason is on stderr)
//   write <number> <first> <v>... set elements first, first+1, ... and write the channel: "ok"
//   read <number>                 read the channel: its elements, %.17g, blank-separated
//   hold <number>                 take the channel's lock (the flock of its lock object) and
//                                 keep it: "held" or "busy"; reads and writes in between copy
//                                 under the held lock
//   release <number>              let the lock go: "released"
//   close <number>                close the channel: "closed"
//   unlink <number> [map|lock]    remove the names of the channel's objects (both, or the one
//                                 named) with shm_unlink, as a partner may when it ends: "unlinked".
//                                 Whoever has them open keeps them; the next copy or hold of either
//                                 side makes new objects under the names, and both sides move to them
//   burst <hold ms> <free ms> <cycles> <number>...
//                                 take the locks of the channels named, keep them <hold ms>, let
//                                 them go for <free ms>, <cycles> times: "held <k> of <cycles>", k
//                                 the times all the locks were had
//   wait <ms>                     pause, for scripts fed from a file: "waited"
//   quit                          end (also at the end of the input)
//
// Anything else is answered with "error: " and the reason. Channels are shared by number with
// every process of the same user on the machine, as the link blocks expect.
#include <sys/mman.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SharedChannel.h"

namespace {

using Channels = std::map<int, std::unique_ptr<CSharedChannel>>;

bool ReadInt(std::istringstream& words, int& value)
{
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (*end || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string Open(Channels& channels, std::istringstream& words)
{
    int number = 0, count = 0;
    if (!ReadInt(words, number) || !ReadInt(words, count) || count < 1 || count > kSharedMaxDoubles)
        return "error: open <number> <count>, count 1 to " + std::to_string(kSharedMaxDoubles);
    channels.erase(number);
    auto channel = std::make_unique<CSharedChannel>(count, number);
    if (!channel->HasView())
        return "failed";
    const bool created = channel->CreatedChannel();
    channels[number] = std::move(channel);
    return created ? "created" : "attached";
}

std::string Write(CSharedChannel& channel, std::istringstream& words)
{
    int first = 0;
    if (!ReadInt(words, first) || first < 0)
        return "error: write <number> <first> <value>...";
    std::vector<double> values;
    for (std::string word; words >> word;) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (*end)
            return "error: not a number: " + word;
        values.push_back(value);
    }
    if (first + values.size() > static_cast<size_t>(channel.Count()))
        return "error: the channel holds " + std::to_string(channel.Count()) + " doubles";
    for (size_t k = 0; k < values.size(); ++k)
        channel.Set(first + static_cast<int>(k), values[k]);
    channel.Write();
    return "ok";
}

std::string Read(CSharedChannel& channel)
{
    channel.Read();
    std::string line;
    char number[32];
    for (int k = 0; k < channel.Count(); ++k) {
        std::snprintf(number, sizeof number, k ? " %.17g" : "%.17g", channel.Get(k));
        line += number;
    }
    return line;
}

std::string Unlink(int number, std::istringstream& words)
{
    std::string which = "both";
    words >> which;
    if (which != "both" && which != "map" && which != "lock")
        return "error: unlink <number> [map|lock]";
    std::vector<std::string> names;
    if (which != "lock")
        names.push_back("/SharedMap" + std::to_string(number));
    if (which != "map")
        names.push_back("/SharedMutex" + std::to_string(number));
    std::string failed;
    for (const std::string& name : names)
        if (::shm_unlink(name.c_str()) != 0)
            failed += " " + name;
    return failed.empty() ? "unlinked" : "error: could not unlink" + failed;
}

std::string Burst(Channels& channels, std::istringstream& words)
{
    int holdMs = 0, freeMs = 0, cycles = 0;
    if (!ReadInt(words, holdMs) || !ReadInt(words, freeMs) || !ReadInt(words, cycles) || holdMs < 0 || freeMs < 0 ||
        cycles < 0)
        return "error: burst <hold ms> <free ms> <cycles> <number>...";
    std::vector<CSharedChannel*> held;
    for (int number; ReadInt(words, number);) {
        const auto found = channels.find(number);
        if (found == channels.end())
            return "error: channel " + std::to_string(number) + " is not open";
        held.push_back(found->second.get());
    }
    int whole = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        bool all = true;
        for (CSharedChannel* channel : held)
            all = channel->Lock() && all;
        whole += all;
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        for (CSharedChannel* channel : held)
            channel->Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(freeMs));
    }
    return "held " + std::to_string(whole) + " of " + std::to_string(cycles);
}

std::string Run(Channels& channels, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    if (!(words >> command))
        return "error: empty command";
    if (command == "open")
        return Open(channels, words);
    if (command == "burst")
        return Burst(channels, words);
    if (command == "wait") {
        int ms = 0;
        if (!ReadInt(words, ms) || ms < 0)
            return "error: wait <ms>";
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return "waited";
    }
    int number = 0;
    if (!ReadInt(words, number))
        return "error: " + command + " <number>";
    if (command == "unlink")
        return Unlink(number, words);
    const auto found = channels.find(number);
    if (found == channels.end())
        return "error: channel " + std::to_string(number) + " is not open";
    CSharedChannel& channel = *found->second;
    if (command == "write")
        return Write(channel, words);
    if (command == "read")
        return Read(channel);
    if (command == "hold")
        return channel.Lock() ? "held" : "busy";
    if (command == "release") {
        channel.Unlock();
        return "released";
    }
    if (command == "close") {
        channels.erase(found);
        return "closed";
    }
    return "error: unknown command " + command;
}

}  // namespace

int main()
{
    Channels channels;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "quit")
            break;
        std::cout << Run(channels, line) << std::endl;
    }
    return 0;
}
