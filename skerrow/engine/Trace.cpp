/*
 * Writes trace lines to one process-wide file under a mutex. An atomic flag mirrors whether the
 * file is open, so a trace point costs one relaxed load while tracing is off.
 */
#include "engine/Trace.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/AtomicFile.h"

namespace {
std::mutex g_traceMutex;
FILE* g_traceFile = nullptr;
std::atomic<bool> g_traceOn{false};
}  // namespace

bool OpenTraceFile(const std::string& path, std::string* error)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    // The old file is closed before the new one is opened, so a failed open leaves tracing off.
    if (g_traceFile) std::fclose(g_traceFile);
    g_traceFile = platform::OpenLineFile(path, error);
    g_traceOn = g_traceFile != nullptr;
    return g_traceOn;
}

void CloseTraceFile()
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    if (g_traceFile) std::fclose(g_traceFile);
    g_traceFile = nullptr;
    g_traceOn = false;
}

bool IsTraceOn() { return g_traceOn.load(std::memory_order_relaxed); }

void TraceLine(const char* stamp, const char* file, int line, const char* text)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    // The flag is tested without the lock, so the file may have been closed between that test and
    // this point.
    if (!g_traceFile) return;
    std::fprintf(g_traceFile, "%s:%s:%d:", stamp ? stamp : "", file ? file : "", line);
    std::fprintf(g_traceFile, "%s\n", text ? text : "");
    // Flushed per line so that what was traced survives a crash of the program.
    std::fflush(g_traceFile);
}
