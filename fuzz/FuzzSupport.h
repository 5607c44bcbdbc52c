#pragma once
// What the fuzz targets share: each hands its input to a reader as the file the program would meet,
// written into a private scratch folder (in memory under /dev/shm when there is one), and starts
// from the program's own assembly of a fresh world.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/FreshWorld.h"

namespace fuzzsupport {

// The scratch folder of this process, removed when the process ends.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        std::string pattern = std::string(base) + "/tovrek-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return folder;
}

// scratch folder + "/" + name.
inline std::string ScratchPath(const std::string& name) { return ScratchFolder() + "/" + name; }

// Writes the bytes as the file name in the scratch folder and returns its path.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

// Runs setUp the first time it is called and gives back what it returned, then and on every
// later call. Each target calls it from one place, so each set-up runs once per process.
template <typename SetUp>
auto Once(SetUp setUp)
{
    static const auto result = setUp();
    return result;
}

}  // namespace fuzzsupport

// Runs start() once before the first input: a slow start (a GL context, a world) on a loaded
// machine would otherwise count against the first input's timeout and fail the run.
#define FUZZ_START_BEFORE_INPUTS(start)                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***)           \
    {                                                            \
        start();                                                 \
        return 0;                                                \
    }
