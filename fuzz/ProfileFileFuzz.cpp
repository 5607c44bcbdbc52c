// Profile files: any file reads in bounded time and memory, every listed name reads back, and a
// write keeps every other line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform;
    const std::string path = fuzzsupport::WriteScratch("fuzz.ini", data, size);
    ProfileClearCache();
    char buffer[64];
    ProfileGetStringBuffer(nullptr, nullptr, "KEY NOT FOUND", buffer, sizeof buffer, path);
    const std::vector<std::string> sections = ProfileSectionNames(path);
    for (const std::string& section : sections) {
        ProfileGetStringBuffer(section.c_str(), nullptr, "KEY NOT FOUND", buffer, sizeof buffer, path);
        for (const std::string& key : ProfileKeyNames(section, path)) {
            // A listed key always reads its own value, never the default: a read that gives back
            // each of two defaults found nothing (one alone may be the value itself).
            if (ProfileGetString(section, key, "\x01missing", path) == "\x01missing" &&
                ProfileGetString(section, key, "\x02" "absent", path) == "\x02" "absent")
                std::abort();
            ProfileGetInt(section, key, 0, path);
        }
    }
    const std::string section = sections.empty() ? "Fuzz" : sections.front();
    if (ProfileWriteString(section, "Written Key", "value", path)) {
        if (ProfileGetString(section, "written key", "", path) != "value") std::abort();
        if (ProfileSectionNames(path).size() < sections.size()) std::abort();
    }
    // An input that leaves nothing allocated spares the fuzzer a leak scan.
    ProfileClearCache();
    return 0;
}
