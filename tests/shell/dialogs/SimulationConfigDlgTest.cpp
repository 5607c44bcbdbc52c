// The Simulation Configuration dialog on an offscreen Qt platform, over a real block manager
// whose simulation file lives in a scratch folder.
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ProfileFile.h"
#include "shell/dialogs/FileSelectionDlg.h"
#include "shell/dialogs/SimulationConfigDlg.h"
#include "support/OffscreenQtApp.h"
#include "support/ManagerSettingsFixture.h"
#include "support/RecordingBlock.h"
#include "world/GlobalState.h"

using testsupport::ScratchDir;

namespace {

// Drives the dialog through its widgets and handlers, then checks the places where a change must
// show: the widgets, the manager's blocks, the shared G and the saved file. The fixture first
// saves the manager's wiring to a scratch file and points the dialog at it; tests of this dialog
// call OnInitDialog before they use the trees. Helpers look up tree items and signals by name, so
// no test depends on fixed positions. Paths pushed to port.paths answer the file dialogs, and an
// empty list acts as a cancelled one. Cancel is judged against the wiring the file held before the
// edits.
bool EnsureApp()
{
    testsupport::OffscreenQtApp();
    // The value carries no result; it only lets a member initialiser make the call.
    return true;
}

// The base class is built first, so manager, dir and port are ready for the members below. The
// constructor body runs last, when the dialog already exists.
class SimulationConfig : public testsupport::ManagerSettingsFixture {
protected:
    SimulationConfig()
    {
        // The mode's file starts as the manager's default wiring of the built-in blocks.
        file = dir.File("demo.sim.ini");
        manager.GetModeFiles()[2] = file;
        // The label is set before the save so that the file holds it. The Cancel and Save As tests
        // expect to find "Demo run" there.
        manager.SetSimulationLabel("Demo run");
        manager.SaveConfiguration(2, 1);
        // The dialog member was constructed while file was still empty, so it gets its path here,
        // ahead of OnInitDialog.
        dialog.m_strConfigPath = file;
    }

    // Inputs and outputs are names separated by spaces, as in "udot vdot". The type decides where
    // the dialog offers the block: below, 0 appears among the flight-control choices, 1 among the
    // aircraft choices and 11 in the user block list. Tests add their blocks before OnInitDialog
    // so that those lists include them.
    RecordingBlock* Add(const std::string& label, int type, const std::string& inputs, const std::string& outputs)
    {
        auto* block = new RecordingBlock(label, 10, &manager.GetClock(), nullptr, inputs, outputs);
        block->SetType(type);
        manager.AppendBlock(block);
        return block;
    }

    // Compares the first column and returns the first match. Null means that the tree has no such
    // root, which several tests use to prove that a block is not listed.
    static QTreeWidgetItem* Root(QTreeWidget* tree, const std::string& label)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0).toStdString() == label) return tree->topLevelItem(i);
        return nullptr;
    }
    // A null root is accepted and gives null, so Child(Root(tree, label), name) can be chained
    // without checking the inner lookup.
    static QTreeWidgetItem* Child(QTreeWidgetItem* root, const std::string& name)
    {
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0).toStdString() == name) return root->child(i);
        return nullptr;
    }
    // What the input tree shows under an input: its children's texts joined.
    static std::string Shown(QTreeWidgetItem* input)
    {
        // One child gives its plain text and two give "a,b", so comparing with a single name also
        // proves that the input shows one source only. A null input and an input with no children
        // both give an empty string.
        std::string text;
        for (int i = 0; input && i < input->childCount(); ++i) text += (i ? "," : "") + input->child(i)->text(0).toStdString();
        return text;
    }
    // Turns a name into the output index that DropOutput and ConnectBlocks take.
    static int Output(CCodeBlock* block, const std::string& name) { return block->GetSignals().FindOutput(name); }
    // A linear search by exact name; the result is the position that the GetInput calls take, or
    // -1 when the block has no such input.
    static int Input(CCodeBlock* block, const std::string& name)
    {
        for (int k = 0; k < block->GetInputCount(); ++k)
            if (block->GetInputName(k) == name) return k;
        return -1;
    }
    // Gives "block:output", for example "Environment:StickPitch", the same form the saved file
    // holds after "Input:dElevator=". The input must exist, because its index goes straight to the
    // block. For disconnected inputs the tests read GetInputSource alone, which then says "Not
    // Connected".
    static std::string Source(CCodeBlock* block, const std::string& input)
    {
        const int k = Input(block, input);
        return block->GetInputSource(k) + ":" + block->GetInputSourceOutput(k);
    }

    // Members are initialised in the order they are declared, so this line has to stay above
    // dialog. Qt aborts the program when a widget is constructed without an application object.
    bool appReady = EnsureApp();  // before any widget
    std::string file;
    // The dialog keeps working on the manager of the base class, which is destroyed after this
    // member.
    CSimulationConfigDlg dialog{&manager, nullptr};
};

}  // namespace

TEST_F(SimulationConfig, InitialisationListsTheModesBlocksAndTheirConnections)
{
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Simulation Configuration: demo.sim.ini   " + dir.Path() + "/");

    // One root per listed block with outputs (or inputs), one child per signal.
    for (QTreeWidget* tree : {dialog.OutputTree(), dialog.InputTree()}) {
        // The loop body serves both trees; this flag selects whether a block's outputs or its
        // inputs are counted.
        const bool outputs = tree == dialog.OutputTree();
        int roots = 0;
        for (int i = 0; i < manager.GetBlockCount(); ++i) {
            CCodeBlock* block = manager.GetBlock(i);
            const int count = outputs ? block->GetOutputCount() : block->GetInputCount();
            // A block earns a root only if it is enabled in mode 2, is not hidden and has at least
            // one signal of the kind this tree shows. The expected numbers come from the manager,
            // so a new built-in block needs no change here.
            if (!block->IsEnabledInMode(2) || block->IsHidden() || count == 0) continue;
            ++roots;
            QTreeWidgetItem* root = Root(tree, block->GetLabel());
            ASSERT_NE(root, nullptr) << block->GetLabel();
            EXPECT_EQ(root->childCount(), count) << block->GetLabel();
        }
        // Each expected root was found above, so an equal total rules out extra ones.
        EXPECT_EQ(tree->topLevelItemCount(), roots);
    }
    EXPECT_NE(Root(dialog.OutputTree(), "Environment"), nullptr);
    EXPECT_NE(Root(dialog.InputTree(), "Basic FCS"), nullptr);
    EXPECT_EQ(Root(dialog.InputTree(), "Save Video Block"), nullptr);  // not enabled in simulation

    // Connected inputs show their source output; the default wiring feeds the aircraft from the FCS.
    EXPECT_EQ(Shown(Child(Root(dialog.InputTree(), "Basic FCS"), "StickPitch")), "StickPitch");
    EXPECT_EQ(Shown(Child(Root(dialog.InputTree(), "Basic Aircraft"), "dElevator")), "dElevator");

    EXPECT_EQ(dialog.AircraftCombo()->currentText().toStdString(), "Basic Aircraft");
    EXPECT_EQ(dialog.FcsCombo()->currentText().toStdString(), "Basic FCS");
    EXPECT_EQ(dialog.RecordFileButton()->text().toStdString(), "RecordData.save.txt");
    EXPECT_EQ(dialog.LabelEdit()->text().toStdString(), "Demo run");  // the file's label survives opening
    EXPECT_EQ(dialog.RateSlider()->value(), manager.GetRecordDataBlock()->GetRate());
    EXPECT_EQ(dialog.RateText()->text().toInt(), manager.GetRecordDataBlock()->GetRate());
}

// DropOutput takes the target item, the index of the source block and the index of its output, and
// tells whether a connection was made. The elevator item is used again after each drop, so the
// test also relies on the tree being updated in place.
TEST_F(SimulationConfig, DroppingAnOutputConnectsTheInputItStandsFor)
{
    dialog.OnInitDialog();
    CCodeBlock* environment = manager.GetEnvironment();
    CCodeBlock* aircraft = manager.GetBasicAircraft();
    const int env = environment->GetIndex();
    QTreeWidgetItem* elevator = Child(Root(dialog.InputTree(), "Basic Aircraft"), "dElevator");
    ASSERT_NE(elevator, nullptr);

    // Onto the input: its shown source is replaced.
    EXPECT_TRUE(dialog.DropOutput(elevator, env, Output(environment, "StickPitch")));
    EXPECT_EQ(Source(aircraft, "dElevator"), "Environment:StickPitch");
    EXPECT_EQ(Shown(elevator), "StickPitch");

    // Onto the source shown under the input: the input is connected.
    EXPECT_TRUE(dialog.DropOutput(elevator->child(0), env, Output(environment, "StickRoll")));
    EXPECT_EQ(Source(aircraft, "dElevator"), "Environment:StickRoll");
    EXPECT_EQ(Shown(elevator), "StickRoll");

    // Onto a block root or nowhere: nothing changes.
    EXPECT_FALSE(dialog.DropOutput(Root(dialog.InputTree(), "Basic Aircraft"), env, Output(environment, "Q")));
    EXPECT_FALSE(dialog.DropOutput(nullptr, env, Output(environment, "Q")));
    EXPECT_EQ(Source(aircraft, "dElevator"), "Environment:StickRoll");

    // Delete: only a shown source goes, and its input is disconnected.
    dialog.InputTree()->setCurrentItem(elevator);
    EXPECT_FALSE(dialog.DeleteSelectedSource());
    dialog.InputTree()->setCurrentItem(elevator->child(0));
    EXPECT_TRUE(dialog.DeleteSelectedSource());
    EXPECT_EQ(aircraft->GetInputSource(Input(aircraft, "dElevator")), "Not Connected");
    EXPECT_EQ(elevator->childCount(), 0);
    // Rebuilding from the manager shows that the connection is gone there and not just from the
    // tree. The item is looked up again, since the old pointer may not outlive the rebuild.
    dialog.BuildTrees();
    EXPECT_EQ(Shown(Child(Root(dialog.InputTree(), "Basic Aircraft"), "dElevator")), "");
}

// Wiring, label and record rate are changed in the manager while the dialog is still open, so
// Cancel has to undo them by reading the file. The save switch lives in G and stays as it was
// clicked.
TEST_F(SimulationConfig, CancelRereadsTheFileButKeepsTheSwitches)
{
    dialog.OnInitDialog();
    CCodeBlock* aircraft = manager.GetBasicAircraft();
    const int env = manager.GetEnvironment()->GetIndex();
    ASSERT_TRUE(dialog.DropOutput(Child(Root(dialog.InputTree(), "Basic Aircraft"), "dElevator"), env,
                                  Output(manager.GetEnvironment(), "StickPitch")));
    // The signal is emitted by hand because QLineEdit::setText raises textChanged but not
    // textEdited, which stands for typing by a user.
    emit dialog.LabelEdit()->textEdited(QStringLiteral("Scratch"));
    dialog.RateSlider()->setValue(7);
    // Starting from 0 makes the click's effect certain: the flag must become 1 and still be 1
    // after Cancel.
    G.record_save_flag = 0;
    dialog.SaveCheck()->click();
    // Confirms that the edit had reached the manager. Without this, the label check after reject
    // could pass although nothing had been reread.
    ASSERT_EQ(manager.GetSimulationLabel(), "Scratch");

    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.m_bSaveAs, 0);
    // This is the default wiring that the fixture saved, in place of the Environment source
    // dropped above.
    EXPECT_EQ(Source(aircraft, "dElevator"), "Basic FCS:dElevator");
    EXPECT_EQ(manager.GetSimulationLabel(), "Demo run");
    EXPECT_NE(manager.GetRecordDataBlock()->GetRate(), 7);
    EXPECT_EQ(G.record_save_flag, 1);
    // The file is read directly to show that neither the edits nor Cancel wrote to it.
    EXPECT_EQ(platform::ProfileGetString("Simulation Configuration", "Simulation Label", "", file), "Demo run");
}

// The counterpart of Cancel: the same kinds of edits are made, and OK must put them in the file.
TEST_F(SimulationConfig, SaveWritesTheModesFile)
{
    dialog.OnInitDialog();
    const int env = manager.GetEnvironment()->GetIndex();
    ASSERT_TRUE(dialog.DropOutput(Child(Root(dialog.InputTree(), "Basic Aircraft"), "dElevator"), env,
                                  Output(manager.GetEnvironment(), "StickPitch")));
    emit dialog.LabelEdit()->textEdited(QStringLiteral("Pitch test"));
    dialog.RateSlider()->setValue(40);

    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(platform::ProfileGetString("Simulation Configuration", "Simulation Label", "", file), "Pitch test");
    // The raw text is searched so that the stored form of a connection and of the rate is pinned
    // down, not just what the program reads back.
    const std::string text = ScratchDir::Read(file);
    EXPECT_NE(text.find("Input:dElevator=Environment:StickPitch"), std::string::npos);
    EXPECT_NE(text.find("Record Rate=40"), std::string::npos);

    // What was saved is what a reload brings back.
    manager.DisconnectAllBlocks();
    ASSERT_EQ(manager.ReloadConfiguration(0), 0);
    EXPECT_EQ(Source(manager.GetBasicAircraft(), "dElevator"), "Environment:StickPitch");
}

TEST_F(SimulationConfig, SaveAsAdoptsTheChosenFile)
{
    dialog.OnInitDialog();
    const std::string other = dir.File("other.sim.ini");
    // Answers the file dialog that OnSaveAs opens.
    port.paths.push_back(other);
    dialog.OnSaveAs();
    EXPECT_EQ(dialog.m_bSaveAs, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The mode's file entry moves to the new path. The label found in that file below shows that
    // the configuration was written there too.
    EXPECT_EQ(manager.GetModeFiles()[2], other);
    EXPECT_EQ(platform::ProfileGetString("Simulation Configuration", "Simulation Label", "", other), "Demo run");
}

TEST_F(SimulationConfig, SliderLabelAndSwitchesReachTheBlocksAndG)
{
    dialog.OnInitDialog();
    struct Case {
        int position;
        int rate;
    } cases[] = {{57, 57}, {0, 1}, {1, 1}, {200, 200}, {500, 200}};
    for (const Case& c : cases) {
        dialog.RateSlider()->setValue(c.position);
        EXPECT_EQ(manager.GetRecordDataBlock()->GetRate(), c.rate) << c.position;
        EXPECT_EQ(dialog.RateText()->text().toInt(), c.rate) << c.position;
    }
    dialog.Model().SetRecordRate(0);  // the slider's rule, whatever the control allows
    EXPECT_EQ(manager.GetRecordDataBlock()->GetRate(), 1);

    emit dialog.LabelEdit()->textEdited(QStringLiteral("Typed"));
    EXPECT_EQ(manager.GetSimulationLabel(), "Typed");

    G.record_save_flag = 0;
    // The flag was changed without the dialog's knowledge, so it is initialised again to make the
    // check box follow G.
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.SaveCheck()->isChecked());
    dialog.SaveCheck()->click();
    EXPECT_EQ(G.record_save_flag, 1);
    dialog.SaveCheck()->click();
    EXPECT_EQ(G.record_save_flag, 0);

    // Positions: the Environment takes position inputs and the aircraft block loses its inputs.
    ASSERT_TRUE(dialog.AccelerationsRadio()->isChecked());
    // Switching changes the Environment's set of inputs, for example udot gives way to xpos. That
    // is why each check looks its items up again and keeps no pointer across a click.
    dialog.PositionsRadio()->click();
    EXPECT_EQ(G.sim_input_accelerations, 0);
    EXPECT_TRUE(dialog.PositionsRadio()->isChecked());
    EXPECT_NE(Child(Root(dialog.InputTree(), "Environment"), "xpos"), nullptr);
    EXPECT_EQ(Child(Root(dialog.InputTree(), "Environment"), "udot"), nullptr);
    CCodeBlock* aircraft = manager.GetBasicAircraft();
    for (int k = 0; k < aircraft->GetInputCount(); ++k) EXPECT_EQ(aircraft->GetInputSource(k), "Not Connected");
    // On the way back only the flag and the Environment's inputs are checked, not the aircraft's
    // wiring.
    dialog.AccelerationsRadio()->click();
    EXPECT_EQ(G.sim_input_accelerations, 1);
    EXPECT_NE(Child(Root(dialog.InputTree(), "Environment"), "udot"), nullptr);
}

TEST_F(SimulationConfig, ChoosingABlockRewiresByNameAndTheFcsKeepsOtherConnections)
{
    // The names are chosen to match existing signals: Jet takes dElevator as Autopilot gives it,
    // and offers udot as the Environment takes it. Connecting by name can therefore link both new
    // blocks.
    RecordingBlock* jet = Add("Jet", 1, "dElevator dAileron", "udot vdot");
    jet->SetDataFile("/models/jet.zp.txt");
    RecordingBlock* autopilot = Add("Autopilot", 0, "StickPitch", "dElevator");
    dialog.OnInitDialog();
    CCodeBlock* environment = manager.GetEnvironment();
    CCodeBlock* record = manager.GetRecordDataBlock();
    ASSERT_GE(Input(record, "rec#01:"), 0);
    // A hand-made connection that no name gives.
    manager.ConnectBlocks(record->GetIndex(), Input(record, "rec#01:"), environment->GetIndex(),
                          Output(environment, "Mach"));

    // Another flight-control block: only its own inputs are cleared before connecting by name.
    dialog.FcsCombo()->setCurrentIndex(dialog.FcsCombo()->findText("Autopilot"));
    EXPECT_EQ(manager.GetFcsBlock(), autopilot);
    EXPECT_TRUE(autopilot->IsEnabledInMode(2));
    // The block that loses the role is disabled in the mode, which is why its root disappears from
    // the input tree below.
    EXPECT_FALSE(manager.GetBasicFcs()->IsEnabledInMode(2));
    EXPECT_EQ(Source(autopilot, "StickPitch"), "Environment:StickPitch");
    EXPECT_EQ(Source(record, "rec#01:"), "Environment:Mach");
    EXPECT_NE(Root(dialog.InputTree(), "Autopilot"), nullptr);
    EXPECT_EQ(Root(dialog.InputTree(), "Basic FCS"), nullptr);

    // Another aircraft block: every connection is cleared, then names reconnect.
    dialog.AircraftCombo()->setCurrentIndex(dialog.AircraftCombo()->findText("Jet"));
    EXPECT_EQ(manager.GetAircraftBlock(), jet);
    EXPECT_FALSE(manager.GetBasicAircraft()->IsEnabledInMode(2));
    EXPECT_EQ(record->GetInputSource(Input(record, "rec#01:")), "Not Connected");
    EXPECT_EQ(Source(record, "Alt"), "Environment:Alt");
    EXPECT_EQ(Source(jet, "dElevator"), "Autopilot:dElevator");
    EXPECT_EQ(Source(environment, "udot"), "Jet:udot");
    // After a change of block the button shows the stored path in full; after choosing a file it
    // shows the file name only, as the parameter file test checks.
    EXPECT_EQ(dialog.AircraftFileButton()->text().toStdString(), "/models/jet.zp.txt");
    // Images follow the roles: the new aircraft's outputs and inputs.
    QTreeWidgetItem* jetOutput = Child(Root(dialog.OutputTree(), "Jet"), "udot");
    ASSERT_NE(jetOutput, nullptr);
    // The image depends on the block's present role, so the model is asked by block index after
    // both choices were made.
    EXPECT_EQ(dialog.Model().OutputImage(jet->GetIndex()), kImageAircraftOutput);
    EXPECT_EQ(dialog.Model().InputImage(autopilot->GetIndex()), kImageFcsInput);
}

TEST_F(SimulationConfig, ParameterFileButtons)
{
    dialog.OnInitDialog();
    CCodeBlock* aircraft = manager.GetBasicAircraft();
    const std::string before = aircraft->GetDataFile();
    const QString caption = dialog.AircraftFileButton()->text();
    int answer = CFileSelectionDlg::kSelectFile;
    // The callback replaces the question box. It captures answer by reference, so assigning to
    // answer later changes what the next call returns.
    dialog.m_askFileSelection = [&answer] { return answer; };

    // "Select File ..." and a cancelled file dialog: nothing changes.
    dialog.OnAircraftFile();
    EXPECT_EQ(aircraft->GetDataFile(), before);
    EXPECT_EQ(dialog.AircraftFileButton()->text(), caption);

    // A chosen file: the caption shows its name, the block takes the full path.
    const std::string chosen = dir.Write("trainer.fcs.txt", "");
    port.paths.push_back(chosen);
    dialog.OnFcsFile();
    EXPECT_EQ(dialog.FcsFileButton()->text().toStdString(), "trainer.fcs.txt");
    EXPECT_EQ(manager.GetBasicFcs()->GetDataFile(), chosen);

    // "Not Used" and Escape both mark the file as not used.
    for (int escape : {CFileSelectionDlg::kNotUsed, CFileSelectionDlg::kEscaped}) {
        // A different name is set on each pass, so the second one cannot succeed on the "Not_Used"
        // left by the first.
        aircraft->SetDataFile("x.zp.txt");
        answer = escape;
        dialog.OnAircraftFile();
        EXPECT_EQ(dialog.AircraftFileButton()->text().toStdString(), "Not_Used");
        // The block stores the marker text itself and not an empty name.
        EXPECT_EQ(aircraft->GetDataFile(), "Not_Used");
    }

    // The record file: a file dialog, no question.
    port.paths.push_back(dir.File("flight.txt"));
    // Any call of this question fails the test. The return is needed only because the callback has
    // to give an int.
    dialog.m_askFileSelection = [] {
        ADD_FAILURE() << "asked";
        return 1;
    };
    dialog.OnRecordFile();
    EXPECT_EQ(dialog.RecordFileButton()->text().toStdString(), "flight.txt");
    EXPECT_EQ(manager.GetRecordDataBlock()->GetDataFile(), dir.File("flight.txt"));
}

TEST_F(SimulationConfig, NoBlockInUseSelectsFirstItemsAndFilesChangeNoBlock)
{
    dialog.OnInitDialog();
    // An index of -1 means that no block holds the role. It is set after OnInitDialog, so the
    // model must read the manager at the time of each call.
    manager.SetAircraftIndex(-1);
    manager.SetFcsIndex(-1);
    CSimulationConfigModel& model = dialog.Model();
    EXPECT_EQ(model.AircraftChoices().selected, 0);
    EXPECT_EQ(model.FcsChoices().selected, 0);
    EXPECT_EQ(model.AircraftFileCaption(), "Not_Used");
    EXPECT_EQ(model.FcsFileCaption(), "Not_Used");
    const std::string before = manager.GetBasicAircraft()->GetDataFile();
    port.paths.push_back(dir.File("jet.zp.txt"));
    std::string caption;
    // With no block to take the path, the choice still succeeds and fills the caption; the check
    // below shows that the built-in aircraft is left alone.
    EXPECT_TRUE(model.ChooseAircraftFile([] { return 0; }, caption));
    EXPECT_EQ(caption, "jet.zp.txt");
    EXPECT_EQ(manager.GetBasicAircraft()->GetDataFile(), before);
}

TEST_F(SimulationConfig, UserBlockListTogglesObjectBlocks)
{
    // At 60 characters the label is longer than the 49 that the list shows. The trees use the full
    // label, so Root is called with all of it.
    const std::string longLabel(60, 'u');
    RecordingBlock* user = Add(longLabel, 11, "StickPitch", "");
    RecordingBlock* other = Add("Gain Block", 11, "", "Gain");
    other->EnableInMode(1, 2);
    // The fixture saved its file before these two blocks existed, so it is written again with them
    // present.
    manager.SaveConfiguration(2, 1);
    dialog.OnInitDialog();

    QListWidget* list = dialog.UserBlockList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), longLabel.substr(0, 49));
    EXPECT_EQ(list->item(1)->text().toStdString(), "Gain Block");
    // The list offers both blocks, but the trees show only the enabled one.
    EXPECT_EQ(Root(dialog.InputTree(), longLabel), nullptr);
    EXPECT_NE(Root(dialog.OutputTree(), "Gain Block"), nullptr);

    // A click toggles the block: this one was off, so it is enabled and connected by name. The
    // click on item 1 below finds its block on and turns it off.
    dialog.OnUserBlockClick(list->item(0));
    EXPECT_TRUE(user->IsEnabledInMode(2));
    EXPECT_EQ(Source(user, "StickPitch"), "Environment:StickPitch");  // connected by name
    EXPECT_NE(Root(dialog.InputTree(), longLabel), nullptr);

    dialog.OnUserBlockClick(list->item(1));
    EXPECT_FALSE(other->IsEnabledInMode(2));
    EXPECT_EQ(Root(dialog.OutputTree(), "Gain Block"), nullptr);
}

TEST_F(SimulationConfig, FileSelectionDialogResults)
{
    CFileSelectionDlg ask;
    // The buttons are clicked without running the dialog modally; each click just sets the result,
    // so one object serves all three cases.
    ask.findChild<QPushButton*>(QStringLiteral("SelectFile"))->click();
    EXPECT_EQ(ask.result(), 0);
    ask.findChild<QPushButton*>(QStringLiteral("NotUsed"))->click();
    EXPECT_EQ(ask.result(), 1);
    // QDialog's own reject would give 0, the same as the Select File button. A separate 2 lets a
    // caller tell Escape from that choice.
    ask.reject();  // Escape
    EXPECT_EQ(ask.result(), 2);
}

TEST_F(SimulationConfig, DragEventsAndDeleteKeyReachTheManager)
{
    dialog.OnInitDialog();
    // The rows need a real layout before their positions can be used as drop points, so the dialog
    // is shown and its pending events are processed.
    dialog.show();
    QApplication::processEvents();
    QTreeWidgetItem* stickRoll = Child(Root(dialog.OutputTree(), "Environment"), "StickRoll");
    ASSERT_NE(stickRoll, nullptr);
    // What the output tree hands to a drag; a block root yields nothing to drag.
    QAbstractItemModel* outputs = dialog.OutputTree()->model();
    // mimeData hands ownership to the caller, hence the unique_ptr. The data must also outlive
    // both events below, which only borrow it.
    std::unique_ptr<QMimeData> data(outputs->mimeData({dialog.OutputTree()->indexFromItem(stickRoll)}));
    ASSERT_NE(data, nullptr);
    std::unique_ptr<QMimeData> none(
        outputs->mimeData({dialog.OutputTree()->indexFromItem(Root(dialog.OutputTree(), "Environment"))}));
    // Qt starts no drag when a model returns null data, so a block root cannot be dragged.
    EXPECT_EQ(none, nullptr);

    QTreeWidget* inputs = dialog.InputTree();
    QTreeWidgetItem* elevator = Child(Root(inputs, "Basic Aircraft"), "dElevator");
    // Scrolling opens the parent and brings the row into view; the rectangle of a hidden row would
    // be empty and its centre useless.
    inputs->scrollToItem(elevator);
    const QPoint at = inputs->visualItemRect(elevator).center();
    QDragEnterEvent enter(at, Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Item views receive drag and drop through their viewport, and the point is in its
    // coordinates. The enter event comes first, as in a real drag.
    QApplication::sendEvent(inputs->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(inputs->viewport(), &drop);
    EXPECT_EQ(Source(manager.GetBasicAircraft(), "dElevator"), "Environment:StickRoll");
    EXPECT_EQ(Shown(elevator), "StickRoll");

    inputs->setCurrentItem(elevator->child(0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key goes to the tree, not to its viewport. sendEvent returns after the handler has run,
    // so the result can be checked at once.
    QApplication::sendEvent(inputs, &del);
    EXPECT_EQ(manager.GetBasicAircraft()->GetInputSource(Input(manager.GetBasicAircraft(), "dElevator")),
              "Not Connected");
    dialog.hide();
}

TEST_F(SimulationConfig, CancelInAPlaybackModeRereadsItsLoadedFile)
{
    const std::string playFile = dir.File("demo.simply.ini");
    // Repeats the fixture's setup for mode 4: the file is named, the mode is entered and the
    // default wiring is made before the save, so the file holds the state Cancel must bring back.
    manager.GetModeFiles()[4] = playFile;
    manager.SetMode(4);
    manager.SetDefaultConnections(0);
    manager.SaveConfiguration(4, 1);
    // The fixture pointed the dialog at the mode 2 file; the title check below depends on this new
    // path.
    dialog.m_strConfigPath = playFile;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Simulation with Playback Blocks Configuration: demo.simply.ini   " + dir.Path() + "/");
    // As after a load whose playback data were all found (none are here).
    manager.GetModeLoaded()[4] = 1;
    CCodeBlock* aircraft = manager.GetBasicAircraft();
    // Confirms the wiring before the edit, so that the same text after Cancel means it was
    // restored.
    ASSERT_EQ(Source(aircraft, "dElevator"), "Basic FCS:dElevator");
    ASSERT_TRUE(dialog.DropOutput(Child(Root(dialog.InputTree(), "Basic Aircraft"), "dElevator"),
                                  manager.GetEnvironment()->GetIndex(), Output(manager.GetEnvironment(), "Q")));

    dialog.reject();
    EXPECT_EQ(Source(aircraft, "dElevator"), "Basic FCS:dElevator");
}
