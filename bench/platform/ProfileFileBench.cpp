// Reading a whole settings file one key at a time, as the settings readers do at start-up and on
// every configuration load: 200 keys, each read with the 65,535-byte buffer the readers pass.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProfileFile.h"

namespace {

constexpr int kSections = 8;
constexpr int kKeysPerSection = 25;

struct SettingsFile {
    std::string folder;
    std::string path;
    std::vector<std::pair<std::string, std::string>> keys;  // section, key

    SettingsFile()
    {
        std::string pattern = "/tmp/tovrek-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        path = folder + "/Tovrek_Global.ini";
        std::ofstream out(path, std::ios::binary);
        char line[128];
        for (int s = 0; s < kSections; ++s) {
            std::string section = "Settings Section " + std::to_string(s);
            out << "[" << section << "]\r\n";
            for (int k = 0; k < kKeysPerSection; ++k) {
                std::string key = "Setting Number " + std::to_string(k) + " Of Section";
                std::snprintf(line, sizeof line, "%s=%f\r\n", key.c_str(), s * 100.0 + k * 0.25);
                out << line;
                keys.emplace_back(section, key);
            }
        }
    }
    ~SettingsFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Stamped as a file saved in an earlier session.
    void MakeOld() const
    {
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), hourAgo, 0);
    }
    void MakeRecent() const { ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }
};

const SettingsFile& File()
{
    static SettingsFile file;
    return file;
}

void ReadEveryKey(const SettingsFile& file)
{
    static char buffer[65535];
    for (const auto& [section, key] : file.keys) {
        int n = platform::ProfileGetStringBuffer(section.c_str(), key.c_str(), "KEY NOT FOUND",
                                                 buffer, sizeof buffer, file.path);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(std::atof(buffer));
    }
}

// The usual case: a settings file saved in an earlier run, cached after its first read.
void BM_Read200KeysSavedEarlier(benchmark::State& state)
{
    const SettingsFile& file = File();
    file.MakeOld();
    platform::ProfileClearCache();
    for (auto _ : state) ReadEveryKey(file);
}
BENCHMARK(BM_Read200KeysSavedEarlier)->Unit(benchmark::kMillisecond);

// A file changed within the last two seconds: its stamp is not trusted yet, so every read also
// compares the file's content with the cached copy.
void BM_Read200KeysJustWritten(benchmark::State& state)
{
    const SettingsFile& file = File();
    platform::ProfileClearCache();
    for (auto _ : state) {
        state.PauseTiming();
        file.MakeRecent();
        state.ResumeTiming();
        ReadEveryKey(file);
    }
    file.MakeOld();
}
BENCHMARK(BM_Read200KeysJustWritten)->Unit(benchmark::kMillisecond);

// One section of 40,000 keys read key by key, as the playback block reads its entities' columns.
// Target: under 100 ms for the whole pass (each read once scanned the section: 9 s).
void BM_Read40000KeysOfOneSection(benchmark::State& state)
{
    const SettingsFile& file = File();
    const std::string path = file.folder + "/entities.ply.ini";
    std::vector<std::string> keys;
    {
        std::ofstream out(path, std::ios::binary);
        out << "[PlayEntity 1 ]\r\n";
        for (int k = 0; k < 40000; ++k) {
            keys.push_back("Entity:1:Dyn:item" + std::to_string(k));
            out << keys.back() << "=1:" << k << "\r\n";
        }
    }
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), hourAgo, 0);
    platform::ProfileClearCache();
    static char buffer[65535];
    for (auto _ : state) {
        for (const std::string& key : keys) {
            int n = platform::ProfileGetStringBuffer("PlayEntity 1", key.c_str(), "KEY NOT FOUND", buffer,
                                                     sizeof buffer, path);
            benchmark::DoNotOptimize(n);
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_Read40000KeysOfOneSection)->Unit(benchmark::kMillisecond);

// Saving every key through the staged writer: one parse-free build and one atomic replace.
void BM_Write200KeysStaged(benchmark::State& state)
{
    const SettingsFile& file = File();
    const std::string target = file.folder + "/written.ini";
    for (auto _ : state) {
        platform::ProfileFileWriter writer(target);
        for (const auto& [section, key] : file.keys) writer.WriteString(section, key, "1.250000");
        if (!writer.Commit()) state.SkipWithError("commit failed");
    }
}
BENCHMARK(BM_Write200KeysStaged)->Unit(benchmark::kMillisecond);

}  // namespace
