// Per-mode configuration files: which blocks take part in a run of a mode, how they are wired and
// each block's own settings, one profile section per enabled block.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/SettingNumber.h"
#include "manager/CodeBlocks.h"
#include "manager/CodeBlocksDataBlocks.h"
#include "engine/UiPort.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/StagedFile.h"

namespace {

const char kNoConfigFile[] = "No Config File";
const char kKeyNotFound[] = "KEY NOT FOUND";
const char kUnknownBlock[] = "Unknown block type encountered.";

bool HasOwnFile(int mode) { return mode == 2 || mode == 4 || mode == 5; }

const char* FilePattern(int mode)
{
    switch (mode) {
    case 4: return "*.simply.ini";
    case 5: return "*.ply.ini";
    default: return "*.sim.ini";
    }
}

const char* DialogFilter(int mode)
{
    switch (mode) {
    case 4: return "Simulation with Playback Configuration Files (*.simply.ini, *.ini)|*.simply.ini;*.ini|All Files (*.*)|*.*||";
    case 5: return "Playback Configuration Files (*.ply.ini, *.ini)|*.ply.ini;*.ini|All Files (*.*)|*.*||";
    default: return "Simulation Configuration Files (*.sim.ini, *.ini)|*.sim.ini;*.ini|All Files (*.*)|*.*||";
    }
}

// "Name (a, b)|a;b|..." pairs as the UI port takes them: "Name (a b);;...".
std::string PortFilter(const std::string& pairs)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < pairs.size()) {
        size_t bar = pairs.find('|', pos);
        if (bar == std::string::npos) bar = pairs.size();
        parts.push_back(pairs.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        std::string name = parts[i];
        const size_t paren = name.find(" (");
        if (paren != std::string::npos) name.erase(paren);
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += name + " (" + patterns + ")";
    }
    return out;
}

std::string FormatNotConfigured(const std::string& file, const std::string& label)
{
    return "Error encountered while loading the file:\n   " + file + "\nBlock, " + label +
           " is not configured for use in the current mode.";
}

}  // namespace

// Every operation that takes a mode works in that mode and returns to the one before, on every
// path (the current directory follows the mode).
class CCodeBlocksModeScope {
public:
    CCodeBlocksModeScope(CCodeBlocks& manager, int mode) : m_manager(manager), m_previous(manager.GetMode())
    {
        m_manager.SetMode(mode);
    }
    ~CCodeBlocksModeScope() { m_manager.SetMode(m_previous); }
    CCodeBlocksModeScope(const CCodeBlocksModeScope&) = delete;
    CCodeBlocksModeScope& operator=(const CCodeBlocksModeScope&) = delete;

private:
    CCodeBlocks& m_manager;
    int m_previous;
};

// A file picked in a dialog becomes the mode's file, and its folder the mode's (and current) folder.
void CCodeBlocks::AdoptChosenFile(int mode, const std::string& chosen)
{
    const size_t m = static_cast<size_t>(mode);
    m_modeDirectories[m] = GetFolder(chosen);
    if (!m_modeDirectories[m].empty() && ::chdir(platform::ToNativePath(m_modeDirectories[m]).c_str()) != 0)
        LogLine("Cannot change to the folder " + m_modeDirectories[m]);
    m_modeFiles[m] = chosen;
}

// The Open or Save As dialog of a mode that has a file of its own: the chosen file, or nothing
// when the mode has none, there is no screen or the user cancelled.
std::string CCodeBlocks::ChooseModeFile(int mode, bool save)
{
    if (!HasOwnFile(mode)) return {};
    UiPort* ui = GetUiPort();
    if (!ui) return {};
    const std::string start = m_modeDirectories[static_cast<size_t>(mode)] + FilePattern(mode);
    const std::string filter = PortFilter(DialogFilter(mode));
    // A name typed without an extension gets the mode's, so the Open dialog lists the file.
    const std::string pattern = FilePattern(mode);
    return save ? ui->SaveFileDialog("Save As", start, filter, pattern.substr(2))
                : ui->OpenFileDialog("Open", start, filter);
}

void CCodeBlocks::OpenConfiguration(int mode)
{
    CCodeBlocksModeScope scope(*this, mode);
    const std::string chosen = ChooseModeFile(mode, false);
    if (chosen.empty()) return;
    // A file that cannot load as a configuration is refused before anything changes: the mode
    // keeps the file it has, and the settings never name the refused one.
    const std::string path = platform::ResolveExistingPath(chosen);
    std::string why;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) why = "it was not found";
    if (why.empty() && platform::IsForeignProfileFile(path, &why)) why = "it is not a configuration file: " + why;
    if (!why.empty()) {
        Report(2, 3, 0,
               "The configuration file " + platform::ShownPath(chosen) + " was not opened (" + why +
                   "); the configuration in use stays.",
               "");
        return;
    }
    AdoptChosenFile(mode, chosen);
    LoadConfiguration(mode, 1);
}

void CCodeBlocks::SaveConfigurationAs(int mode, int flag)
{
    CCodeBlocksModeScope scope(*this, mode);
    const std::string chosen = ChooseModeFile(mode, true);
    if (chosen.empty()) return;
    AdoptChosenFile(mode, chosen);
    // Replacing a file the user confirmed in Save As is the user's choice.
    std::erase(m_foreignConfigFiles, chosen);
    SaveConfiguration(mode, flag);
}

bool CCodeBlocks::HasConfigurationFile(int mode) const
{
    return mode >= 0 && mode < static_cast<int>(m_modeFiles.size()) && m_modeFiles[static_cast<size_t>(mode)] != kNoConfigFile;
}

void CCodeBlocks::SaveConfiguration(int mode, int noPrompt)
{
    CCodeBlocksModeScope scope(*this, mode);
    if (mode < 0 || mode >= static_cast<int>(m_modeFiles.size())) return;
    const size_t m = static_cast<size_t>(mode);
    if (noPrompt == 0 && m_modeFiles[m] == kNoConfigFile) SaveConfigurationAs(mode, 1);
    if (m_modeFiles[m] == kNoConfigFile) return;
    WriteConfigurationFile(m_modeFiles[m]);
}

int CCodeBlocks::WriteConfigurationFile(const std::string& file)
{
    if (std::find(m_foreignConfigFiles.begin(), m_foreignConfigFiles.end(), file) != m_foreignConfigFiles.end()) {
        Report(2, 3, 0,
               "The configuration was not saved: this file did not load as a configuration file and is kept as it "
               "is. Use Save As to choose a file: ",
               file);
        return 0;
    }
    // Everything the program knows is rendered beside the file; only what differs from the form
    // the file had when it was last read or written goes into it, in one step. A failed save
    // leaves the old file whole.
    platform::StagedFile stage(file);
    std::vector<std::pair<CCodeBlock*, std::string>> written;
    const size_t m = static_cast<size_t>(m_nCurrentMode);
    bool ok;
    if (m_nWiredMode != m_nCurrentMode && !m_modeWirings[m].empty()) {
        // Another mode's file was loaded since: this mode is written with its own connections.
        const Wiring current = TakeWiring();
        PutWiring(m_modeWirings[m]);
        ok = RenderConfiguration(stage.StagePath(), written);
        PutWiring(current);
    } else {
        ok = RenderConfiguration(stage.StagePath(), written);
        m_modeWirings[m] = TakeWiring();
        m_nWiredMode = m_nCurrentMode;
    }
    std::string error;
    if (!ok) error = "the simulation label could not be stored";
    platform::ProfileForm& form = m_configForms[static_cast<size_t>(m_nCurrentMode)];
    std::map<std::string, std::string> names;
    ok = ok && platform::SaveProfileChanges(stage, form, platform::ConfigurationSectionIdentity, &error, &names);
    if (ok) {
        // The blocks remember where their section lives: the file, under the name it has there.
        for (const auto& [block, section] : written) {
            std::string listed = section;
            while (!listed.empty() && listed.back() == ' ') listed.pop_back();
            const auto it = names.find(listed);
            block->SetSectionPlace(it != names.end() ? it->second : section, file);
        }
        form.file = file;
    } else {
        Report(2, 3, 0, "The configuration file could not be saved; the previous file is kept: ",
               file + "\n" + stage.AsTarget(error));
    }
    // The global settings go to their own file, never into the configuration file.
    if (!m_strGlobalFile.empty()) SaveSettings(m_strGlobalFile);
    return ok ? 1 : 0;
}

bool CCodeBlocks::RenderConfiguration(const std::string& path,
                                      std::vector<std::pair<CCodeBlock*, std::string>>& written)
{
    // The blocks take the stage as their file while they write: rendering is no save, so each
    // goes back to where its section is.
    std::vector<CCodeBlock::SectionPlace> places;
    for (CCodeBlock* block : m_blocks) places.push_back(block->GetSectionPlace());
    bool ok = true;
    if (m_nCurrentMode == 2)
        ok = platform::ProfileWriteString("Simulation Configuration", "Simulation Label", m_strSimulationLabel, path);
    int n = 1;
    for (CCodeBlock* block : m_blocks) {
        if (!block->IsEnabledInMode(m_nCurrentMode)) continue;
        char section[32];
        std::snprintf(section, sizeof section, "%s %1.0d ", "Block", n);
        block->SaveSection(section, path);
        written.emplace_back(block, section);
        ++n;
    }
    for (size_t i = 0; i < m_blocks.size(); ++i) m_blocks[i]->SetSectionPlace(places[i]);
    return ok;
}

// The form of the current mode's configuration as just read from file, for the next save.
void CCodeBlocks::RememberConfigurationForm(const std::string& file)
{
    platform::StagedFile stage(file);
    std::vector<std::pair<CCodeBlock*, std::string>> written;
    RenderConfiguration(stage.StagePath(), written);
    platform::RememberProfileForm(file, stage.StagePath(), m_configForms[static_cast<size_t>(m_nCurrentMode)],
                                  platform::ConfigurationSectionIdentity);
}

void CCodeBlocks::KeepChartSettings()
{
    const size_t m = static_cast<size_t>(m_nCurrentMode);
    const std::string file = m_modeFiles[m];
    platform::ProfileForm& form = m_configForms[m];
    // Only into the configuration file the mode loaded, while it is one.
    if (file == kNoConfigFile || form.file != file ||
        platform::ProfileSectionNames(platform::ResolveExistingPath(file)).empty())
        return;
    // The chart section alone: whatever else the program holds unsaved waits for a save of the user's.
    platform::StagedFile stage(file);
    std::vector<std::pair<CCodeBlock*, std::string>> written;
    RenderConfiguration(stage.StagePath(), written);
    std::string error, section;
    if (!platform::SaveSectionChanges(stage, form, platform::BlockSectionIdentity(m_pDisplayCharts->GetLabel()),
                                      platform::ConfigurationSectionIdentity, &error, &section))
        Report(2, 3, 0, "The chart settings could not be saved; the previous file is kept: ", file + "\n" + error);
    else if (!section.empty())
        m_pDisplayCharts->SetSectionPlace(section, file);
}

CCodeBlocks::Wiring CCodeBlocks::TakeWiring()
{
    Wiring wiring;
    for (CCodeBlock* block : m_blocks) {
        std::vector<CBlockInput> inputs;
        for (int i = 0; i < block->GetInputCount(); ++i) inputs.push_back(*block->GetInputRecord(i));
        wiring.push_back(std::move(inputs));
    }
    return wiring;
}

void CCodeBlocks::PutWiring(const Wiring& wiring)
{
    if (wiring.size() != m_blocks.size()) return;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        CCodeBlock* block = m_blocks[b];
        // A block whose inputs changed in number since keeps what it has.
        if (static_cast<size_t>(block->GetInputCount()) != wiring[b].size()) continue;
        for (int i = 0; i < block->GetInputCount(); ++i) *block->GetInputRecord(i) = wiring[b][static_cast<size_t>(i)];
    }
}

void CCodeBlocks::ClearPlaybackLoaded()
{
    m_modeLoaded[4] = 0;
    m_modeLoaded[5] = 0;
}

int CCodeBlocks::LoadConfiguration(int mode, int reset)
{
    if (m_bRunning.load()) return 0;
    CCodeBlocksModeScope scope(*this, mode);
    mode = m_nCurrentMode;  // an unknown mode was replaced by the simulation mode
    const size_t m = static_cast<size_t>(mode);
    // The playback modes may skip re-reading their file, but blocks are shared between modes:
    // once another mode's file has rewired them, the playback file must be read again.
    if (mode != 4) m_modeLoaded[4] = 0;
    if (mode != 5) m_modeLoaded[5] = 0;

    int err = 0;
    const std::string file = m_modeFiles[m];
    if (file != kNoConfigFile) {
        bool read = true;
        if (mode == 2) {
            err = ReadConfigurationFile(file, 1, reset);
        } else if (mode == 4 || mode == 5) {
            if (!(reset == 0 && m_modeLoaded[m] == 1)) {
                m_pPlayBack->ClearData(1);
                err = ReadConfigurationFile(file, 1, 1);
                m_pPlayBack->LoadData();
                DisplayChartsReconcileChartEntries(m_pDisplayCharts);
                PlaybackAddChartColumns(m_pPlayBack);
            } else {
                read = false;
            }
        } else if (mode != 6) {
            err = ReadConfigurationFile(file, 0, reset);
        } else {
            read = false;
        }
        ResolveConnections();
        // What the file now holds as the program sees it: a later save writes what the user
        // changes from here (a recording accepted at the check below among it).
        if (read) {
            RememberConfigurationForm(file);
            m_modeWirings[m] = TakeWiring();
            m_nWiredMode = mode;
        }
        // Global settings sections in the configuration file replace the current settings.
        LoadSettings(file, 0);
    } else if (mode == 2 || mode == 3 || mode == 6) {
        err = ReadConfigurationFile(file, 1, reset);
    } else if (mode == 5 && (RecordDataHasRecorded(m_pRecordData) || PlaybackEntitiesLoaded(m_pPlayBack))) {
        // No playback configuration, but a recording of this program to play: the readiness
        // check below offers it, or the one taken before plays again.
    } else {
        Report(2, 3, 0, "Configuration file not specified.", "");
        return 1;
    }
    const int ok = CheckBlocks();
    if (ok == 0) err = 1;
    // A recording taken at the check plays in place of the file's entities: the charts keep the
    // file's entries on it.
    if ((mode == 4 || mode == 5) && DisplayChartsApplyPlaybackEntries(m_pDisplayCharts))
        PlaybackAddChartColumns(m_pPlayBack);
    m_modeLoaded[m] = err == 0 ? 1 : 0;
    return err;
}

int CCodeBlocks::ReadConfigurationFile(const std::string& file, int applyDefaults, int reset)
{
    const int mode = m_nCurrentMode;
    // reason: why the file gives no connections, for the box.
    auto proceedWithDefaults = [this, mode](const std::string& reason) {
        if (HasOwnFile(mode)) {
            Report(2, 3, 0, reason + ", proceeding with default connections", "");
            SetDefaultConnections(0);
        }
        return 0;
    };
    if (file.empty() || file == kNoConfigFile) return proceedWithDefaults("Configuration file not specified");

    SetFcsIndex(-1);
    SetAircraftIndex(-1);
    DisconnectAllBlocks();
    DisableAll(mode);

    const std::string path = platform::ResolveExistingPath(file);
    const std::vector<std::string> sections = platform::ProfileSectionNames(path);
    std::erase(m_foreignConfigFiles, file);
    if (sections.empty()) {
        std::string why;
        std::string reason;
        if (platform::IsForeignProfileFile(path, &why)) {
            m_foreignConfigFiles.push_back(file);
            LogLine("Tovrek: " + file + " is not a configuration file (" + why + "); it will not be written over");
            reason = file + " is not a configuration file (" + why + ")";
        } else {
            LogLine("No sections in the configuration file " + file);
            struct stat st {};
            reason = ::stat(path.c_str(), &st) != 0 ? "The configuration file " + file + " was not found"
                                                    : "The configuration file " + file + " holds no sections";
        }
        return proceedWithDefaults(reason);
    }
    LogDuplicateSettings(path);

    if (applyDefaults) {
        m_pEnvironment->EnableInMode(1, 2);
        m_pEnvironment->EnableInMode(1, 4);
        m_pGauges->EnableInMode(1, 7);
        m_pRecordData->EnableInMode(1, 2);
        m_pNetwork->EnableInMode(1, 7);
        m_pDisplayCharts->EnableInMode(1, 7);
        m_pSaveVideo->EnableInMode(1, 5);
    }

    bool lastLookupMissing = false;
    bool haveChartsSection = false;
    std::string chartsSection;
    for (const std::string& section : sections) {
        if (section.find("Block") != std::string::npos || section.find("PlayEntity") != std::string::npos) {
            const std::string label = platform::ProfileGetString(section, "Block Label", kKeyNotFound, path);
            lastLookupMissing = label == kKeyNotFound;
            if (lastLookupMissing) {
                Report(2, 3, 0, kUnknownBlock, "");
                continue;
            }
            if (label == "Display Charts") {
                // Read last, once the chartable signals of the enabled blocks are known.
                chartsSection = section;
                haveChartsSection = true;
                continue;
            }
            CCodeBlock* block = FindBlock(label);
            if (!block) {
                Report(2, 3, 0, kUnknownBlock, "");
                continue;
            }
            block->EnableInMode(1, mode);
            if (!block->IsEnabledInMode(mode)) {
                Report(2, 3, 0, FormatNotConfigured(file, label), "");
                continue;
            }
            block->LoadSection(section, path, reset);
            // At most one aircraft and one flight-control block: the last in the file.
            int* chosen = block->GetType() == 1 ? &m_nAircraftIndex : block->GetType() == 0 ? &m_nFcsIndex : nullptr;
            if (chosen) {
                if (*chosen >= 0 && *chosen != block->GetIndex()) GetBlock(*chosen)->EnableInMode(0, mode);
                *chosen = block->GetIndex();
            }
        } else if (section.find("Simulation Configuration") != std::string::npos) {
            const std::string label = platform::ProfileGetString(section, "Simulation Label", kKeyNotFound, path);
            lastLookupMissing = label == kKeyNotFound;
            m_strSimulationLabel = lastLookupMissing ? std::string() : label;
        } else {
            Report(2, 3, 0, "Unknown ini key type encountered", "");
        }
    }

    if (haveChartsSection) {
        CollectChartSignals(mode);
        CCodeBlock* charts = FindBlock("Display Charts");
        if (!charts) {
            Report(2, 3, 0, kUnknownBlock, "");
        } else {
            charts->EnableInMode(1, mode);
            if (charts->IsEnabledInMode(mode))
                charts->LoadSection(chartsSection, path, reset);
            else
                Report(2, 3, 0, FormatNotConfigured(file, "Display Charts"), "");
        }
    }
    return lastLookupMissing ? 1 : 0;
}

void CCodeBlocks::ResolveConnections()
{
    for (CCodeBlock* block : m_blocks)
        if (block->IsEnabledInMode(m_nCurrentMode)) ResolveBlockConnections(block);
}

void CCodeBlocks::ResolveBlockConnections(CCodeBlock* block)
{
    if (!block) return;
    for (;;) {
        const int input = block->GetSignals().FirstUnboundInput();
        if (input < 0) return;
        const std::string sourceLabel = block->GetInputSource(input);
        const std::string sourceOutput = block->GetInputSourceOutput(input);
        const std::string inputName = block->GetInputName(input);
        if (sourceLabel.empty() || sourceOutput.empty()) {
            Report(2, 3, 0, "Encountered an unknown block or output while resolving connections: ",
                   "\nFrom (unknown) " + sourceLabel + " : " + sourceOutput + " To " + block->GetLabel() + " : " +
                       inputName);
            block->DisconnectInput(input);
            return;
        }
        CCodeBlock* source = FindBlock(sourceLabel);
        if (!source) {
            Report(2, 3, 0, "Encountered an unknown block while resolving connections: ",
                   "\nFrom (unknown) " + sourceLabel + " To " + block->GetLabel());
            return;
        }
        const int output = source->GetSignals().FindOutput(sourceOutput);
        if (output < 0) {
            Report(2, 3, 0, "Encountered an unknown output while resolving connections: ",
                   "\nFrom (unknown) " + sourceLabel + " : " + sourceOutput + " -> To " + block->GetLabel() + " : " +
                       inputName);
            return;
        }
        // A block that feeds an enabled block runs too.
        source->EnableInMode(1, m_nCurrentMode);
        block->ConnectInput(source, output, input);
        if (block->GetSignals().FirstUnboundInput() == input) return;  // nothing to bind it to
    }
}

int CCodeBlocks::CheckBlocks()
{
    int ok = 1;
    if ((m_nCurrentMode == 4 || m_nCurrentMode == 5) && RecordDataTakeRecordedFlag(m_pRecordData))
        PlaybackSetLastRecordedFile(m_pPlayBack, RecordDataLastRecordedFile(m_pRecordData));
    for (CCodeBlock* block : m_blocks) {
        if (!block->IsEnabledInMode(m_nCurrentMode)) continue;
        block->Prepare();
        ok = (block->IsReady() && ok) ? 1 : 0;
    }
    return ok;
}

CCodeBlock* CCodeBlocks::FindBlock(const std::string& label) const
{
    for (CCodeBlock* block : m_blocks)
        if (block->GetLabel() == label) return block;
    return nullptr;
}

int CCodeBlocks::FindBlockIndex(const std::string& label) const
{
    for (size_t i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i]->GetLabel() == label) return static_cast<int>(i);
    return -1;
}
