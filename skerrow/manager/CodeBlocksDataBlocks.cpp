// The manager's calls on the data blocks.
#include "manager/CodeBlocksDataBlocks.h"

#include "datablocks/CBDisplayCharts.h"
#include "datablocks/CBPlayBack.h"
#include "datablocks/CBRecordData.h"

// The cast gives null for a null pointer or a block of another class, and the 0 returned then
// reads the same as a flag that is not set.
int RecordDataTakeRecordedFlag(CCodeBlock* record)
{
    auto* recorder = dynamic_cast<CBRecordData*>(record);
    return recorder ? recorder->TakeRecordedFlag() : 0;
}

std::string RecordDataLastRecordedFile(CCodeBlock* record)
{
    auto* recorder = dynamic_cast<CBRecordData*>(record);
    return recorder ? recorder->LastRecordedFile() : std::string();
}

// True lets the exit go on, also when there is no recorder or nothing unsaved. Only the attended
// path can return false; the unattended one returns true whatever the rescue achieved.
bool RecordDataKeepUnsavedAtExit(CCodeBlock* record, bool unattended)
{
    auto* recorder = dynamic_cast<CBRecordData*>(record);
    if (!recorder || !recorder->HasUnsavedSamples()) return true;
    if (!unattended) return recorder->OfferUnsavedSamplesAtExit();
    recorder->RescueUnsavedSamples();
    return true;
}

int RecordDataHasRecorded(CCodeBlock* record)
{
    auto* recorder = dynamic_cast<CBRecordData*>(record);
    return recorder ? recorder->m_bWritten : 0;
}

void PlaybackSetLastRecordedFile(CCodeBlock* playback, const std::string& path)
{
    if (auto* block = dynamic_cast<CBPlayBack*>(playback)) block->SetLastRecordedFile(path);
}

int PlaybackEntitiesLoaded(CCodeBlock* playback)
{
    auto* block = dynamic_cast<CBPlayBack*>(playback);
    return block ? block->m_bEntitiesLoaded : 0;
}

void PlaybackAddChartColumns(CCodeBlock* playback)
{
    if (auto* block = dynamic_cast<CBPlayBack*>(playback)) block->AddChartColumns();
}

// Gives the address of the object GetChartData refers to, not of a copy, so changes made through
// it reach that object. Null means the block is not a CBPlayBack.
CPlaybackChartData* PlaybackGetChartData(CCodeBlock* playback)
{
    auto* block = dynamic_cast<CBPlayBack*>(playback);
    return block ? &block->GetChartData() : nullptr;
}

void DisplayChartsReconcileChartEntries(CCodeBlock* charts)
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->ReconcileChartEntries();
}

// False covers both a block that is not a CBDisplayCharts and one whose ApplyPlaybackEntries
// returned false.
bool DisplayChartsApplyPlaybackEntries(CCodeBlock* charts)
{
    auto* block = dynamic_cast<CBDisplayCharts*>(charts);
    return block && block->ApplyPlaybackEntries();
}

void DisplayChartsSetPlaybackChartData(CCodeBlock* charts, CPlaybackChartData* data)
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->SetPlaybackChartData(data);
}

void DisplayChartsSetSimulationChartData(CCodeBlock* charts, CSimulationChartData* data)
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->SetSimulationChartData(data);
}

// The language does not enforce the 4: rect arrives as a plain pointer, so the caller must supply
// four ints.
void DisplayChartsSetViewRect(CCodeBlock* charts, const int rect[4])
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->SetViewRect(rect);
}
