// The manager's calls on the data blocks. Recording and playback are real; the chart calls are
// stand-ins until the chart block lands: no playback chart data and no chart bar to hand anything to.
#include "manager/CodeBlocksDataBlocks.h"

#include "datablocks/CBPlayBack.h"
#include "datablocks/CBRecordData.h"

int RecordDataTakeRecordedFlag(CCodeBlock* record)
{
    auto* recorder = dynamic_cast<CBRecordData*>(record);
    return recorder ? recorder->TakeRecordedFlag() : 0;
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

void PlaybackAddChartColumns(CCodeBlock*) {}
CPlaybackChartData* PlaybackGetChartData(CCodeBlock*) { return nullptr; }
void DisplayChartsReconcileChartEntries(CCodeBlock*) {}
void DisplayChartsSetPlaybackChartData(CCodeBlock*, CPlaybackChartData*) {}
void DisplayChartsSetSimulationChartData(CCodeBlock*, CSimulationChartData*) {}
void DisplayChartsSetViewRect(CCodeBlock*, const int*) {}
