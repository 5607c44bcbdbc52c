#pragma once
// The calls the manager makes on the data blocks beyond the block base's virtual operations. The
// data blocks' own units implement them; CodeBlocksDataBlocks.cpp forwards them.
#include <string>

class CCodeBlock;
class CPlaybackChartData;
class CSimulationChartData;

// "Record Data To File": the recorded flag (set once a run wrote its data file), cleared.
int RecordDataTakeRecordedFlag(CCodeBlock* record);
// The whole path of the recording written last.
std::string RecordDataLastRecordedFile(CCodeBlock* record);
// Samples of a failed write at exit: offered to the user (false: the user stays in the program),
// or, with unattended set, written under a new name and logged.
bool RecordDataKeepUnsavedAtExit(CCodeBlock* record, bool unattended);
// The same flag, left as it is.
int RecordDataHasRecorded(CCodeBlock* record);
// Playback block.
void PlaybackSetLastRecordedFile(CCodeBlock* playback, const std::string& path);
// 1 when the playback block holds entities that loaded (from its configuration or a recording).
int PlaybackEntitiesLoaded(CCodeBlock* playback);
void PlaybackAddChartColumns(CCodeBlock* playback);
CPlaybackChartData* PlaybackGetChartData(CCodeBlock* playback);
// "Display Charts".
void DisplayChartsReconcileChartEntries(CCodeBlock* charts);
// Marks the playback entries in force on the playback data as they now are; true when a mark changed.
bool DisplayChartsApplyPlaybackEntries(CCodeBlock* charts);
void DisplayChartsSetPlaybackChartData(CCodeBlock* charts, CPlaybackChartData* data);
void DisplayChartsSetSimulationChartData(CCodeBlock* charts, CSimulationChartData* data);
// The view's client rectangle (left, top, right, bottom).
void DisplayChartsSetViewRect(CCodeBlock* charts, const int rect[4]);
