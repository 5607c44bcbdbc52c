// Every dialog and command that writes a configuration or settings file, on a copy of the demo
// files: one change through the dialog, then OK or Save, changes that key's line and nothing else
// in any file (sections, their order, other blocks' connections, every number); Cancel, or a save
// with nothing changed, leaves every file byte for byte as it was. A session of runs keeps what
// the user changed on the charts and the station name, and leaves no stage or temporary file.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "datablocks/ChartsConfigDlg.h"
#include "manager/CodeBlocks.h"
#include "platform/ProfileFile.h"
#include "platform/Locale.h"
#include "shell/ChartControl.h"
#include "shell/CommandRules.h"
#include "shell/DialogCharts.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "shell/dialogs/AircraftStateDlg.h"
#include "shell/dialogs/ChartsConfigDialog.h"
#include "shell/dialogs/NetworkConfigWidget.h"
#include "shell/dialogs/PlaybackConfigDlg.h"
#include "shell/dialogs/SimulationConfigDlg.h"
#include "shell/dialogs/VideoOptionsDlg.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "support/MenuSteps.h"
#include "support/OffscreenQtApp.h"
#include "datablocks/CBSaveVideo.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;

namespace {

// Answers the next modal dialog of type T once it is up; a dialog that never came up is a failure
// when the object goes.
int g_expectedFileDialogs = 0;

template <class T>
class Answer {
public:
    explicit Answer(std::function<void(T&)> fn)
    {
        if constexpr (std::is_same_v<T, QFileDialog>) ++g_expectedFileDialogs;
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, fn] {
            if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_answered = true;
                fn(*dialog);
            }
        });
        m_timer.start();
    }
    ~Answer()
    {
        if constexpr (std::is_same_v<T, QFileDialog>) --g_expectedFileDialogs;
        EXPECT_TRUE(m_answered) << "the expected dialog was not shown";
    }

private:
    QTimer m_timer;
    bool m_answered = false;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string KeyOf(const std::string& line)
{
    const size_t eq = line.find('=');
    return eq == std::string::npos || line.empty() || line[0] == '[' ? std::string() : line.substr(0, eq);
}

bool Changes(const std::set<std::string>& keys, const std::string& line)
{
    const std::string key = KeyOf(line);
    for (const std::string& k : keys)
        if (!key.empty() && key.rfind(k, 0) == 0) return true;
    return false;
}

// The settings files of the copy and their bytes.
std::map<std::string, std::string> IniFiles(const fs::path& data)
{
    std::map<std::string, std::string> files;
    for (const auto& [path, text] : testsupport::Snapshot(data))
        if (path.size() > 4 && path.substr(path.size() - 4) == ".ini")
            files[fs::relative(path, data).string()] = text;
    return files;
}

// Compares before and after: a file named in `changed` may differ only in lines of the keys
// listed for it (keys given by their start), and must differ in at least one; every other file is
// byte for byte the same.
void ExpectOnly(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
                const std::map<std::string, std::set<std::string>>& changed, const std::string& step)
{
    EXPECT_EQ(before.size(), after.size()) << step << ": files were added or removed";
    for (const auto& [file, text] : after) {
        const auto old = before.find(file);
        const std::string oldText = old == before.end() ? std::string() : old->second;
        const auto keys = changed.find(file);
        if (keys == changed.end()) {
            EXPECT_EQ(oldText, text) << step << ": " << file << " changed";
            continue;
        }
        EXPECT_NE(oldText, text) << step << ": " << file << " did not change";
        std::string kept, keptNow;
        for (const std::string& line : Lines(oldText))
            if (!Changes(keys->second, line)) kept += line + "\n";
        for (const std::string& line : Lines(text))
            if (!Changes(keys->second, line)) keptNow += line + "\n";
        EXPECT_EQ(kept, keptNow) << step << ": " << file << " changed beyond its keys";
    }
}

// One step: what the user does, and the keys it may change in which file. The dialogs are modal:
// a step's writes are done when its action returns, as the steps that save show by finding their
// change at once. Work it left queued runs before the files are read, so a step that should
// change nothing has had every chance to.
void Step(const fs::path& data, const std::string& name, const std::function<void()>& action,
          const std::map<std::string, std::set<std::string>>& changed)
{
    const auto before = IniFiles(data);
    action();
    QCoreApplication::sendPostedEvents();
    platform::ProfileClearCache();
    ExpectOnly(before, IniFiles(data), changed, name);
}

const std::string kSim = "userfiles/Demo.sim.ini";
const std::string kGlobal = "userfiles/Tovrek_Global.ini";
const std::string kPlayback = "playback/demo.ply.ini";

// Picks an item of a chart's right-click menu (through the sub-menus named first), as a user does.
void ChooseOnChart(ChartControl& chart, const std::vector<QString>& path)
{
    bool chosen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        timer.stop();
        QAction* item = nullptr;
        for (QMenu* current = menu; const QString& text : path) {
            item = nullptr;
            for (QAction* action : current ? current->actions() : QList<QAction*>{})
                if (action->text() == text) item = action;
            current = item ? item->menu() : nullptr;
        }
        if (item && !item->menu()) {
            item->trigger();
            chosen = true;
        }
        menu->close();
    });
    timer.start();
    // The right button on the chart's drawing area; the menu's own loop runs until it closes.
    const QPoint at = chart.viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, chart.viewport()->mapToGlobal(at));
    QApplication::sendEvent(chart.viewport(), &click);
    EXPECT_TRUE(chosen) << "no item " << path.back().toStdString() << " in the chart's menu";
}

// The files a write of this program left behind: its stages (".NAME.saving-PID-N") and temporary
// files (".NAME.tmpPID.N").
std::vector<std::string> LeftoverWriteFiles(const fs::path& folder)
{
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const size_t tmp = name.rfind(".tmp");
        if (name.find(".saving-") != std::string::npos ||
            (tmp != std::string::npos && tmp + 4 < name.size() && std::isdigit(static_cast<unsigned char>(name[tmp + 4]))))
            left.push_back(entry.path().string());
    }
    return left;
}

// START, some drawn frames with the station flying under its name, STOP.
void RunAndStop(CMainFrame& frame, CSkerrowView& view, const std::string& station)
{
    testsupport::Choose(frame, {"Mode", "START"});
    ASSERT_TRUE(view.IsRunning()) << "START did not begin a run";
    ASSERT_TRUE(testsupport::PumpFrames(&view, 10)) << "the view stopped drawing";
    EXPECT_EQ(std::string(G.network_handle), station);
    testsupport::Choose(frame, {"Mode", "STOP"});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !view.IsRunning(); }, 60000)) << "STOP did not end the run";
}

}  // namespace

TEST(SavesKeepTheFileTest, EachDialogChangesOnlyItsKeyAndCancelChangesNothing)
{
    TOVREK_RERUN_UNDER_XVFB("SavesKeepTheFileTest.EachDialogChangesOnlyItsKeyAndCancelChangesNothing");
    testsupport::DemoCopy demo;
    testsupport::ProgramApplication application;
    testsupport::BoxWatcher boxes;
    // A file dialog no step expects would wait for a user: it fails the test and is closed.
    QTimer unexpected;
    unexpected.setInterval(50);
    QObject::connect(&unexpected, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || g_expectedFileDialogs > 0) return;
        ADD_FAILURE() << "an unexpected file dialog: " << dialog->windowTitle().toStdString();
        dialog->reject();
    });
    unexpected.start();
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(testsupport::WaitUntilUp(*app.MainFrame()));
    CSkerrowView& view = *app.View();
    CCodeBlocks& blocks = *view.GetCodeBlocks();
    const fs::path data = demo.Data();
    auto Step = [&data](const std::string& step, const std::function<void()>& action,
                        const std::map<std::string, std::set<std::string>>& changed) {
        ::Step(data, step, action, changed);
    };
    ASSERT_EQ(blocks.GetModeFiles()[2].find("Demo.sim.ini") != std::string::npos, true) << blocks.GetModeFiles()[2];

    // Saves with nothing changed.
    Step("Simulation Init > Save", [&] { view.OnConfigSave(2); }, {});
    Step("Global Init > Save", [&] { view.OnGlobalSave(); }, {});

    // Playback Init > Open.
    Step("Playback Init > Open", [&] {
        Answer<QFileDialog> answer([&](QFileDialog& d) {
            // Typed into the name field, as a user would.
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString((data / kPlayback).string()));
            static_cast<QDialog&>(d).accept();
        });
        view.OnConfigOpen(5);
    },
         {{kGlobal, {"Playback Initializtion File", "Playback Initializtion Directory"}}});
    // Without it the charts' save would ask for a playback file name.
    ASSERT_NE(blocks.GetModeFiles()[5].find("demo.ply.ini"), std::string::npos);

    // Configure > Charts.
    auto addFuel = [](ChartsConfigDialog& dialog) {
        const int environment = dialog.Blocks()->findText(QStringLiteral("Environment"));
        ASSERT_GE(environment, 0);
        dialog.Blocks()->setCurrentIndex(environment);
        const auto found = dialog.Available()->findItems(QStringLiteral("[Environment]Fuel"), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        dialog.Model().OnAdd({dialog.Available()->row(found.front())});
    };
    Step("Charts, Cancel", [&] {
        Answer<ChartsConfigDialog> answer([&](ChartsConfigDialog& d) { addFuel(d); d.reject(); });
        view.OnConfigureCharts();
    }, {});
    Step("Charts, add Environment Fuel, OK", [&] {
        Answer<ChartsConfigDialog> answer([&](ChartsConfigDialog& d) { addFuel(d); d.accept(); });
        view.OnConfigureCharts();
    }, {{kSim, {"Chart Entry:"}}});
    // The block reads its section again (when the file changes) under the name the file has.
    EXPECT_EQ(blocks.GetEnvironment()->m_strSection, "Environment Block");

    // Configure > Simulation.
    Step("Simulation, label changed, Cancel", [&] {
        Answer<CSimulationConfigDlg> answer([](CSimulationConfigDlg& d) {
            d.LabelEdit()->setText(QStringLiteral("Changed"));
            d.reject();
        });
        view.OnConfigureSimulation();
    }, {});
    Step("Simulation, label changed, Save", [&] {
        Answer<CSimulationConfigDlg> answer([](CSimulationConfigDlg& d) {
            d.LabelEdit()->setText(QStringLiteral("Changed"));
            d.OnLabelChange(QStringLiteral("Changed"));
            d.OnOK();
        });
        view.OnConfigureSimulation();
    }, {{kSim, {"Simulation Label"}}});

    // Initialize > Aircraft State.
    Step("Aircraft State, longitude typed, Cancel", [&] {
        Answer<CAircraftStateDlg> answer([](CAircraftStateDlg& d) {
            QLineEdit* longitude = d.findChild<QLineEdit*>(QStringLiteral("initLong"));
            ASSERT_NE(longitude, nullptr);
            longitude->setText(QStringLiteral("-122.38958"));
            emit longitude->textEdited(longitude->text());
            d.reject();
        });
        view.OnAircraftState();
    }, {});

    Step("Aircraft State, longitude typed, OK", [&] {
        Answer<CAircraftStateDlg> answer([](CAircraftStateDlg& d) {
            QLineEdit* longitude = d.findChild<QLineEdit*>(QStringLiteral("initLong"));
            ASSERT_NE(longitude, nullptr);
            longitude->setText(QStringLiteral("-122.37512"));
            emit longitude->textEdited(longitude->text());
            d.accept();
        });
        view.OnAircraftState();
    }, {{kGlobal, {"Initial Aircraft Longitude"}}});
    platform::ProfileClearCache();
    EXPECT_EQ(platform::ProfileGetString("Aircraft State Initialization Section", "Initial Aircraft Longitude", "",
                                         (data / kGlobal).string()),
              "-122.37512");

    // Configure > Video Capture.
    Step("Video, base name typed, Cancel", [&] {
        Answer<CVideoOptionsDlg> answer([](CVideoOptionsDlg& d) {
            d.BaseName() = "Other";
            d.reject();
        });
        view.OnConfigureVideo();
    }, {});
    Step("Video, base name typed, OK", [&] {
        Answer<CVideoOptionsDlg> answer([](CVideoOptionsDlg& d) {
            d.BaseName() = "Other";
            d.QDialog::accept();
        });
        view.OnConfigureVideo();
    }, {{kGlobal, {"VideoBaseFileName"}}});

    // Configure > Networking, saved unchanged, and cancelled: the station name stays the user's.
    Step("Networking, Save unchanged", [&] {
        Answer<CNetworkConfigWidget> answer([](CNetworkConfigWidget& d) { d.OnSave(); });
        view.OnConfigureNetworking();
    }, {});
    Step("Networking, Cancel", [&] {
        Answer<CNetworkConfigWidget> answer([](CNetworkConfigWidget& d) { d.reject(); });
        view.OnConfigureNetworking();
    }, {});

    // Configure > Playback.
    Step("Playback, ribbons off, Cancel", [&] {
        Answer<CPlaybackConfigDlg> answer([](CPlaybackConfigDlg& d) {
            d.CheckBox(CPlaybackConfigDlg::kRibbons)->click();
            d.reject();
        });
        view.OnConfigurePlayback();
    }, {});
    Step("Playback, ribbons off, Save", [&] {
        Answer<CPlaybackConfigDlg> answer([](CPlaybackConfigDlg& d) {
            d.CheckBox(CPlaybackConfigDlg::kRibbons)->click();
            d.OnSave();
        });
        view.OnConfigurePlayback();
    }, {{kPlayback, {"Entity:1:Visible Ribbons"}}});
}

TEST(SavesKeepTheFileTest, VideoKeysOfTheSettingsFileAreThoseOfTheFirstCapture)
{
    testsupport::OffscreenQtApp();
    testsupport::DemoCopy demo;
    const std::string global = (demo.Data() / kGlobal).string();
    const std::string folder = demo.Scratch() + "/videos/";
    fs::create_directory(folder);
    platform::ProfileWriteString("Video Save Options", "VideoBaseFileName", "Approach", global);
    platform::ProfileWriteString("Video Save Options", "VideoSavePath", folder, global);
    platform::ProfileWriteString("Video Save Options", "VideoCompressor", "None", global);
    platform::ProfileClearCache();
    CSkerrowView view(nullptr);
    auto* video = dynamic_cast<CBSaveVideo*>(view.GetCodeBlocks()->GetSaveVideoBlock());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Recorder().BaseName(), "Approach");
    EXPECT_EQ(video->Recorder().SavePath(), folder);
    EXPECT_EQ(video->Recorder().GetCompressorName(), "None");
    // The first capture: its file is named by those keys.
    video->CaptureRect() = {0, 0, 64, 48};
    video->SetCaptureEnabled(1);
    ASSERT_EQ(video->Initialize(), 1);
    video->Terminate();
    EXPECT_TRUE(fs::exists(folder + "Approach.1.avi"));
    EXPECT_EQ(video->Recorder().GetCompressorName(), "None");
}

TEST(SavesKeepTheFileTest, ARunKeepsWhatTheUserChangedOnTheChartsAndTheStationName)
{
    TOVREK_RERUN_UNDER_XVFB("SavesKeepTheFileTest.ARunKeepsWhatTheUserChangedOnTheChartsAndTheStationName");
    testsupport::DemoCopy demo;
    testsupport::ProgramApplication application;
    testsupport::BoxWatcher boxes;
    const fs::path data = demo.Data();
    ASSERT_EQ(platform::ProfileGetString("General Section", "Network Handle", "", (data / kGlobal).string()), "Demo");
    const auto before = IniFiles(data);
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView& view = *app.View();
        CCodeBlocks& blocks = *view.GetCodeBlocks();
        DialogCharts* bar = frame.ChartBar();
        ASSERT_NE(bar, nullptr);

        // Simulation: the charts shown, the altitude chart given a shadow from its menu.
        testsupport::Choose(frame, {"Indicators", "Charts"});
        ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->isVisible() && bar->ChartsShown() == 2; }, 60000));
        ChooseOnChart(*bar->Chart(0), {QStringLiteral("Shadow")});
        ASSERT_TRUE(bar->Chart(0)->GetSettings().chart3D);
        RunAndStop(frame, view, "Demo");

        // Playback of the demo, whose charts the bar shows from its first run: the heading chart's
        // lines made wider for the next.
        testsupport::Choose(frame, {"Mode", "Playback"});
        testsupport::ChooseFileInNextDialog((data / kPlayback).string());
        testsupport::Choose(frame, {"File", "Playback Init", "Open..."});
        ASSERT_TRUE(testsupport::PumpUntil([&] { return blocks.HasConfigurationFile(5); }, 60000));
        RunAndStop(frame, view, "Demo");
        ASSERT_EQ(bar->GetChartMode(), 1);
        ASSERT_EQ(bar->ChartsShown(), 2);
        ChooseOnChart(*bar->Chart(1), {QStringLiteral("Line Width"), QStringLiteral("3")});
        ASSERT_EQ(bar->Chart(1)->GetSettings().lineWidth, 3);
        RunAndStop(frame, view, "Demo");

        testsupport::Choose(frame, {"File", "Exit"});
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !frame.isVisible(); }, 60000)) << "File > Exit did not end";
    }
    for (const std::string& text : boxes.texts) ADD_FAILURE() << "unexpected message box: " << text;
    platform::ProfileClearCache();
    const auto after = IniFiles(data);
    // Each configuration file holds its chart's change and nothing else new.
    auto only = [](const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> kept;
        for (const std::string& file : {kSim, kPlayback, std::string("Tovrek.ini")}) kept[file] = files.at(file);
        return kept;
    };
    ExpectOnly(only(before), only(after), {{kSim, {"Chart3D:1"}}, {kPlayback, {"Line Width:2"}}}, "the session");
    EXPECT_EQ(platform::ProfileGetString("Display Charts Block", "Chart3D:1", "", (data / kSim).string()), "-1");
    EXPECT_EQ(platform::ProfileGetString("Block 9", "Line Width:2", "", (data / kPlayback).string()), "3");
    // The station's name is the user's still.
    EXPECT_EQ(platform::ProfileGetString("General Section", "Network Handle", "", (data / kGlobal).string()), "Demo");
    EXPECT_EQ(LeftoverWriteFiles(demo.Scratch()), std::vector<std::string>{}) << "a save left its stage or temporary file";
}
