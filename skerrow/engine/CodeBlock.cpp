/*
 * Runs one block of the simulation: its signal and parameter tables come from name lists, its
 * settings from a section of a profile file, and its results at its own rate. A run starts with
 * Reset, which sets the period, gathers the inputs and calls Initialize; each Step then adds the
 * elapsed time and calls Compute once a full period has built up. Initialize and Compute both
 * evaluate the parameters from the inputs before a plug-in function receives the arrays.
 * LoadSection records input sources by name only, and ConnectInput supplies the value addresses.
 */
#include "engine/CodeBlock.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <sstream>

#include "platform/Paths.h"
#include "platform/ProfileFile.h"

namespace {

constexpr int kProfileBufferSize = 65535;
const char kKeyNotFound[] = "KEY NOT FOUND";

// The file's modification time in seconds, or 0 when it cannot be read.
long long FileTime(const std::string& file)
{
    struct stat st;
    if (::stat(platform::ToNativePath(file).c_str(), &st) != 0) return 0;
    return static_cast<long long>(st.st_mtime);
}

// The counter is shared by all threads, so two calls never draw the same number; the current
// number is per thread. Counting starts at 1, which leaves 0 for a thread outside any call.
std::atomic<unsigned long long> g_pluginCalls{0};
thread_local unsigned long long t_pluginCall = 0;

}  // namespace

CPluginCall::CPluginCall() : m_previous(t_pluginCall)
{
    // Calls can nest: if call 5 leads to call 6 on the same thread, the end of 6 puts 5 back. The
    // objects must therefore end in reverse order on the thread that made them.
    t_pluginCall = ++g_pluginCalls;
}

CPluginCall::~CPluginCall()
{
    t_pluginCall = m_previous;
}

// The plug-in libraries' way to tell one call of theirs from the next (shared/PluginCall.h): they
// look it up by name at run time, and the program's link exports it.
extern "C" __attribute__((visibility("default"))) unsigned long long tovrek_plugin_call()
{
    return t_pluginCall;
}

void (*CCodeBlock::s_pfnOwnerDrawGeometry)(CCodeBlocks*, int, void*) = nullptr;

CCodeBlock::CCodeBlock(CCodeBlocks* owner, CSimClock* clock) : m_pClock(clock), m_pOwner(owner)
{
    ParseSignalNames();
}

CCodeBlock::~CCodeBlock() = default;

void CCodeBlock::ReadProgramSettings(const std::string&) {}
void CCodeBlock::WriteProgramSettings(const std::string&) {}
void CCodeBlock::ReadGlobalSettings(const std::string&) {}
void CCodeBlock::WriteGlobalSettings(const std::string&) {}
void CCodeBlock::Poll(int) {}
int CCodeBlock::IsActive() { return 0; }
void CCodeBlock::SetActive(int) {}
void CCodeBlock::PlaybackCommand(int) {}
int CCodeBlock::IsWindowVisible() { return 0; }
int CCodeBlock::ShowWindow(int) { return 0; }
int CCodeBlock::IsReady() { return m_bDataReady; }
void CCodeBlock::PreReadConfiguration(const std::string&, const std::string&, int) {}
// LoadSection stores this result as the ready flag, so a block without its own reader is ready
// exactly when it was marked configured.
int CCodeBlock::ReadConfiguration(const std::string&, const std::string&, int) { return m_bConfigured; }
void CCodeBlock::ClearData(int) {}
void CCodeBlock::LoadData() {}
void CCodeBlock::WriteConfiguration(const std::string&, const std::string&) {}
int CCodeBlock::LoadDataFile(const std::string&) { return 0; }
int CCodeBlock::Prepare() { return 1; }
int CCodeBlock::Configure(void*) { return 0; }

int CCodeBlock::Terminate()
{
    // The exit function runs before the user object terminates, and its outcome does not reach the
    // result. Only a user object whose Terminate fails makes this return 0.
    if (m_pfnExit) {
        const CPluginCall call;
        m_pfnExit(&m_nExitWord);
    }
    if (!m_pUserStruct) return 1;
    std::ostringstream errors;
    const CPluginCall call;
    if (m_pUserStruct->Terminate(errors)) return 1;
    Report(2, 3, 0, errors.str(), "");
    return 0;
}

int CCodeBlock::FrameUpdate() { return 1; }
int CCodeBlock::FrameDraw() { return 1; }
int CCodeBlock::FrameSwapped() { return 1; }

int CCodeBlock::Initialize()
{
    // The parameter values must be current before the init function reads them.
    m_parameters.Evaluate(m_signals.GetInputs(), m_signals.GetInputCount());
    if (m_pfnInit) {
        const CPluginCall call;
        m_pfnInit(m_signals.GetInputs(), m_signals.GetOutputs(), m_parameters.GetValues());
    }
    return 1;
}

int CCodeBlock::Compute()
{
    // Step has just gathered the inputs, so the table lookups and the step function work from the
    // same values.
    m_parameters.Evaluate(m_signals.GetInputs(), m_signals.GetInputCount());
    if (m_pfnStep) {
        const CPluginCall call;
        m_pfnStep(m_signals.GetInputs(), m_signals.GetOutputs(), m_parameters.GetValues());
    }
    return 1;
}

int CCodeBlock::SaveSection(const std::string& section, const std::string& file)
{
    m_strSection = section;
    m_strInitFile = file;
    const std::string path = platform::ToNativePath(file);
    // Without a key the write addresses the whole section, which in the Windows profile calls
    // removes it. Inputs skipped below would otherwise keep the key of an earlier connection.
    platform::ProfileWriteString(section.c_str(), nullptr, nullptr, path);
    if (m_nType != 3) {
        platform::ProfileWriteString(section.c_str(), "Block Label", m_strLabel.c_str(), path);
        if (m_strDataFile != "Not_Used")
            platform::ProfileWriteString(section.c_str(), "Data File", m_strDataFile.c_str(), path);
        for (int i = 0; i < m_signals.GetInputCount(); ++i) {
            const std::string source = m_signals.GetInputSource(i);
            if (source == "Not Connected") continue;
            const std::string key = "Input:" + m_signals.GetInputName(i);
            // Input P fed by Pdot of Basic Aircraft becomes "Input:P" with the value "Basic
            // Aircraft:Pdot". LoadSection splits at the first colon, so a source label must not
            // contain one.
            const std::string value = source + ":" + m_signals.GetInputSourceOutput(i);
            platform::ProfileWriteString(section.c_str(), key.c_str(), value.c_str(), path);
        }
    }
    WriteConfiguration(section, file);
    // Taken after the last write, so ReloadIfChanged does not mistake the block's own save for a
    // change.
    m_tFileStamp = FileTime(file);
    return 1;
}

void CCodeBlock::SetSectionPlace(const SectionPlace& place)
{
    m_strSection = place.section;
    m_strInitFile = place.file;
    // The stamp is kept as given, not read anew, so a change to the file since the place was taken
    // still counts as newer.
    m_tFileStamp = place.stamp;
}

void CCodeBlock::SetSectionPlace(const std::string& section, const std::string& file)
{
    SetSectionPlace({section, file, FileTime(file)});
}

void CCodeBlock::ReloadIfChanged(const std::string& file, int force)
{
    const long long stamp = FileTime(file);
    // Only a later time counts. An unreadable file gives 0 and so causes no reload unless forced,
    // but once it can be read again, its time is newer than the stored 0.
    const bool changed = stamp > m_tFileStamp;
    m_tFileStamp = stamp;
    if (changed || force) LoadSection(m_strSection, m_strInitFile, force);
}

void CCodeBlock::SetMode(int mode) { m_nMode = mode; }

void CCodeBlock::SetIndex(int index)
{
    m_nIndex = index;
    m_signals.SetOwnerIndex(index);
}

void CCodeBlock::EnableInMode(int flag, int mode)
{
    // A 7 in the supported list stands for every mode. An unsupported mode is switched off rather
    // than ignored: with the list {2}, EnableInMode(1, 4) stores 0 for mode 4, and EnableInMode(1,
    // 7) stores 0 for all modes.
    const bool supported = std::find(m_supportedModes.begin(), m_supportedModes.end(), mode) != m_supportedModes.end() ||
                           std::find(m_supportedModes.begin(), m_supportedModes.end(), 7) != m_supportedModes.end();
    if (!supported) flag = 0;
    // Past this line mode is 0 to 6, a valid index, or 7, which fills all the flags.
    if (mode < 0 || (mode >= 7 && mode != 7)) return;
    if (mode == 7)
        std::fill(m_modeEnabled.begin(), m_modeEnabled.end(), flag);
    else
        m_modeEnabled[static_cast<size_t>(mode)] = flag;
}

// Splits at any one of the separator characters, trims spaces and drops empty pieces, so runs of
// separators do no harm: "P  Q" split at spaces gives P and Q and returns 2. Empty text gives 0.
int CCodeBlock::SplitList(std::vector<std::string>& out, const std::string& text, const std::string& separators)
{
    out.clear();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of(separators, pos);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(pos, end - pos);
        size_t first = piece.find_first_not_of(' ');
        size_t last = piece.find_last_not_of(' ');
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        if (!piece.empty()) out.push_back(piece);
        pos = end + 1;
    }
    return static_cast<int>(out.size());
}

// A signal's index is its place in the name list. The constructor's call sees empty lists, so a
// derived class calls this again once it has filled them; each call starts from zero and replaces
// the earlier names.
void CCodeBlock::ParseSignalNames()
{
    std::vector<std::string> names;

    m_signals.SetInputCount(0);
    SplitList(names, m_strInputNames, " \t");
    for (size_t k = 0; k < names.size(); ++k) {
        const int i = static_cast<int>(k);
        m_signals.SetInputCount(i + 1);
        m_signals.SetInputName(i, names[k]);
        m_signals.SetInputIndex(i, i);
    }

    m_signals.SetOutputCount(0);
    SplitList(names, m_strOutputNames, " \t");
    for (size_t k = 0; k < names.size(); ++k) {
        const int i = static_cast<int>(k);
        m_signals.SetOutputCount(i + 1);
        m_signals.SetOutputName(i, names[k]);
        m_signals.SetOutputIndex(i, i);
    }

    m_nParameterCount = 0;
    m_parameters.SetTableCount(0);
    m_parameterNames.clear();
    SplitList(names, m_strParameterNames, " \t");
    for (const std::string& name : names) {
        ++m_nParameterCount;
        m_parameters.SetTableCount(m_nParameterCount);
        m_parameterNames.resize(static_cast<size_t>(m_nParameterCount));
        m_parameters.SetTableName(m_nParameterCount - 1, name);
        m_parameterNames.back() = name;
    }

    // The arrays moved while they grew.
    m_signals.BindOutputSlots();
}

void CCodeBlock::ConnectInput(CCodeBlock* source, int output, int input)
{
    // A null source leaves the input as it was. The address passed on belongs to the source's
    // outputs, so connect only after the source has parsed its names.
    if (!source) return;
    m_signals.ConnectInput(input, source->GetIndex(), source->GetLabel(), output, source->GetOutputName(output),
                           source->GetOutputValuePointer(output));
}

void CCodeBlock::PublishArrays()
{
    m_pInputs = m_signals.GetInputs();
    m_pOutputs = m_signals.GetOutputs();
    // Each outside address is optional and tested separately; those given must stay valid for as
    // long as the block can be reset.
    if (m_ppInputsOut) *m_ppInputsOut = m_pInputs;
    if (m_pnInputCountOut) *m_pnInputCountOut = m_signals.GetInputCount();
    if (m_ppOutputsOut) *m_ppOutputsOut = m_pOutputs;
    if (m_pnOutputCountOut) *m_pnOutputCountOut = m_signals.GetOutputCount();
}

int CCodeBlock::Reset()
{
    m_dTime = 0.0;
    m_bInStep = 0;
    m_dAccumulator = 0.0;
    m_bBacklogLogged = false;
    // A rate of 50 gives a period of 0.02 s. A rate of 0 would divide by zero, so it gets the
    // largest double instead.
    m_dPeriod = m_nRate != 0 ? 1.0 / m_nRate : DBL_MAX;
    PublishArrays();
    m_signals.GatherInputs();
    const int result = Initialize() ? 1 : 0;
    // Initialize may load a table file that adds inputs, which moves the input array: publish
    // the arrays again so nobody keeps the freed one.
    PublishArrays();
    return result;
}

int CCodeBlock::Step(double dt, double t)
{
    std::lock_guard<std::recursive_mutex> lock(m_csStep);
    // The lock keeps other threads out, while a nested call on this thread passes it and stops
    // here, before its dt is counted twice.
    if (m_bInStep) return 1;
    m_bInStep = 1;
    int result = 1;
    // With a period of 0.02 and ticks of 0.008 the sum goes 0.008, 0.016, 0.024: the third tick
    // computes and carries 0.004 over.
    m_dAccumulator += dt;
    m_dTime = t;
    // A rate of 0 is never due, even once the accumulator itself reaches the largest double.
    if (m_dAccumulator >= m_dPeriod && m_nRate != 0) {
        // At a period of 0.02 the limit is 0.1: a sum of 0.13 is cut to 0.02, the block computes
        // once and nothing is left over.
        if (m_dAccumulator > kBacklogLimitPeriods * m_dPeriod) {
            // Ticks come slower than the rate: computing once per step, the block would only fall
            // further behind. Drop the backlog and say so once per run.
            m_dAccumulator = m_dPeriod;
            if (!m_bBacklogLogged) {
                m_bBacklogLogged = true;
                LogLine("Block " + m_strLabel + " cannot keep its rate of " + std::to_string(m_nRate) +
                        " Hz; its backlog was cut to one period.");
            }
        }
        m_signals.GatherInputs();
        if (!Compute()) result = 0;
        // Subtracting the period instead of clearing the sum keeps the average rate right when
        // ticks and periods do not line up. It happens even when Compute fails.
        m_dAccumulator -= m_dPeriod;
    }
    m_bInStep = 0;
    return result;
}

void CCodeBlock::LoadSection(const std::string& section, const std::string& file, int force)
{
    m_strSection = section;
    m_strInitFile = file;
    bool error = false;
    PreReadConfiguration(section, file, force);

    if (m_nType != 3) {
        const std::string path = platform::ToNativePath(file);
        std::vector<char> buffer(kProfileBufferSize, '\0');
        // A null key asks for the names of the section's keys; their values are fetched one by one
        // below.
        platform::ProfileGetStringBuffer(section.c_str(), nullptr, kKeyNotFound, buffer.data(), kProfileBufferSize,
                                         path);
        std::vector<std::string> keys;
        SplitProfileList(buffer.data(), kProfileBufferSize, keys);
        for (const std::string& key : keys) {
            if (key.find("Input:") != std::string::npos) {
                const std::string inputName = key.substr(key.find(':') + 1);
                const int input = m_signals.FindInput(inputName);
                const std::string value = platform::ProfileGetString(section, key, kKeyNotFound, path);
                const size_t colon = value.find(':');
                // An unknown input, a missing value or a value without a colon is reported and
                // skipped. The other keys are still read, and one summary follows the loop.
                if (input < 0 || value == kKeyNotFound || colon == std::string::npos) {
                    Report(7, 3, 0,
                           "Improper input key encountered while reading data for " + m_strLabel +
                               " block, key value: ",
                           key);
                    error = true;
                    continue;
                }
                // The source block may not exist yet, so both indexes are -1 and the address is
                // null until ConnectInput is called.
                m_signals.ConnectInput(input, -1, value.substr(0, colon), -1, value.substr(colon + 1), nullptr);
            } else if (key.find("Data File") != std::string::npos) {
                const std::string value = platform::ProfileGetString(section, key, kKeyNotFound, path);
                if (value != kKeyNotFound) {
                    m_strDataFile = value;
                    // "Not_Used" replaces the file name without loading anything, and
                    // m_nDataHandle keeps its earlier value.
                    if (m_strDataFile != "Not_Used") m_nDataHandle = LoadDataFile(m_strDataFile);
                }
            }
            // "Block Label" finds the block; the label itself never changes by reading. Other
            // keys belong to the block's own reader.
        }
    }

    if (error)
        Report(2, 3, 0,
               "Error encountered while loading the initialization file:\n   " + file +
                   "\n See the Tovrek Messages dialog window for details.",
               "");
    // Readiness depends on the block's own reader alone; bad input keys do not clear it.
    SetDataReady(ReadConfiguration(section, file, force));
}

int CCodeBlock::RequestTimeControl(int key)
{
    // The clock's answer is stored even when it differs from the key asked for, and only a match
    // returns 1. Without a clock the stored key is 0.
    m_nTimeControlKey = m_pClock ? m_pClock->RequestTimeControl(*this, key) : 0;
    return m_nTimeControlKey == key ? 1 : 0;
}

void CCodeBlock::DrawGeometry(int index, void* drawState)
{
    if (m_pOwner && s_pfnOwnerDrawGeometry) s_pfnOwnerDrawGeometry(m_pOwner, index, drawState);
}
