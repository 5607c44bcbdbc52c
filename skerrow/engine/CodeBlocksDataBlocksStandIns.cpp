// Stand-ins for the data blocks' calls until the playback, recording and chart blocks land:
// nothing was recorded, there is no playback chart data and no chart bar to hand anything to.
#include "engine/CodeBlocksDataBlocks.h"

int RecordDataTakeRecordedFlag(CCodeBlock*) { return 0; }
void PlaybackSetLastRecordedFile(CCodeBlock*, const std::string&) {}
void PlaybackAddChartColumns(CCodeBlock*) {}
CPlaybackChartData* PlaybackGetChartData(CCodeBlock*) { return nullptr; }
void DisplayChartsReconcileChartEntries(CCodeBlock*) {}
void DisplayChartsSetPlaybackChartData(CCodeBlock*, CPlaybackChartData*) {}
void DisplayChartsSetSimulationChartData(CCodeBlock*, CSimulationChartData*) {}
void DisplayChartsSetViewRect(CCodeBlock*, const int*) {}
