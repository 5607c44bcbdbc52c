// The manager's calls on the data blocks.
#include "manager/CodeBlocksDataBlocks.h"

#include "datablocks/CBDisplayCharts.h"
#include "datablocks/CBPlayBack.h"
#include "datablocks/CBRecordData.h"

int RecordDataTakeRecordedFlag(CCodeBlock* record)
{
    auto* recorder = dynamic_cast<CBRecordData*>(record);
    return recorder ? recorder->TakeRecordedFlag() : 0;
}

void PlaybackSetLastRecordedFile(CCodeBlock* playback, const std::string& path)
{
    if (auto* block = dynamic_cast<CBPlayBack*>(playback)) block->SetLastRecordedFile(path);
}

void PlaybackAddChartColumns(CCodeBlock* playback)
{
    if (auto* block = dynamic_cast<CBPlayBack*>(playback)) block->AddChartColumns();
}

CPlaybackChartData* PlaybackGetChartData(CCodeBlock* playback)
{
    auto* block = dynamic_cast<CBPlayBack*>(playback);
    return block ? &block->GetChartData() : nullptr;
}

void DisplayChartsReconcileChartEntries(CCodeBlock* charts)
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->ReconcileChartEntries();
}

void DisplayChartsSetPlaybackChartData(CCodeBlock* charts, CPlaybackChartData* data)
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->SetPlaybackChartData(data);
}

void DisplayChartsSetSimulationChartData(CCodeBlock* charts, CSimulationChartData* data)
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->SetSimulationChartData(data);
}

void DisplayChartsSetViewRect(CCodeBlock* charts, const int rect[4])
{
    if (auto* block = dynamic_cast<CBDisplayCharts*>(charts)) block->SetViewRect(rect);
}
