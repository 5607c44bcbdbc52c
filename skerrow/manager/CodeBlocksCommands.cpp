// The view's commands that reach built-in blocks through the manager, and the collection of
// chartable signals.
#include "manager/CodeBlocks.h"
#include "manager/CodeBlocksDataBlocks.h"
#include "world/NetworkBlock.h"

void CCodeBlocks::SetRecording(int on) { m_pRecordData->SetActive(on); }
int CCodeBlocks::IsRecording() { return m_pRecordData->IsActive(); }
bool CCodeBlocks::KeepUnsavedRecording(bool unattended) { return RecordDataKeepUnsavedAtExit(m_pRecordData, unattended); }
void CCodeBlocks::SetNetworking(int on) { m_pNetwork->SetActive(on); }
int CCodeBlocks::IsNetworking() { return m_pNetwork->IsActive(); }
void CCodeBlocks::PollNetwork() { m_pNetwork->Poll(0); }
int CCodeBlocks::ShowPlaybackTime(int show) { return m_pPlayBack->ShowWindow(show); }
int CCodeBlocks::IsPlaybackTimeVisible() { return m_pPlayBack->IsWindowVisible(); }
int CCodeBlocks::ShowGauges() { return m_pGauges->ShowWindow(0); }
int CCodeBlocks::AreGaugesVisible() { return m_pGauges->IsWindowVisible(); }
void CCodeBlocks::PlaybackCommand(int code) { m_pPlayBack->PlaybackCommand(code); }
void CCodeBlocks::ResizeCharts(const int view[4]) { DisplayChartsSetViewRect(m_pDisplayCharts, view); }
void CCodeBlocks::ReadNetworkSettings(const std::string& file) { m_pNetwork->ReadProgramSettings(file); }
void CCodeBlocks::WriteNetworkSettings(const std::string& path, const std::string& file)
{
    m_pNetwork->WriteProgramSettings(path);
    // The block took the stage for its settings file; its dialog writes to the file itself.
    if (auto* network = dynamic_cast<CBNetwork*>(m_pNetwork); network && path != file) network->GetDialog().SetFile(file);
}

void CCodeBlocks::ConfigureVideo()
{
    // The video options are global settings: the playback loaded (a recording the user took among
    // it) stays as it is.
    PassViewRectToVideo();
    if (m_pSaveVideo->Configure(GetViewServices().GetWindowHandle()) == 1)
        SaveSettings(m_strGlobalFile);
    else
        LoadSettings(m_strGlobalFile, 1);  // discards the dialog's changes
}

void CCodeBlocks::ConfigurePlayback()
{
    ClearPlaybackLoaded();
    const int previous = m_nCurrentMode;
    const int target = previous == 4 ? 4 : 5;
    // The dialog shows the mode's file as it is (after a restart nothing has read it yet), and
    // its save starts from what the file holds.
    if (m_modeFiles[static_cast<size_t>(target)] != "No Config File") LoadConfiguration(target, 0);
    SetMode(5);
    switch (m_pPlayBack->Configure(GetViewServices().GetWindowHandle())) {
    case 1: SaveConfiguration(target, 0); break;
    case 2: SaveConfigurationAs(target, 0); break;
    default: LoadConfiguration(target, 1); break;  // discards the dialog's changes
    }
    SetMode(previous);
    SaveSettings(m_strGlobalFile);
}

void CCodeBlocks::ConfigureCharts()
{
    ClearPlaybackLoaded();
    // Without a playback configuration file there is no playback to chart: the simulation's charts
    // are configured alone, and in the playback modes the file that keeps the playback's charts is
    // offered once, at the end.
    const bool playbackFile = HasConfigurationFile(5);
    LoadConfiguration(2, 0);
    if (playbackFile) LoadConfiguration(5, 0);
    const int result = m_pDisplayCharts->Configure(GetViewServices().GetWindowHandle());
    ShowProgressText("Configuring chart data ... ", "");
    if (result == 1) {
        PlaybackAddChartColumns(m_pPlayBack);
        SaveConfiguration(2, 0);
        LoadConfiguration(2, 0);
        if (playbackFile) {
            SaveConfiguration(5, 0);
        } else if (m_nCurrentMode == 4 || m_nCurrentMode == 5) {
            HideProgressText();
            if (Report(5, 3, 0,
                       "No playback configuration file is chosen, so the playback's charts cannot be kept. "
                       "Save them in a new playback configuration file?",
                       "") == 6)
                SaveConfigurationAs(5, 0);
        }
    } else {
        LoadConfiguration(2, 0);
        if (playbackFile) LoadConfiguration(5, 0);
    }
    HideProgressText();
}

void CCodeBlocks::ConfigureNetwork(const std::string& programFile)
{
    m_pNetwork->WriteProgramSettings(programFile);
    if (m_pNetwork->Configure(GetViewServices().GetWindowHandle()) == 1)
        m_pNetwork->WriteProgramSettings(programFile);
    else
        m_pNetwork->ReadProgramSettings(programFile);  // the values from before the dialog
}

int CCodeBlocks::ShowCharts(int show)
{
    // The tick steps nothing meanwhile.
    m_bBusy.store(1);
    if (show) LoadConfiguration(m_nCurrentMode, 0);
    const int result = m_pDisplayCharts->ShowWindow(show);
    m_bBusy.store(0);
    return result;
}

void CCodeBlocks::CollectChartSignals(int mode)
{
    // The playback modes keep the lists of the last simulation-mode collection.
    if (mode != 4 && mode != 5) {
        std::vector<CBlockChartSignals>& lists = m_simChartData.m_blockSignals;
        lists.clear();
        const int previous = m_nCurrentMode;
        SetMode(2);
        int position = 0;
        for (CCodeBlock* block : m_blocks) {
            if (!block->IsEnabledInMode(2)) continue;
            CBlockChartSignals record;
            record.SetIndex(position);
            record.SetLabel(block->GetLabel());
            record.Resize(block->GetOutputCount());
            for (int i = 0; i < block->GetOutputCount(); ++i) record.SetSignalName(i, block->GetOutputName(i));
            lists.push_back(record);
            ++position;
        }
        SetMode(previous);
    }
    DisplayChartsSetPlaybackChartData(m_pDisplayCharts, PlaybackGetChartData(m_pPlayBack));
    DisplayChartsSetSimulationChartData(m_pDisplayCharts, &m_simChartData);
}
