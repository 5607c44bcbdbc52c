#pragma once
// The rules of the Simulation Configuration dialog without its widgets: which blocks the trees
// list, what a drop connects, what the combos, the file buttons, the user-block list, the slider
// and the switches do to the block manager and G, and what Save and Cancel do. Everything is
// applied to the manager at once; Cancel undoes the block changes by rereading the mode's file.
#include <functional>
#include <string>
#include <vector>

#include "datablocks/CBRecordData.h"

class CCodeBlock;
class CCodeBlocks;

// Images of the signal trees; an item with an image up to kImageFcsOutput is an output (or, in
// the input tree, the source shown under a connected input).
enum SimConfigImage : int {
    kImageEnvironmentOutput = 0,
    kImageAircraftOutput = 1,
    kImageFcsOutput = 2,
    kImageEnvironmentInput = 3,
    kImageAircraftInput = 4,
    kImageFcsInput = 5,
    kImageOtherInput = 6,
    kImageChartsInput = 7,
    kImageInputRoot = 8,
    kImageOutputRoot = 9,
};

// One item of a signal tree. block is the list index of the block the item belongs to; signal is
// the input or output index (-1 on a root). A source shown under an input carries the input's
// block and index, so a drop on it stands for that input.
struct SimConfigTreeItem {
    std::string text;
    int image = 0;
    int block = -1;
    int signal = -1;
    std::vector<SimConfigTreeItem> children;
};

// A combo's items (label, block list index) and the item to select.
struct SimConfigChoices {
    std::vector<std::pair<std::string, int>> items;
    int selected = 0;
};

// One row of the user-block list.
struct SimConfigUserBlock {
    std::string text;
    int block = -1;
    int enabled = 0;
};

class CSimulationConfigModel {
public:
    // The file-selection question before a parameter file is chosen: 0 "Select File ...",
    // anything else "Not Used".
    using FileSelectionAsk = std::function<int()>;

    static constexpr size_t kUserBlockTextLength = 49;
    static constexpr int kMinRecordRate = CBRecordData::kMinRate;
    static constexpr int kMaxRecordRate = CBRecordData::kMaxRate;

    explicit CSimulationConfigModel(CCodeBlocks* blocks);

    CCodeBlocks* GetBlocks() const { return m_pBlocks; }
    int GetMode() const { return m_nMode; }

    // Takes the manager's mode, rereads the mode's file and restores the default wiring of the
    // built-in aircraft and flight-control blocks when they are the ones in use.
    void Initialize();
    std::string Title(const std::string& configPath) const;

    // Blocks shown in the trees: enabled in the mode and not hidden.
    bool IsListed(int block) const;
    std::vector<SimConfigTreeItem> BuildInputTree() const;
    std::vector<SimConfigTreeItem> BuildOutputTree() const;
    int OutputImage(int block) const;
    int InputImage(int block) const;

    // A dragged output (srcBlock, srcOutput) released on an input-tree item: connects the input
    // that item stands for. False (nothing changes) for a root or anything that is not an input.
    bool DropOutput(const SimConfigTreeItem& target, int srcBlock, int srcOutput);
    // Delete on an input-tree item: only a shown source can be deleted; its input is disconnected.
    bool DeleteSource(const SimConfigTreeItem& target);

    // The aircraft (type 1) and flight-control (type 0) combos; may make "Basic Aircraft" or
    // "Basic FCS" the block in use when the block in use is not offered.
    SimConfigChoices AircraftChoices();
    SimConfigChoices FcsChoices();
    // A combo change; returns the new block's data file as stored, for the file button.
    std::string ChooseAircraft(int block);
    std::string ChooseFcs(int block);

    // File-name captions of the three file buttons.
    std::string AircraftFileCaption() const;
    std::string FcsFileCaption() const;
    std::string RecordFileCaption() const;

    // The parameter-file buttons: asks, then (for "Select File ...") opens a file dialog through
    // the UI port. Returns true and sets caption when a file (or "Not_Used") was chosen; a
    // cancelled file dialog changes nothing. The block in use, when there is one, takes the file.
    bool ChooseAircraftFile(const FileSelectionAsk& ask, std::string& caption);
    bool ChooseFcsFile(const FileSelectionAsk& ask, std::string& caption);
    // The record data file button: a file dialog only.
    bool ChooseRecordFile(std::string& caption);

    std::vector<SimConfigUserBlock> UserBlocks() const;
    // Inverts the block's enable flag in the mode and reconnects by name; returns the new flag.
    int ToggleUserBlock(int block);
    // Right click on the user-block list: the block's own settings dialog.
    void ConfigureUserBlock(int block, void* parentWindow);

    // The record block's rate for the slider (0 without a record block).
    int RecordRatePosition() const;
    void SetRecordRate(int position);
    std::string GetLabel() const;
    void SetLabel(const std::string& label);
    static int GetSaveLatLong();
    static void SetSaveLatLong(int on);
    static int GetInputAccelerations();
    // Switches the "Environment" inputs between accelerations and positions.
    void SetInputAccelerations(int on);

    void Save();
    void SaveAs();
    void Cancel();

private:
    bool ChooseParameterFile(CCodeBlock* block, const FileSelectionAsk& ask, const char* pattern,
                             const char* filter, std::string& caption);
    SimConfigChoices Choices(int type, CCodeBlock* inUse, CCodeBlock* fallback, bool aircraft);
    std::string ModeFolder() const;

    CCodeBlocks* m_pBlocks;
    int m_nMode = 1;
};
