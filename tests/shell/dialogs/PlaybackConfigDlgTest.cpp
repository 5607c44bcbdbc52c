// The "Playback Configuration" dialog on an offscreen Qt platform, over a vector of entities as
// the playback block holds them, and through the block's configure operation.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datablocks/CBPlayBack.h"
#include "platform/Paths.h"
#include "shell/dialogs/ColourButton.h"
#include "shell/dialogs/PlaybackConfigDlg.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenQtApp.h"
#include "world/GlobalState.h"
#include "support/ModalAnswer.h"

namespace {

// Tests work on one entity numbered 1, held in a vector that the dialog edits through a pointer.
// The vector belongs to the fixture, so it outlives the dialogs that the tests open on it.
class PlaybackConfig : public ::testing::Test {
protected:
    PlaybackConfig()
    {
        testsupport::OffscreenQtApp();
        zephro_global_clear();
        zephro_init_defaults();
        // Three user values account for the three items the user tree shows.
        G.n_user_data = 3;
        G.mode = 5;
        entities.emplace_back(1);
        entities[0].Path = "/data/flights/run1.save.txt";
        entities[0].Transparency = 0.2;
        entities[0].ColorFlightPathEnable = 1;
    }

    // The dialog opened on the entities, with beeps counted instead of sounded.
    std::unique_ptr<CPlaybackConfigDlg> Open()
    {
        // OnInitDialog is called directly instead of DoModal, so a test can drive the controls
        // without a modal loop. The files are set beforehand because opening fills the title and
        // the script button from them. The beep callback captures the fixture, so the dialog must
        // not outlive it.
        auto dialog = std::make_unique<CPlaybackConfigDlg>(&entities);
        dialog->SetConfigurationFile("/cfg/demo.ply.ini");
        dialog->SetScriptFile("/cfg/tour.cam.txt");
        dialog->beep = [this] { ++beeps; };
        EXPECT_TRUE(dialog->OnInitDialog());
        return dialog;
    }

    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    std::vector<CPlaybackEntity> entities;
    int beeps = 0;
};

}  // namespace

TEST_F(PlaybackConfig, OpeningShowsTheFirstEntity)
{
    auto d = Open();
    EXPECT_EQ(d->windowTitle().toStdString(), "Playback Configuration: demo.ply.ini   /cfg/");
    EXPECT_EQ(d->NumberDisplay()->text(), "1");
    EXPECT_EQ(d->PathDisplay()->text(), "/data/flights/");
    EXPECT_EQ(d->DataFileButton()->text(), "run1.save.txt");
    EXPECT_EQ(d->ScriptFileButton()->text(), "tour.cam.txt");

    // A file named from the current folder, as the block's default is, shows its whole path.
    for (const char* file : {".\\PlayInit.ply.ini", "PlayInit.ply.ini", "./sub/../PlayInit.ply.ini"}) {
        CPlaybackConfigDlg named(&entities);
        named.SetConfigurationFile(file);
        ASSERT_TRUE(named.OnInitDialog());
        // All three spellings must give the same title: the leading dot is dropped, a backslash
        // counts as a separator, and "sub/.." cancels out.
        EXPECT_EQ(named.windowTitle().toStdString(), "Playback Configuration: PlayInit.ply.ini   " + platform::CurrentFolder())
            << file;
    }
    // So is a data file the configuration names from its own folder.
    entities[0].Path = ".\\run1.save.txt";
    // This second dialog shares the vector with d, which stays open and is not refreshed. The
    // relative path resolves against /cfg/, the configuration file's folder, and the entity's old
    // path is put back afterwards.
    CPlaybackConfigDlg named(&entities);
    named.SetConfigurationFile("/cfg/demo.ply.ini");
    ASSERT_TRUE(named.OnInitDialog());
    EXPECT_EQ(named.PathDisplay()->text(), "/cfg/");
    EXPECT_EQ(named.DataFileButton()->text(), "run1.save.txt");
    entities[0].Path = "/data/flights/run1.save.txt";

    // Column labels count from 1 while items and mappings count from 0, so item 399 reads Col400
    // and a mapping to column 6 reads Col7.
    ASSERT_EQ(d->ColumnTree()->topLevelItemCount(), 400);
    EXPECT_EQ(d->ColumnTree()->topLevelItem(399)->text(0), "Col400");
    ASSERT_EQ(d->DynamicsTree()->topLevelItemCount(), 45);
    // The sign in front of the name shows the mapping's multiplier, which starts positive.
    EXPECT_EQ(d->DynamicsItem(0)->text(0), "(+)time");
    EXPECT_EQ(d->DynamicsItem(44)->text(0), "(+)HUDEntry04");
    // A new entity reads one item per column in item order.
    ASSERT_EQ(d->DynamicsItem(1)->childCount(), 1);
    EXPECT_EQ(d->DynamicsItem(1)->child(0)->text(0), "Col2");
    ASSERT_EQ(d->UserTree()->topLevelItemCount(), 3);
    // A user item without a name shows its index from 0, so the third reads "2". It has no child
    // because no column is mapped to it yet.
    EXPECT_EQ(d->UserItem(2)->text(0), "2");
    EXPECT_EQ(d->UserItem(2)->childCount(), 0);

    EXPECT_TRUE(d->CheckBox(CPlaybackConfigDlg::kElapsed)->isChecked());
    EXPECT_FALSE(d->CheckBox(CPlaybackConfigDlg::kDelta)->isChecked());
    EXPECT_TRUE(d->CheckBox(CPlaybackConfigDlg::kSolidGround)->isChecked());
    EXPECT_FALSE(d->CheckBox(CPlaybackConfigDlg::kAddAgl)->isChecked());
    EXPECT_TRUE(d->CheckBox(CPlaybackConfigDlg::kCameraOff)->isChecked());
    // The entity holds transparency as a fraction and the controls show percent: 0.2 becomes 20.
    EXPECT_EQ(d->TransparencySlider()->value(), 20);
    EXPECT_EQ(d->TransparencyEdit()->text(), "20");
    // A colour button is enabled together with its option. The fixture switched on the flight path
    // colour, which enables button 1, while the entity colour behind button 0 is still off.
    EXPECT_FALSE(d->ColourButton(0)->isEnabled());
    EXPECT_TRUE(d->ColourButton(1)->isEnabled());
    EXPECT_EQ(d->ColourButton(2)->m_clrNormalBackground, 0xFFu);
    EXPECT_EQ(d->CaptionButton()->text(), "#1");
}

TEST_F(PlaybackConfig, NoEntitiesEndsAsCancelled)
{
    entities.clear();
    CPlaybackConfigDlg d(&entities);
    // No modal answer is registered, since DoModal must return by itself when the vector is empty.
    // The result is 3, the same as for Cancel, after a message box.
    EXPECT_EQ(d.DoModal(), 3);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes.back().text.find("No Playback enitites were allocated."), std::string::npos);
}

TEST_F(PlaybackConfig, DroppingColumnsMapsItems)
{
    auto d = Open();
    CPlaybackEntity& e = entities[0];
    // This pointer is used across several drops, which works because a drop replaces the item's
    // column child and leaves the item itself in place.
    QTreeWidgetItem* x = d->DynamicsItem(1);

    ASSERT_TRUE(d->DropColumn(d->ColumnTree(), d->ColumnItem(6), x));
    EXPECT_EQ(e.DynamicsMap[1].Column, 6);
    // A second column replaces the first: the item had Col2 when the dialog opened and still has
    // exactly one child after taking Col7.
    ASSERT_EQ(x->childCount(), 1);
    EXPECT_EQ(x->child(0)->text(0), "Col7");
    EXPECT_EQ(e.ForceReload, 1);

    // Onto the column child: the child's parent takes the column.
    ASSERT_TRUE(d->DropColumn(d->ColumnTree(), d->ColumnItem(9), x->child(0)));
    EXPECT_EQ(e.DynamicsMap[1].Column, 9);
    ASSERT_EQ(x->childCount(), 1);
    EXPECT_EQ(x->child(0)->text(0), "Col10");

    ASSERT_TRUE(d->DropColumn(d->ColumnTree(), d->ColumnItem(0), d->UserItem(1)));
    EXPECT_EQ(e.UserMap[1].Column, 0);
    EXPECT_EQ(d->UserItem(1)->child(0)->text(0), "Col1");

    // Refused drops beep and change nothing; a drop on no item is silent.
    const std::vector<CColumnMapping> before = e.DynamicsMap;
    // The column tree is the one valid source and cannot be a target. These three drops try a
    // dynamics item, a user item, and a column dropped on another column.
    EXPECT_FALSE(d->DropColumn(d->DynamicsTree(), d->DynamicsItem(3), d->UserItem(0)));
    EXPECT_FALSE(d->DropColumn(d->UserTree(), d->UserItem(0), d->DynamicsItem(3)));
    EXPECT_FALSE(d->DropColumn(d->ColumnTree(), d->ColumnItem(3), d->ColumnItem(4)));
    EXPECT_EQ(beeps, 3);
    EXPECT_FALSE(d->DropColumn(d->ColumnTree(), d->ColumnItem(3), nullptr));
    EXPECT_EQ(beeps, 3);
    // A column of -1 marks an item with nothing mapped to it.
    EXPECT_EQ(e.UserMap[0].Column, -1);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(e.DynamicsMap[i].Column, before[i].Column);
}

TEST_F(PlaybackConfig, DeleteRemovesOnlyFromTheColumnChild)
{
    auto d = Open();
    CPlaybackEntity& e = entities[0];
    QTreeWidgetItem* x = d->DynamicsItem(1);

    // DeleteMapping works on the tree's current item, so each case selects one first. With the
    // mapped item itself selected it beeps and leaves column 1 in place.
    d->DynamicsTree()->setCurrentItem(x);
    EXPECT_FALSE(d->DeleteMapping(d->DynamicsTree()));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(e.DynamicsMap[1].Column, 1);

    d->DynamicsTree()->setCurrentItem(x->child(0));
    EXPECT_TRUE(d->DeleteMapping(d->DynamicsTree()));
    // Deleting sets the column to -1 and removes the child, but the item stays in the tree, ready
    // for another drop. It also asks for a reload, as a drop does.
    EXPECT_EQ(e.DynamicsMap[1].Column, -1);
    EXPECT_EQ(x->childCount(), 0);
    EXPECT_EQ(e.ForceReload, 1);

    // Fresh user items have no child, so a column is dropped here to give the deletion something
    // to remove.
    d->DropColumn(d->ColumnTree(), d->ColumnItem(4), d->UserItem(0));
    d->UserTree()->setCurrentItem(d->UserItem(0));
    EXPECT_FALSE(d->DeleteMapping(d->UserTree()));
    d->UserTree()->setCurrentItem(d->UserItem(0)->child(0));
    EXPECT_TRUE(d->DeleteMapping(d->UserTree()));
    EXPECT_EQ(e.UserMap[0].Column, -1);
    EXPECT_EQ(e.UserMap[0].Name, "");
}

TEST_F(PlaybackConfig, ChangeSignAndRename)
{
    auto d = Open();
    CPlaybackEntity& e = entities[0];
    d->DynamicsTree()->setCurrentItem(d->DynamicsItem(2));
    d->OnChangeSign();
    // The sign change negates the multiplier and rewrites the item's prefix, so a second call
    // restores both.
    EXPECT_EQ(e.DynamicsMap[2].Multiplier, -1);
    EXPECT_EQ(d->DynamicsItem(2)->text(0), "(-)y");
    // From the column child too: its item flips back.
    d->DynamicsTree()->setCurrentItem(d->DynamicsItem(2)->child(0));
    d->OnChangeSign();
    EXPECT_EQ(e.DynamicsMap[2].Multiplier, 1);
    EXPECT_EQ(d->DynamicsItem(2)->text(0), "(+)y");
    EXPECT_EQ(e.ForceReload, 1);

    // Setting the text stands in for editing the item in place: QTreeWidget reports the change,
    // and the new name must arrive in the entity's map.
    d->UserItem(1)->setText(0, "Thrust");
    EXPECT_EQ(e.UserMap[1].Name, "Thrust");
}

TEST_F(PlaybackConfig, SpinningPastTheLastEntityAddsEntities)
{
    // A fresh entity has the elapsed time type, so finding 1 in the third entity shows that the
    // setting was carried over, not defaulted.
    entities[0].TimeType = 1;
    auto d = Open();
    d->DropColumn(d->ColumnTree(), d->ColumnItem(20), d->UserItem(2));
    // Jumping from 1 to 3 in one step must create entity 2 as well as entity 3.
    d->NumberSpin()->setValue(3);

    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(d->CurrentNumber(), 3);
    EXPECT_EQ(d->NumberDisplay()->text(), "3");
    // The reference is taken after the vector has grown. One taken before the spin could dangle,
    // because growth may move the entities.
    CPlaybackEntity& third = entities[2];
    EXPECT_EQ(third.Index, 3);
    EXPECT_EQ(third.TimeType, 1);
    EXPECT_EQ(third.Caption.Text(), "#3");
    for (size_t i = 0; i < third.DynamicsMap.size(); ++i)
        EXPECT_EQ(third.DynamicsMap[i].Column, entities[1].DynamicsMap[i].Column);
    // The data file is not carried over to a new entity, unlike the time type, so the path is
    // blank and the button shows its placeholder text.
    EXPECT_EQ(d->PathDisplay()->text(), "");
    EXPECT_EQ(d->DataFileButton()->text(), "No Data File");
    EXPECT_TRUE(d->CheckBox(CPlaybackConfigDlg::kDelta)->isChecked());

    // Back to the first: its own values show again.
    d->NumberSpin()->setValue(1);
    // Spinning back changes which entity is shown and removes none. The drop on column 20 made
    // before the spin is still there as Col21.
    EXPECT_EQ(entities.size(), 3u);
    EXPECT_EQ(d->DataFileButton()->text(), "run1.save.txt");
    EXPECT_EQ(d->UserItem(2)->child(0)->text(0), "Col21");
}

TEST_F(PlaybackConfig, OptionsReachTheEntity)
{
    auto d = Open();
    CPlaybackEntity& e = entities[0];

    d->TransparencySlider()->setValue(35);
    // The slider's percent is divided by 100 on its way to the entity, so 35 is stored as 0.35,
    // and the edit field follows the slider.
    EXPECT_DOUBLE_EQ(e.Transparency, 0.35);
    EXPECT_EQ(d->TransparencyEdit()->text(), "35");

    d->CheckBox(CPlaybackConfigDlg::kDelta)->click();
    EXPECT_EQ(e.TimeType, 1);
    // Elapsed and delta exclude each other: choosing delta stores time type 1, clears the other
    // box and asks for a reload.
    EXPECT_FALSE(d->CheckBox(CPlaybackConfigDlg::kElapsed)->isChecked());
    EXPECT_EQ(e.ForceReload, 1);

    // Each row pairs a check box with the entity field it writes, through a pointer to member, so
    // one loop covers them all. A further option of this kind needs just another row.
    struct Case {
        CPlaybackConfigDlg::Check check;
        int CPlaybackEntity::*field;
    } cases[] = {
        {CPlaybackConfigDlg::kAddAgl, &CPlaybackEntity::AddAGLToAltitude},
        {CPlaybackConfigDlg::kSolidGround, &CPlaybackEntity::SolidGround},
        {CPlaybackConfigDlg::kAllowScaling, &CPlaybackEntity::AllowGlobalScaling},
        {CPlaybackConfigDlg::kEnabled, &CPlaybackEntity::Enabled},
        {CPlaybackConfigDlg::kFlightPath, &CPlaybackEntity::VisibleFlightPath},
        {CPlaybackConfigDlg::kRibbons, &CPlaybackEntity::VisibleRibbons},
        {CPlaybackConfigDlg::kShadow, &CPlaybackEntity::VisibleShadow},
    };
    for (const Case& c : cases) {
        // The fields start with different values, for instance solid ground set and AGL clear, so
        // the expectation is the opposite of what was found and not a fixed number.
        const int before = e.*c.field;
        d->CheckBox(c.check)->click();
        EXPECT_EQ(e.*c.field, before ? 0 : 1) << c.check;
    }

    d->CheckBox(CPlaybackConfigDlg::kColourEntity)->click();
    EXPECT_EQ(e.ColorOffsetEntityEnable, 1);
    EXPECT_TRUE(d->ColourButton(0)->isEnabled());
    d->chooseColour = [](const QColor&) { return QColor(0x10, 0x20, 0x30); };
    d->ColourButton(0)->click();
    // Colours are stored with red in the lowest byte: red 0x10, green 0x20 and blue 0x30 become
    // 0x302010.
    EXPECT_EQ(e.OffsetEntityColor, 0x302010u);
    EXPECT_EQ(d->ColourButton(0)->m_clrNormalBackground, 0x302010u);
    // An invalid QColor is how the chooser reports a cancel, so the stored colour must survive it.
    d->chooseColour = [](const QColor&) { return QColor(); };
    d->OnColour(0);
    EXPECT_EQ(e.OffsetEntityColor, 0x302010u);

    d->CheckBox(CPlaybackConfigDlg::kCameraOn)->click();
    // The scripted camera setting is read from the dialog, not from an entity, and its on and off
    // boxes exclude each other.
    EXPECT_EQ(d->GetScriptedCamera(), 1);
    EXPECT_FALSE(d->CheckBox(CPlaybackConfigDlg::kCameraOff)->isChecked());

    // The fake port hands out these paths in order, one per file dialog. The third click finds
    // none left, which counts as a cancel.
    ui.paths = {"/new/run2.save.txt", "/new/tour2.cam.txt"};
    d->DataFileButton()->click();
    EXPECT_EQ(e.Path, "/new/run2.save.txt");
    EXPECT_EQ(d->PathDisplay()->text(), "/new/");
    d->ScriptFileButton()->click();
    EXPECT_EQ(d->GetScriptFile(), "/new/tour2.cam.txt");
    EXPECT_EQ(d->ScriptFileButton()->text(), "tour2.cam.txt");
    // A cancelled file dialog changes nothing.
    d->DataFileButton()->click();
    EXPECT_EQ(e.Path, "/new/run2.save.txt");
}

TEST_F(PlaybackConfig, CaptionButtonAndEnable)
{
    auto d = Open();
    CPlaybackEntity& e = entities[0];
    e.Caption.Text().clear();
    // The editor receives a copy, and its return value decides whether the copy is kept. The
    // caption was emptied just before, yet the copy arrives as "#1", so an empty text is replaced
    // by the entity's number before editing.
    d->editCaption = [](CEntityCaption& copy) {
        EXPECT_EQ(copy.Text(), "#1");
        copy.Text() = "Lead";
        copy.HorizantalPosition() = 40;
        return true;
    };
    d->CaptionButton()->click();
    EXPECT_EQ(e.Caption.Text(), "Lead");
    EXPECT_EQ(e.Caption.HorizantalPosition(), 40);
    EXPECT_EQ(d->CaptionButton()->text(), "Lead");

    d->editCaption = [](CEntityCaption& copy) {
        copy.Text() = "Ignored";
        // Returning false discards the copy, so "Ignored" must not reach the entity.
        return false;
    };
    d->CaptionButton()->click();
    EXPECT_EQ(e.Caption.Text(), "Lead");

    d->CheckBox(CPlaybackConfigDlg::kCaptionEnable)->click();
    EXPECT_EQ(e.Caption.RenderingEnabled(), 1);
    d->CheckBox(CPlaybackConfigDlg::kCaptionEnable)->click();
    EXPECT_EQ(e.Caption.RenderingEnabled(), 0);
}

TEST_F(PlaybackConfig, ResetRestoresTheDefaultMapping)
{
    auto d = Open();
    CPlaybackEntity& e = entities[0];
    // Both maps are changed first, so that the reset has something to undo in each.
    d->DropColumn(d->ColumnTree(), d->ColumnItem(30), d->DynamicsItem(0));
    d->DropColumn(d->ColumnTree(), d->ColumnItem(31), d->UserItem(0));
    d->OnReset();
    EXPECT_EQ(e.DynamicsMap[0].Column, 0);
    // The two defaults differ: dynamics item 0 returns to column 0, while user items return to
    // unmapped. The reset also clears the data file and restores the numbered caption.
    EXPECT_EQ(e.UserMap[0].Column, -1);
    EXPECT_EQ(e.Path, "No Data File");
    EXPECT_EQ(d->DynamicsItem(0)->child(0)->text(0), "Col1");
    EXPECT_EQ(d->UserItem(0)->childCount(), 0);
    EXPECT_EQ(d->DataFileButton()->text(), "No Data File");
    EXPECT_EQ(e.Caption.Text(), "#1");
}

// The block's configure operation through the installed hook: each closing button gives the
// result the block manager turns into save, save as or a reload.
TEST_F(PlaybackConfig, EndCodesReachTheBlock)
{
    InstallPlaybackConfigDialog();
    struct Case {
        const char* button;
        int expected;
    } cases[] = {{"Save", 1}, {"Save As", 2}, {"Cancel", 3}};
    for (const Case& c : cases) {
        // The clock is declared before the block that points to it, so it is destroyed after the
        // block.
        CSimClock clock;
        CBPlayBack block(nullptr, &clock);
        block.m_entities.emplace_back(1);
        block.m_entities[0].Path = "/nowhere/kept.save.txt";
        block.m_entities.emplace_back(2);  // left without a data file: dropped
        // Starting at -1, a value ForceReload is not expected to take, makes the later check fail
        // if the dialog's actions did not run.
        int reloadsAtClose = -1;
        testsupport::AnswerModal<CPlaybackConfigDlg>([&](CPlaybackConfigDlg& dialog) {
            CPlaybackConfigDlg* d = &dialog;
            d->CheckBox(CPlaybackConfigDlg::kEnabled)->click();  // forces a reload
            d->CheckBox(CPlaybackConfigDlg::kCameraOn)->click();
            // The button is found by its whole text, so "Save" does not also press "Save As".
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == QString::fromLatin1(c.button)) b->click();
            // The flag is read right after the click, while the dialog object still exists and
            // before Configure returns to the test.
            reloadsAtClose = block.m_entities[0].ForceReload;
        });
        EXPECT_EQ(block.Configure(nullptr), c.expected) << c.button;
        // The second entity has no data file and is dropped for all three buttons, Cancel
        // included.
        ASSERT_EQ(block.m_entities.size(), 1u);
        // Cancel drops the forced reloads; the configuration file is read again instead.
        EXPECT_EQ(reloadsAtClose, c.expected == 3 ? 0 : 1) << c.button;
        // No script file: the scripted camera cannot stay on.
        EXPECT_EQ(block.m_bScriptedCamera, 0);
    }
    // The hook is a static member shared by all blocks, so it is cleared to keep the dialog out of
    // tests that run later.
    CBPlayBack::s_pfnConfigureDialog = nullptr;
}
