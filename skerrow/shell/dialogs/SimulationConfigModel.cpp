/*
 * Holds the rules behind the simulation configuration dialog and applies each edit directly to the
 * CCodeBlocks manager. Initialize must run first, because it stores the mode that the listing,
 * enabling and file functions use. The tree builders turn blocks into records with a block index,
 * a signal index and a picture number, and DropOutput and DeleteSource take such records back and
 * check them before they touch a connection. Save writes what the manager holds, while Cancel
 * makes it read the stored configuration again. Apart from the constructor and the static
 * accessors of G, the functions need a manager that is not null.
 */
#include "shell/dialogs/SimulationConfigModel.h"

#include <algorithm>

#include "manager/CodeBlocks.h"
#include "engine/MessageReporter.h"
#include "engine/UiPort.h"
#include "world/CBEnvironment.h"
#include "world/GlobalState.h"

namespace {

// Serves both as a button caption and as the data file name given to a block that is to run
// without a parameter file.
const char kNotUsed[] = "Not_Used";
// Compared with the text a block returns for an input's source, so it must match that text
// exactly.
const char kNotConnected[] = "Not Connected";

// The UI port's filter form of the three file choices.
const char kAircraftFilter[] = "Tovrek Aircraft Parameter Files (*.zp.txt *.zp);;All Files (*.*)";
const char kFcsFilter[] = "Tovrek FCS Parameter Files (*.fcs.txt *.fcs);;All Files (*.*)";
const char kRecordFilter[] = "Saved Data Files (*.txt);;All Files (*.*)";

}  // namespace

CSimulationConfigModel::CSimulationConfigModel(CCodeBlocks* blocks) : m_pBlocks(blocks) {}

// Brings the manager to the state the dialog starts from: stored configuration reread, basic
// blocks enabled, and default wiring if the mode has no file.
void CSimulationConfigModel::Initialize()
{
    CCodeBlocks& m = *m_pBlocks;
    m_nMode = m.GetMode();
    m.ReloadConfiguration(0);

    // Fetched after the reload, so these are the blocks in use as the reload left them.
    CCodeBlock* aircraft = m.GetAircraftBlock();
    CCodeBlock* fcs = m.GetFcsBlock();
    const bool basicAircraft = aircraft && aircraft == m.GetBasicAircraft();
    const bool basicFcs = fcs && fcs == m.GetBasicFcs();
    if (basicAircraft) aircraft->EnableInMode(1, m_nMode);
    if (basicFcs) fcs->EnableInMode(1, m_nMode);
    // The default wiring connects every input to an output of its name. A configuration file says
    // which inputs are connected: opening the dialog keeps them as it holds them, or a later Save
    // would add inputs (and recorded columns) the user never chose. Without a file the wiring is
    // the default one already, and is made again here.
    const std::vector<std::string>& files = m.GetModeFiles();
    // A mode outside the list counts as having no file, as does an entry with the marker text.
    const bool hasFile = m_nMode >= 0 && m_nMode < static_cast<int>(files.size()) &&
                         files[static_cast<size_t>(m_nMode)] != "No Config File";
    if (hasFile) return;
    // The default wiring also renames the simulation; opening the dialog must not replace the
    // label the file holds.
    const std::string label = m.GetSimulationLabel();
    // The argument tells which basic blocks are in use: 0 for both, 1 for the aircraft alone, 2
    // for the flight control alone. With neither, no default wiring is made.
    if (basicAircraft && basicFcs)
        m.SetDefaultConnections(0);
    else if (basicAircraft)
        m.SetDefaultConnections(1);
    else if (basicFcs)
        m.SetDefaultConnections(2);
    m.SetSimulationLabel(label);
}

// Joins a heading for the mode, the file name, three spaces and the folder. Modes 4 and 5 have
// headings of their own; others share the general one.
std::string CSimulationConfigModel::Title(const std::string& configPath) const
{
    const char* what = m_nMode == 4 ? "Simulation with Playback Blocks Configuration: "
                       : m_nMode == 5 ? "Playback Blocks Configuration: "
                                      : "Simulation Configuration: ";
    return what + CMessageReporter::GetFileName(configPath) + "   " + CMessageReporter::GetFolder(configPath);
}

// Decides which blocks the trees show: present, enabled in this mode and not hidden. Callers may
// use the block without a null test once this is true.
bool CSimulationConfigModel::IsListed(int block) const
{
    const CCodeBlock* b = m_pBlocks->GetBlock(block);
    return b && b->IsEnabledInMode(m_nMode) && !b->IsHidden();
}

int CSimulationConfigModel::OutputImage(int block) const
{
    const CCodeBlock* b = m_pBlocks->GetBlock(block);
    // The null tests matter: without them a missing block would equal a missing aircraft and get
    // its picture. Blocks with no role of their own share the environment's arrow.
    if (b && b == m_pBlocks->GetEnvironment()) return kImageEnvironmentOutput;
    if (b && b == m_pBlocks->GetAircraftBlock()) return kImageAircraftOutput;
    if (b && b == m_pBlocks->GetFcsBlock()) return kImageFcsOutput;
    return kImageEnvironmentOutput;
}

int CSimulationConfigModel::InputImage(int block) const
{
    const CCodeBlock* b = m_pBlocks->GetBlock(block);
    if (!b) return kImageOtherInput;
    if (b == m_pBlocks->GetEnvironment()) return kImageEnvironmentInput;
    if (b == m_pBlocks->GetAircraftBlock()) return kImageAircraftInput;
    if (b == m_pBlocks->GetFcsBlock()) return kImageFcsInput;
    // The charts block has a picture for inputs but none for outputs, which is why OutputImage has
    // no matching case.
    if (b == m_pBlocks->GetDisplayChartsBlock()) return kImageChartsInput;
    return kImageOtherInput;
}

// Builds three levels: block, its inputs, and below a connected input its source. Blocks without
// inputs are left out.
std::vector<SimConfigTreeItem> CSimulationConfigModel::BuildInputTree() const
{
    std::vector<SimConfigTreeItem> roots;
    for (int i = 0; i < m_pBlocks->GetBlockCount(); ++i) {
        if (!IsListed(i)) continue;
        CCodeBlock* block = m_pBlocks->GetBlock(i);
        if (block->GetInputCount() == 0) continue;
        // The signal index of -1 marks a block root, so that DropOutput and DeleteSource refuse
        // it.
        SimConfigTreeItem root{block->GetLabel(), kImageInputRoot, i, -1, {}};
        const int image = InputImage(i);
        for (int k = 0; k < block->GetInputCount(); ++k) {
            SimConfigTreeItem input{block->GetInputName(k), image, i, k, {}};
            const int source = block->GetInputSourceIndex(k);
            // A source in a block that is disabled or hidden is not shown, so an input without a
            // child here may still be connected.
            if (block->GetInputSource(k) != kNotConnected && IsListed(source))
                input.children.push_back({block->GetInputSourceOutput(k), OutputImage(source), i, k, {}});
            root.children.push_back(std::move(input));
        }
        roots.push_back(std::move(root));
    }
    return roots;
}

std::vector<SimConfigTreeItem> CSimulationConfigModel::BuildOutputTree() const
{
    std::vector<SimConfigTreeItem> roots;
    for (int i = 0; i < m_pBlocks->GetBlockCount(); ++i) {
        if (!IsListed(i)) continue;
        CCodeBlock* block = m_pBlocks->GetBlock(i);
        if (block->GetOutputCount() == 0) continue;
        SimConfigTreeItem root{block->GetLabel(), kImageOutputRoot, i, -1, {}};
        const int image = OutputImage(i);
        // Here the indexes are the output's own, and they become the data of a drag.
        for (int k = 0; k < block->GetOutputCount(); ++k)
            root.children.push_back({block->GetOutputName(k), image, i, k, {}});
        roots.push_back(std::move(root));
    }
    return roots;
}

bool CSimulationConfigModel::DropOutput(const SimConfigTreeItem& target, int srcBlock, int srcOutput)
{
    // Inputs and shown sources both pass, since both name the input they stand for; roots have
    // larger picture numbers.
    if (target.image > kImageChartsInput || target.signal < 0) return false;
    CCodeBlock* destination = m_pBlocks->GetBlock(target.block);
    CCodeBlock* source = m_pBlocks->GetBlock(srcBlock);
    // Everything is checked before ConnectBlocks, so false means nothing changed. A destination
    // with 4 inputs takes signals 0 to 3.
    if (!destination || !source || target.signal >= destination->GetInputCount() || srcOutput < 0 ||
        srcOutput >= source->GetOutputCount())
        return false;
    m_pBlocks->ConnectBlocks(target.block, target.signal, srcBlock, srcOutput);
    return true;
}

bool CSimulationConfigModel::DeleteSource(const SimConfigTreeItem& target)
{
    // In the input tree an output picture belongs to a shown source. An input itself is refused
    // even when it is connected.
    if (target.image > kImageFcsOutput || target.signal < 0) return false;
    CCodeBlock* block = m_pBlocks->GetBlock(target.block);
    if (!block || target.signal >= block->GetInputCount()) return false;
    block->DisconnectInput(target.signal);
    return true;
}

// Lists the blocks of one type in manager order and finds the entry to select. It can also change
// the manager, so captions that depend on the block in use should be read afterwards.
SimConfigChoices CSimulationConfigModel::Choices(int type, CCodeBlock* inUse, CCodeBlock* fallback, bool aircraft)
{
    SimConfigChoices choices;
    int fallbackItem = -1;
    int inUseItem = -1;
    for (int i = 0; i < m_pBlocks->GetBlockCount(); ++i) {
        CCodeBlock* block = m_pBlocks->GetBlock(i);
        if (block->GetType() != type) continue;
        const int item = static_cast<int>(choices.items.size());
        choices.items.emplace_back(block->GetLabel(), i);
        if (block == fallback && fallbackItem < 0) fallbackItem = item;
        // Matched by label and not by pointer; if several blocks share the label, the first one is
        // selected.
        if (inUse && inUseItem < 0 && block->GetLabel() == inUse->GetLabel()) inUseItem = item;
    }
    // The block in use has no entry, so the basic block takes over in the manager as well, or the
    // combo would show another block than the one in use. With entries for blocks 2, 5 and 9 and
    // basic block 5, entry 1 is selected and index 5 is set.
    if (inUse && inUseItem < 0 && fallbackItem >= 0) {
        inUseItem = fallbackItem;
        const int index = choices.items[static_cast<size_t>(fallbackItem)].second;
        if (aircraft)
            m_pBlocks->SetAircraftIndex(index);
        else
            m_pBlocks->SetFcsIndex(index);
    }
    // Without a block in use the first entry is shown, but the manager is left as it is.
    choices.selected = inUseItem >= 0 ? inUseItem : 0;
    return choices;
}

SimConfigChoices CSimulationConfigModel::AircraftChoices()
{
    // Type 1 selects the aircraft blocks; FcsChoices uses type 0 and UserBlocks type 11.
    return Choices(1, m_pBlocks->GetAircraftBlock(), m_pBlocks->GetBasicAircraft(), true);
}

SimConfigChoices CSimulationConfigModel::FcsChoices()
{
    return Choices(0, m_pBlocks->GetFcsBlock(), m_pBlocks->GetBasicFcs(), false);
}

std::string CSimulationConfigModel::ChooseAircraft(int block)
{
    CCodeBlock* chosen = m_pBlocks->GetBlock(block);
    if (!chosen) return kNotUsed;
    // The old block is disabled before the index moves, since GetAircraftBlock would return the
    // new one afterwards. Enabling comes last, so choosing the same block again still leaves it
    // enabled.
    if (CCodeBlock* old = m_pBlocks->GetAircraftBlock()) old->EnableInMode(0, m_nMode);
    m_pBlocks->SetAircraftIndex(block);
    chosen->EnableInMode(1, m_nMode);
    // A new aircraft drops the connections of all blocks, including ones made by hand, and wires
    // them again by name.
    m_pBlocks->DisconnectAllBlocks();
    m_pBlocks->ConnectAllByName();
    return chosen->GetDataFile();
}

std::string CSimulationConfigModel::ChooseFcs(int block)
{
    CCodeBlock* chosen = m_pBlocks->GetBlock(block);
    if (!chosen) return kNotUsed;
    if (CCodeBlock* old = m_pBlocks->GetFcsBlock()) old->EnableInMode(0, m_nMode);
    m_pBlocks->SetFcsIndex(block);
    chosen->EnableInMode(1, m_nMode);
    // Unlike ChooseAircraft, this disconnects just the chosen block before connecting by name.
    chosen->DisconnectAll();
    m_pBlocks->ConnectAllByName();
    return chosen->GetDataFile();
}

std::string CSimulationConfigModel::AircraftFileCaption() const
{
    const CCodeBlock* block = m_pBlocks->GetAircraftBlock();
    return block ? CMessageReporter::GetFileName(block->GetDataFile()) : kNotUsed;
}

std::string CSimulationConfigModel::FcsFileCaption() const
{
    const CCodeBlock* block = m_pBlocks->GetFcsBlock();
    return block ? CMessageReporter::GetFileName(block->GetDataFile()) : kNotUsed;
}

std::string CSimulationConfigModel::RecordFileCaption() const
{
    const CCodeBlock* block = m_pBlocks->GetRecordDataBlock();
    return block ? CMessageReporter::GetFileName(block->GetDataFile()) : "* Error *";
}

std::string CSimulationConfigModel::ModeFolder() const
{
    const auto& folders = m_pBlocks->GetModeDirectories();
    // The pattern is appended directly to this text, so a folder entry has to end with its
    // separator. An unknown mode gives an empty folder.
    return m_nMode >= 0 && m_nMode < static_cast<int>(folders.size()) ? folders[static_cast<size_t>(m_nMode)]
                                                                      : std::string();
}

// Shared by the aircraft and flight control buttons. It returns false, with block and caption
// untouched, when no file was chosen.
bool CSimulationConfigModel::ChooseParameterFile(CCodeBlock* block, const FileSelectionAsk& ask, const char* pattern,
                                                 const char* filter, std::string& caption)
{
    std::string file;
    // A nonzero answer means no file: the marker text goes to the block and to the caption, and no
    // file dialog opens.
    if (ask() != 0) {
        caption = file = kNotUsed;
    } else {
        UiPort* ui = GetUiPort();
        // A missing UI port is treated like a cancelled dialog.
        const std::string chosen = ui ? ui->OpenFileDialog("Open", ModeFolder() + pattern, filter) : std::string();
        if (chosen.empty()) return false;
        caption = CMessageReporter::GetFileName(chosen);
        file = chosen;
    }
    if (block) {
        // The block gets the full path while the caption shows the file name alone. Prepare
        // follows so that it runs with the new name in place.
        block->SetDataFile(file);
        block->Prepare();
    }
    return true;
}

bool CSimulationConfigModel::ChooseAircraftFile(const FileSelectionAsk& ask, std::string& caption)
{
    return ChooseParameterFile(m_pBlocks->GetAircraftBlock(), ask, "*.zp.txt", kAircraftFilter, caption);
}

bool CSimulationConfigModel::ChooseFcsFile(const FileSelectionAsk& ask, std::string& caption)
{
    return ChooseParameterFile(m_pBlocks->GetFcsBlock(), ask, "*.fcs.txt", kFcsFilter, caption);
}

// Asks no question first, so the record file can be replaced here but not set to unused.
bool CSimulationConfigModel::ChooseRecordFile(std::string& caption)
{
    UiPort* ui = GetUiPort();
    const std::string chosen = ui ? ui->OpenFileDialog("Open", ModeFolder() + "*.txt", kRecordFilter) : std::string();
    if (chosen.empty()) return false;
    caption = CMessageReporter::GetFileName(chosen);
    if (CCodeBlock* record = m_pBlocks->GetRecordDataBlock()) record->SetDataFile(chosen);
    return true;
}

std::vector<SimConfigUserBlock> CSimulationConfigModel::UserBlocks() const
{
    std::vector<SimConfigUserBlock> rows;
    for (int i = 0; i < m_pBlocks->GetBlockCount(); ++i) {
        const CCodeBlock* block = m_pBlocks->GetBlock(i);
        // Disabled blocks are listed too, since this list is where the user enables them.
        if (block->GetType() != 11) continue;
        rows.push_back({block->GetLabel().substr(0, kUserBlockTextLength), i, block->IsEnabledInMode(m_nMode)});
    }
    return rows;
}

int CSimulationConfigModel::ToggleUserBlock(int block)
{
    CCodeBlock* b = m_pBlocks->GetBlock(block);
    if (!b) return 0;
    b->EnableInMode(b->IsEnabledInMode(m_nMode) ? 0 : 1, m_nMode);
    // Connecting by name runs after both directions of the toggle. The state is then read back
    // from the block, so the caller shows what was really set.
    m_pBlocks->ConnectAllByName();
    return b->IsEnabledInMode(m_nMode);
}

void CSimulationConfigModel::ConfigureUserBlock(int block, void* parentWindow)
{
    if (CCodeBlock* b = m_pBlocks->GetBlock(block)) b->Configure(parentWindow);
}

int CSimulationConfigModel::RecordRatePosition() const
{
    const CCodeBlock* record = m_pBlocks->GetRecordDataBlock();
    // The 0 returned without a record block lies outside the slider's range; the slider raises it
    // to its minimum.
    return record ? record->GetRate() : 0;
}

void CSimulationConfigModel::SetRecordRate(int position)
{
    // Keeps a caller other than the slider from setting a rate below the minimum. The upper limit
    // is left to the slider.
    if (CCodeBlock* record = m_pBlocks->GetRecordDataBlock()) record->SetRate(std::max(position, kMinRecordRate));
}

std::string CSimulationConfigModel::GetLabel() const { return m_pBlocks->GetSimulationLabel(); }
void CSimulationConfigModel::SetLabel(const std::string& label) { m_pBlocks->SetSimulationLabel(label); }
int CSimulationConfigModel::GetSaveLatLong() { return G.record_save_flag; }
void CSimulationConfigModel::SetSaveLatLong(int on) { G.record_save_flag = on ? 1 : 0; }
int CSimulationConfigModel::GetInputAccelerations() { return G.sim_input_accelerations; }

void CSimulationConfigModel::SetInputAccelerations(int on)
{
    // Written before SetInputNames, which takes no argument and so cannot be told the new choice
    // directly.
    G.sim_input_accelerations = on ? 1 : 0;
    if (auto* environment = dynamic_cast<CBEnvironment*>(m_pBlocks->GetEnvironment())) environment->SetInputNames();
    // The aircraft's connections were made for the other input type, so they are dropped and stay
    // open until they are made again.
    if (CCodeBlock* aircraft = m_pBlocks->GetAircraftBlock()) aircraft->DisconnectAll();
}

void CSimulationConfigModel::Save() { m_pBlocks->SaveCurrentConfiguration(); }

void CSimulationConfigModel::SaveAs() { m_pBlocks->SaveConfigurationAs(m_nMode, 1); }

void CSimulationConfigModel::Cancel()
{
    // The playback modes skip rereading a file they have loaded; the dialog may have rewired
    // their blocks, so they must read it again.
    m_pBlocks->ClearPlaybackLoaded();
    // The same reload that Initialize starts with, so unsaved connections give way to the stored
    // ones.
    m_pBlocks->ReloadConfiguration(0);
}
