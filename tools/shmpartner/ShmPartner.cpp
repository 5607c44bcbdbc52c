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
//                                 keep it: "held" or "busy"
//   release <number>              let the lock go: "released"
//   close <number>                close the channel: "closed"
//   quit                          end (also at the end of the input)
//
// Anything else is answered with "error: " and the reason. Channels are shared by number with
// every process of the same user on the machine, as the link blocks expect.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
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

std::string Run(Channels& channels, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    if (!(words >> command))
        return "error: empty command";
    if (command == "open")
        return Open(channels, words);
    int number = 0;
    if (!ReadInt(words, number))
        return "error: " + command + " <number>";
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
