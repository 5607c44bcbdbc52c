// The video capture options dialog and a compressor's own settings dialog: what the controls
// keep, the compressor lines, OK and Cancel through the Save Video block.
#include "datablocks/CBSaveVideo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/dialogs/CompressorOptionsDlg.h"
#include "manager/ProgramHooks.h"
#include "shell/ShellAssembly.h"
#include "shell/dialogs/VideoOptionsDlg.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenQtApp.h"
#include "support/ModalAnswer.h"

namespace {

// Runs the dialogs on a real recorder, while FakeUiPort supplies file paths and collects message
// boxes. SetUp starts each test with a small capture rectangle, a refreshed compressor list and
// "None" selected. The tests fill widgets found by object name, call the focus handlers themselves
// and then read what the dialog, the recorder or the block kept. A chosen compressor reaches the
// recorder only through OK, and a compressor's own settings are stored only when its dialog
// accepts them. TearDown resets the program hooks, so none stay behind for the next test.
class VideoOptionsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::OffscreenQtApp();
        recorder.CaptureRect() = {0, 0, 64, 48};
        recorder.RefreshCompressors();
        recorder.SelectCompressor("None");
    }
    void TearDown() override { ResetProgramHooks(); }
    template <class T>
    static T* Find(QWidget& dlg, const char* name)
    {
        T* w = dlg.findChild<T*>(QString::fromUtf8(name));
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a pointer cannot do. A missing widget is reported and null is returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    int LineOf(const std::string& name)
    {
        // A null entry stands for uncompressed frames and answers to "None". The combo box has one
        // line per entry, so the position found here serves as its index; -1 means that the name
        // is not in the list.
        auto& list = recorder.Compressors();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] ? list[i]->GetName() == name : name == "None") return static_cast<int>(i);
        return -1;
    }

    FakeUiPort ui;
    // Declared after ui, which it refers to, so it is destroyed before ui is.
    FakeUiPort::Installed installed{ui};
    CVideoRecorder recorder;
};

TEST_F(VideoOptionsDlgTest, NumberEditsKeepOneToHundredAndTheSliderFollows)
{
    CVideoOptionsDlg dlg(&recorder, 80, 10, 10, "run", "/clips/", nullptr);
    dlg.OnInitDialog();
    // The rows run in order on the same field, so each starts from the value kept before it. "250"
    // is limited to 100, then "42" is taken, "7x" and "7,5" leave 42 in place, and "7,0" counts as
    // the whole number 7.
    struct Case {
        const char* typed;
        int kept;
    } cases[] = {{"0", 1},     {"-5", 1},    {"abc", 1},   {"", 1},     {"250", 100},
                 {"42", 42},   {"7x", 42},   {"7,5", 42},  {"7,0", 7}};  // text that is no whole number keeps the value
    const char* edits[] = {"quality", "keyFrameRate", "playbackRate"};
    for (int which = 0; which < 3; ++which) {
        for (const Case& c : cases) {
            QLineEdit* edit = Find<QLineEdit>(dlg, edits[which]);
            // Setting the text moves no focus, so the handler is called directly. Its argument is
            // the position of the field in edits.
            edit->setText(c.typed);
            dlg.OnKillFocusNumber(which);
            EXPECT_EQ(edit->text().toInt(), c.kept) << edits[which] << " \"" << c.typed << "\"";
            EXPECT_EQ(Find<QSlider>(dlg, (std::string(edits[which]) + "Slider").c_str())->value(), c.kept);
        }
    }
    // The last row of the table leaves 7 in each field.
    EXPECT_EQ(dlg.Quality(), 7);
    // The other direction: moving the slider changes both the value and the text.
    Find<QSlider>(dlg, "playbackRateSlider")->setValue(30);
    EXPECT_EQ(dlg.PlaybackRate(), 30);
    EXPECT_EQ(Find<QLineEdit>(dlg, "playbackRate")->text(), "30");
}

TEST_F(VideoOptionsDlgTest, TheBaseNameSplitsIntoFolderAndName)
{
    CVideoOptionsDlg dlg(&recorder, 80, 10, 10, "TovrekVideo", "/keep/", nullptr);
    dlg.OnInitDialog();
    EXPECT_EQ(Find<QLabel>(dlg, "example")->text(),
              "AVI file names consist of the base name and a number, e.g. TovrekVideo.1.avi");
    // The text is split after the last slash or backslash, and one ".avi" in lower case is removed
    // from the end. So "take.avi.avi" becomes "take.avi", and "Take.AVI" stays whole. A name
    // without a folder empties the folder.
    struct Case {
        const char* typed;
        const char* base;
        const char* folder;
    } cases[] = {{"C:\\clips\\run.avi", "run", "C:\\clips\\"},
                 {"run", "run", ""},
                 {"/tmp/v/take.avi.avi", "take.avi", "/tmp/v/"},
                 {"/tmp/v/Take.AVI", "Take.AVI", "/tmp/v/"}};
    for (const Case& c : cases) {
        Find<QLineEdit>(dlg, "baseName")->setText(c.typed);
        dlg.OnKillFocusBaseName();
        EXPECT_EQ(dlg.BaseName(), c.base) << c.typed;
        EXPECT_EQ(dlg.SavePath(), c.folder) << c.typed;
        EXPECT_EQ(Find<QLineEdit>(dlg, "baseName")->text().toStdString(), c.base);
        EXPECT_EQ(Find<QLineEdit>(dlg, "folder")->text().toStdString(), c.folder);
    }
    EXPECT_EQ(Find<QLabel>(dlg, "example")->text().toStdString(),
              "AVI file names consist of the base name and a number, e.g. Take.AVI.1.avi");

    // One path is queued for two calls of OnBrowse, so the second finds none and acts as
    // cancelled.
    ui.paths.push_back("/videos/flight.avi");
    dlg.OnBrowse();
    EXPECT_EQ(dlg.BaseName(), "flight");
    EXPECT_EQ(dlg.SavePath(), "/videos/");
    dlg.OnBrowse();  // cancelled: nothing changes
    EXPECT_EQ(dlg.SavePath(), "/videos/");
}

TEST_F(VideoOptionsDlgTest, OpensOnTheChoiceAndOKAppliesTheLineChosen)
{
    CVideoOptionsDlg dlg(&recorder, 80, 10, 10, "run", "/clips/", nullptr);
    dlg.OnInitDialog();
    auto* lines = Find<QComboBox>(dlg, "compressor");
    auto* configure = Find<QPushButton>(dlg, "configureCompressor");
    EXPECT_EQ(lines->count(), static_cast<int>(recorder.Compressors().size()));
    EXPECT_EQ(lines->currentText(), "Full Frames (uncompressed)");
    EXPECT_FALSE(configure->isEnabled()) << "nothing to configure for uncompressed frames";
    // LineOf searches the recorder's list, so the test does not depend on where the compressor
    // stands in it.
    lines->setCurrentIndex(LineOf("mpeg4"));
    EXPECT_EQ(lines->currentText(), "MPEG-4 part 2");
    EXPECT_TRUE(configure->isEnabled());
    EXPECT_EQ(recorder.GetCompressorName(), "None") << "the choice waits for OK";
    dlg.accept();
    EXPECT_EQ(recorder.GetCompressorName(), "mpeg4");
    // Typing "run" without a folder would clear the folder, as the test above shows. OK must
    // therefore not split a name that nobody edited.
    EXPECT_EQ(dlg.SavePath(), "/clips/") << "an untouched name keeps its folder";
    EXPECT_EQ(dlg.BaseName(), "run");
}

TEST_F(VideoOptionsDlgTest, TheBlockTakesTheValuesOnOKAndNothingOnCancel)
{
    InstallShellServices();
    CSimClock clock;
    CBSaveVideo block(nullptr, &clock);
    block.CaptureRect() = {0, 0, 64, 48};
    CVideoRecorder& r = block.Recorder();
    r.SelectCompressor("None");
    // Configure does not return until its dialog is closed, so the answer has to be prepared
    // before the call. The inner function runs after this one has returned, which is why it copies
    // ok.
    auto answer = [&](bool ok) {
        testsupport::AnswerModal<CVideoOptionsDlg>([ok](CVideoOptionsDlg& dialog) {
            CVideoOptionsDlg* dlg = &dialog;
            dlg->findChild<QLineEdit*>("quality")->setText("55");
            // No focus handler is called after this, so OK itself has to split the text into
            // "/out/" and "take".
            dlg->findChild<QLineEdit*>("baseName")->setText("/out/take");
            auto* lines = dlg->findChild<QComboBox*>("compressor");
            lines->setCurrentIndex(lines->findText("MPEG-4 part 2"));
            if (ok) dlg->accept();
            else dlg->reject();
        });
    };
    // Cancel goes first, while the recorder still has its starting values to compare with.
    // Configure returns 3 for Cancel and 1 for OK.
    answer(false);
    EXPECT_EQ(block.Configure(nullptr), 3);
    EXPECT_EQ(r.Quality(), 80);
    EXPECT_EQ(r.BaseName(), "TovrekVideo");
    EXPECT_EQ(r.GetCompressorName(), "None");
    answer(true);
    EXPECT_EQ(block.Configure(nullptr), 1);
    EXPECT_EQ(r.Quality(), 55);
    EXPECT_EQ(r.BaseName(), "take");
    EXPECT_EQ(r.SavePath(), "/out/");
    EXPECT_EQ(r.GetCompressorName(), "mpeg4");
}

TEST_F(VideoOptionsDlgTest, ACompressorKeepsTheSettingsItsDialogStores)
{
    recorder.SelectCompressor("mpeg4");
    CVideoCompressor& mpeg4 = *recorder.GetSelected();
    // The first setting of a kind that takes the value 3 where it is a number.
    auto first = [&](CCompressorOption::Kind kind) {
        auto& options = mpeg4.Options();
        // Settings are picked by kind from the compressor's own list, so no setting name is fixed
        // here. If a kind is absent the name is empty, and the assertion below ends the test.
        auto it = std::find_if(options.begin(), options.end(), [&](const auto& o) {
            return o.kind == kind && (kind != CCompressorOption::kInteger || (o.minimum <= 3 && o.maximum >= 3));
        });
        return it == options.end() ? std::string() : it->name;
    };
    const std::string flag = first(CCompressorOption::kFlag);
    const std::string number = first(CCompressorOption::kInteger);
    const std::string choice = first(CCompressorOption::kChoice);
    ASSERT_FALSE(flag.empty() || number.empty() || choice.empty());
    {
        // This block ends the first dialog's life before the values are read, so they must come
        // from the compressor.
        CCompressorOptionsDlg dlg(mpeg4, nullptr);
        // Editor returns a general widget, and the casts rely on the kind: a check box for a flag,
        // a line edit for a number, a combo box for a choice.
        static_cast<QCheckBox*>(dlg.Editor(flag))->setChecked(true);
        static_cast<QLineEdit*>(dlg.Editor(number))->setText("not a number");
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << "a refused value keeps the dialog open";
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find(number), std::string::npos);
        // The flag was valid, yet it is not stored either: one refused value holds back all of
        // them.
        EXPECT_TRUE(mpeg4.ChangedOptions().empty()) << "a refusal stores nothing";
        // The same dialog is corrected and accepted again, so a refusal must leave it usable with
        // its other entries kept.
        static_cast<QLineEdit*>(dlg.Editor(number))->setText("3");
        auto* list = static_cast<QComboBox*>(dlg.Editor(choice));
        list->setCurrentIndex(list->count() - 1);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // Options are held as text, so a ticked box reads "true".
    EXPECT_EQ(mpeg4.GetOption(flag), "true");
    EXPECT_EQ(mpeg4.GetOption(number), "3");
    const auto changed = mpeg4.ChangedOptions();
    EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [&](const auto& o) { return o.first == flag; }));
    // A second dialog on the same compressor must open with the stored value.
    CCompressorOptionsDlg again(mpeg4, nullptr);
    EXPECT_TRUE(static_cast<QCheckBox*>(again.Editor(flag))->isChecked()) << "the compressor keeps them";
}

}  // namespace
