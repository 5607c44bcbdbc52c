// The configuration and settings commands on a real view (offscreen Qt), in a scratch start
// directory of their own.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "manager/CodeBlocks.h"
#include "platform/ProfileFile.h"
#include "scene/VehicleGeometryManager.h"
#include "shell/CommandRules.h"
#include "shell/ConfigCommands.h"
#include "shell/MainFrame.h"
#include "shell/dialogs/PropertiesDlg.h"
#include "shell/SkerrowView.h"
#include "support/OffscreenQtApp.h"
#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"
#include "world/CBEnvironment.h"
#include "world/GlobalState.h"
#include "world/NetworkBlock.h"
#include "shell/dialogs/RenderOptionsDlg.h"
#include "shell/dialogs/AircraftStateDlg.h"
#include "shell/dialogs/SimulationConfigDlg.h"
#include "support/ModalAnswer.h"

using testsupport::ScratchDir;
namespace fs = std::filesystem;

namespace {

// Returns the directory without a trailing slash, so comparisons with the view's folders add one.
// If getcwd fails, as it does for a path that does not fit the buffer, the result is an empty
// string.
std::string CurrentDir()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The cache is dropped first so that the value comes from the file on disk and not from an earlier
// read. The fallback text makes a missing key visible in a failed comparison.
std::string Key(const std::string& key, const std::string& file)
{
    platform::ProfileClearCache();
    return platform::ProfileGetString("Tovrek Configuration File", key, "KEY NOT FOUND", file);
}

// A start directory whose "Tovrek.ini" points at empty list files beside it, so the view starts
// without errors and without any data.
class ConfigCommandsTest : public ::testing::Test {
protected:
    // Order matters here: the Qt application has to exist before any widget, and the start
    // directory must be current and its files written before View() builds the view.
    void SetUp() override
    {
        testsupport::OffscreenQtApp();
        m_before = CurrentDir();
        // The trailing slash is part of root because paths are built by plain concatenation.
        root = dir.Path() + "/";
        for (const char* folder : {"start", "craft", "ports", "model", "textures", "userfiles", "other"})
            fs::create_directory(root + folder);
        dir.Write("craft/craftcap.txt", "");
        dir.Write("ports/portscap.txt", "");
        dir.Write("model/modelcap.txt", "");
        // This file is named in the program file but not created, so its later existence proves
        // that a command wrote it.
        globalFile = root + "userfiles/Tovrek_Global.ini";
        programFile = root + "start/Tovrek.ini";
        dir.Write("start/Tovrek.ini",
                  "[Tovrek Configuration File]\n"
                  "Global Configuration File=" + globalFile + "\n"
                  "Default Directory=" + root + "userfiles/\n"
                  "Model Directory=" + root + "model/\n"
                  "Craft Directory=" + root + "craft/\n"
                  "Ports Directory=" + root + "ports/\n"
                  "Terrain Directory=" + root + "terrain/\n"
                  "Texture Directory=" + root + "textures/\n");
        // An assertion, because a test that went on in the wrong directory would work on files
        // outside the scratch folder.
        ASSERT_EQ(::chdir((root + "start").c_str()), 0);
        platform::ProfileClearCache();
    }

    void TearDown() override
    {
        // The view goes first, while the fake port and the scratch directory it worked with are
        // still alive.
        m_view.reset();
        // The hook is static and the tests store lambdas that capture their locals by reference,
        // so leaving it set would hand dangling references to the next test.
        CBNetwork::s_showDialog = nullptr;
        platform::ProfileClearCache();
        // The working directory belongs to the whole process, so it is put back for the tests that
        // follow.
        EXPECT_EQ(::chdir(m_before.c_str()), 0);
    }

    // Builds the view on first use, which lets a test rewrite the settings files before they are
    // read. Later calls return the same view.
    CSkerrowView& View()
    {
        if (!m_view) m_view = std::make_unique<CSkerrowView>(nullptr);
        return *m_view;
    }

    // Runs fn on the next modal dialog of type T once it is shown, until it has closed.
    template <class T>
    void OnModal(std::function<void(T&)> fn)
    {
        // Has to be called before the command that opens the dialog, since a modal dialog does not
        // return to the test until it is closed.
        testsupport::AnswerModal<T>(fn);
    }

    // installed is built from port and so must be declared after it; members are destroyed in
    // reverse order, which removes the installation before the port itself.
    FakeUiPort port;
    FakeUiPort::Installed installed{port};
    ScratchDir dir;
    std::string root, globalFile, programFile;

private:
    std::string m_before;
    std::unique_ptr<CSkerrowView> m_view;
};

}  // namespace

TEST_F(ConfigCommandsTest, GlobalOpenInAnotherFolderMovesTheWorkingDirectory)
{
    CSkerrowView& view = View();
    ASSERT_EQ(view.m_strGlobalFile, globalFile);
    const std::string chosen = dir.Write("other/Mine.ini", "[General Section]\n");
    // Cleared so that the 1 expected after the command can only come from the command.
    view.m_bTitlePending = 0;
    // Queues the answer to the file dialog; with an empty list the dialog counts as cancelled.
    port.paths = {chosen};

    view.OnGlobalOpen();
    // The folder of the chosen file is kept in three places that must agree: the view, the global
    // state and the process itself.
    EXPECT_EQ(view.m_strWorkingDir, root + "other/");
    EXPECT_EQ(std::string(G.default_dir), root + "other/");
    EXPECT_EQ(CurrentDir() + "/", root + "other/");
    EXPECT_EQ(view.m_bTitlePending, 1);
    EXPECT_EQ(view.m_strGlobalFile, chosen);
    // The code blocks keep their own copy of the file name, which has to follow the view's.
    EXPECT_EQ(view.GetCodeBlocks()->GetGlobalFile(), chosen);
    // The program configuration file was written before the switch: it names the old file.
    EXPECT_EQ(Key("Default Directory", programFile), root + "other/");
    EXPECT_EQ(Key("Global Configuration File", programFile), globalFile);
    ASSERT_FALSE(port.progress.empty());
    EXPECT_EQ(port.progress.back(), chosen + "|Loading.....");
    EXPECT_FALSE(port.progressVisible);
}

TEST_F(ConfigCommandsTest, CancelledGlobalDialogsChangeNothing)
{
    CSkerrowView& view = View();
    const std::string programBefore = ScratchDir::Read(programFile);
    const std::string cwd = CurrentDir();
    const std::string working = view.m_strWorkingDir;
    // Start-up may already have reported progress, so the count is taken now and compared later
    // instead of expecting zero.
    const size_t progressShown = port.progress.size();
    // Both commands go through the same checks by way of member function pointers, with the flag
    // and the path list reset each time.
    for (auto command : {&CSkerrowView::OnGlobalOpen, &CSkerrowView::OnGlobalSaveAs}) {
        view.m_bTitlePending = 0;
        port.paths.clear();
        (view.*command)();
        EXPECT_EQ(view.m_strGlobalFile, globalFile);
        EXPECT_EQ(view.m_strWorkingDir, working);
        EXPECT_EQ(CurrentDir(), cwd);
        EXPECT_EQ(view.m_bTitlePending, 0);
        EXPECT_EQ(ScratchDir::Read(programFile), programBefore);
        // SetUp never creates this file, so its mere existence would show that a cancelled command
        // had saved something.
        EXPECT_FALSE(fs::exists(globalFile));
        EXPECT_EQ(port.progress.size(), progressShown);
    }
}

TEST_F(ConfigCommandsTest, GlobalSaveWritesThePathInUseAndSaveAsAdoptsTheNewOne)
{
    CSkerrowView& view = View();
    // This path is bait. A Save that opened the file dialog would use it up, and the size check
    // below would see 0 instead of 1.
    port.paths = {root + "other/never.ini"};
    view.OnGlobalSave();
    EXPECT_EQ(port.paths.size(), 1u) << "Save asked for a name";
    // Section names are found only if the file was really written, since it did not exist before.
    EXPECT_FALSE(platform::ProfileSectionNames(globalFile).empty());
    EXPECT_EQ(port.progress.back(), globalFile + "|Saving.....");

    const std::string chosen = root + "other/New.ini";
    port.paths = {chosen};
    view.m_bTitlePending = 0;
    view.OnGlobalSaveAs();
    // Without this the check could be answered from cached contents instead of the new file.
    platform::ProfileClearCache();
    EXPECT_FALSE(platform::ProfileSectionNames(chosen).empty());
    EXPECT_EQ(view.m_strGlobalFile, chosen);
    EXPECT_EQ(view.m_strWorkingDir, root + "other/");
    EXPECT_EQ(CurrentDir() + "/", root + "other/");
    EXPECT_EQ(view.m_bTitlePending, 1);
    // Unlike opening, Save As leaves the new name in the program file: here the key is the chosen
    // path, where the open test finds the old one.
    EXPECT_EQ(Key("Global Configuration File", programFile), chosen);
    EXPECT_FALSE(port.progressVisible);
}

TEST_F(ConfigCommandsTest, CancelledModeOpenStillWritesBothSettingsFiles)
{
    CSkerrowView& view = View();
    for (int mode : {2, 5, 4}) {
        // Both files are removed in each round, so what is found afterwards was written by this
        // cancelled open and not by the one before.
        fs::remove(programFile);
        fs::remove(globalFile);
        port.paths.clear();
        view.OnConfigOpen(mode);
        EXPECT_EQ(Key("Global Configuration File", programFile), globalFile) << mode;
        EXPECT_FALSE(platform::ProfileSectionNames(globalFile).empty()) << mode;
        // The slot for the mode keeps its placeholder text, so the cancelled dialog did not assign
        // a file.
        EXPECT_EQ(view.GetCodeBlocks()->GetModeFiles()[static_cast<size_t>(mode)], "No Config File");
    }
}

TEST_F(ConfigCommandsTest, NetworkingClosesTheNetworkEvenWhenCancelled)
{
    CSkerrowView& view = View();
    int shown = 0;
    // Stands in for the real dialog. The order of closing and asking can be seen only from inside
    // this call, so the check sits here.
    CBNetwork::s_showDialog = [&shown](CNetworkConfigDlg&, void*) {
        EXPECT_EQ(G.networking, 0) << "the network is closed before the dialog";
        ++shown;
        return 2;
    };
    // Set to 1 first, since otherwise the zero seen in the hook would prove nothing.
    G.networking = 1;
    view.OnConfigureNetworking();
    // Guards the check inside the hook, which would pass unnoticed if the hook were never called.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(G.networking, 0);
    EXPECT_EQ(view.GetCodeBlocks()->IsNetworking(), 0);
    EXPECT_TRUE(view.ConfigCommandFeatures() & kFeatConfigureNetwork);
}

TEST_F(ConfigCommandsTest, PropertiesApplyEditsAsTypedAndWriteTheProgramFile)
{
    CSkerrowView& view = View();
    const std::string chosen = dir.Write("other/Mine.ini", "[General Section]\n");
    port.paths = {chosen};
    OnModal<CPropertiesDlg>([&](CPropertiesDlg& dialog) {
        // The button shows the bare file name, while the view holds the full path.
        EXPECT_EQ(dialog.GlobalFileButton()->text().toStdString(), "Tovrek_Global.ini");
        EXPECT_EQ(dialog.ModelDirEdit()->text().toStdString(), root + "model/");
        dialog.ModelDirEdit()->clear();  // an emptied edit keeps the last path
        dialog.CraftDirEdit()->setText(QString::fromStdString(root + "mycraft/"));
        // An edit takes effect at once: the global state and the geometry manager already have the
        // new folder while the dialog is open.
        dialog.TextureDirEdit()->setText(QStringLiteral("/textures/here/"));
        EXPECT_EQ(std::string(G.texture_dir), "/textures/here/");
        EXPECT_EQ(view.GetGeometryManager()->TextureDirectory(), "/textures/here/");
        // The click asks for a file and gets the queued path, after which the working directory
        // edit shows that file's folder.
        dialog.GlobalFileButton()->click();
        EXPECT_EQ(dialog.WorkingDirEdit()->text().toStdString(), root + "other/");
        dialog.reject();  // cancelling keeps every edit
    });
    view.OnProperties();

    EXPECT_EQ(view.m_strModelDir, root + "model/");
    EXPECT_EQ(view.m_strCraftDir, root + "mycraft/");
    EXPECT_EQ(std::string(G.craft_dir), root + "mycraft/");
    EXPECT_EQ(view.m_strGlobalFile, chosen);
    EXPECT_EQ(std::string(G.global_file), chosen);
    EXPECT_EQ(view.m_strWorkingDir, root + "other/");
    EXPECT_EQ(std::string(G.default_dir), root + "other/");
    EXPECT_EQ(Key("Craft Directory", programFile), root + "mycraft/");
    EXPECT_EQ(Key("Texture Directory", programFile), "/textures/here/");
    // The program file is written after the dialog has closed, so it names the newly chosen global
    // file, not the earlier one.
    EXPECT_EQ(Key("Global Configuration File", programFile), chosen);
}

TEST_F(ConfigCommandsTest, RenderingTakesBackWhatTheDialogStoredEvenWhenCancelled)
{
    CSkerrowView& view = View();
    // Known values that differ from those stored in the dialog below, so each change can be seen.
    // GetMaxFrameRate returns a reference and is assigned through.
    view.SetVehicleSmoothing(1);
    view.SetAntialiasing(0);
    view.GetMaxFrameRate() = 30;
    OnModal<CRenderOptionsDlg>([](CRenderOptionsDlg& dialog) {
        // Shows that the view's settings were copied into the dialog before it appeared.
        EXPECT_EQ(dialog.m_nVehicleSmoothing, 1);
        EXPECT_EQ(dialog.m_nAntialiasing, 0);
        // What the controls store as they move.
        dialog.m_nVehicleSmoothing = 0;
        // The 5 stored here comes back as 1 in the view, which keeps antialiasing as on or off,
        // while the frame rate of 45 is taken over unchanged.
        dialog.m_nAntialiasing = 5;
        dialog.m_nMaxFrameRate = 45;
        dialog.reject();
    });
    view.OnConfigureRendering();
    EXPECT_EQ(view.GetVehicleSmoothing(), 0);
    EXPECT_EQ(view.GetAntialiasing(), 1);
    EXPECT_EQ(view.GetMaxFrameRate(), 45);
    EXPECT_EQ(G.vehicle_smoothing, 0);
}

TEST_F(ConfigCommandsTest, AircraftStateCancelledStillStoresTheFlagAndSavesTheConfiguration)
{
    CSkerrowView& view = View();
    // The flag belongs to the derived class, so the cast is needed, and the assertion stops the
    // test before a null pointer could be used.
    auto* environment = dynamic_cast<CBEnvironment*>(view.GetCodeBlocks()->GetEnvironment());
    ASSERT_NE(environment, nullptr);
    environment->AddInitialAltitude() = 1;
    const std::string saved = root + "other/Saved.sim.ini";
    port.paths = {saved};  // the mode has no file yet: Save asks for one
    OnModal<CAircraftStateDlg>([](CAircraftStateDlg& dialog) {
        EXPECT_EQ(dialog.m_bAddInitialAltitude, 1);
        dialog.m_bAddInitialAltitude = 0;
        dialog.reject();
    });
    view.OnAircraftState();
    // The 0 set in the dialog has reached the environment although the dialog was rejected; there
    // is no undo on cancel.
    EXPECT_EQ(environment->AddInitialAltitude(), 0);
    platform::ProfileClearCache();
    EXPECT_FALSE(platform::ProfileSectionNames(saved).empty());
}

TEST_F(ConfigCommandsTest, SimulationConfigurationRunsInTheModesFolderAndReturns)
{
    CSkerrowView& view = View();
    const std::string file = dir.Write("other/Flight.sim.ini", "[Simulation Configuration]\nSimulation Label=Test\n");
    CCodeBlocks& blocks = *view.GetCodeBlocks();
    // Directories and files are indexed by mode, so entry 2 must be filled for the mode set two
    // lines further down.
    blocks.GetModeDirectories()[2] = root + "other/";
    blocks.GetModeFiles()[2] = file;
    G.mode = 2;
    const std::string working = CurrentDir();
    OnModal<CSimulationConfigDlg>([&](CSimulationConfigDlg& dialog) {
        // The folder change is temporary, so it can only be observed while the dialog is open.
        EXPECT_EQ(CurrentDir() + "/", root + "other/");
        EXPECT_EQ(dialog.m_strConfigPath, file);
        dialog.reject();
    });
    view.OnConfigureSimulation();
    // Back in the view's working directory, which must also be the one the process was in before
    // the command.
    EXPECT_EQ(CurrentDir() + "/", view.m_strWorkingDir);
    EXPECT_EQ(CurrentDir(), working);
}

TEST_F(ConfigCommandsTest, FilesThatFailedToReadAreNeverWrittenOver)
{
    // Text without a section is not a settings file the program wrote: it is left alone.
    const std::string junk = "not a settings file\n";
    // Both files are overwritten before View() is first called, because the view decides whether
    // they are readable as it is built.
    dir.Write("start/Tovrek.ini", junk);
    dir.Write("userfiles/Tovrek_Global.ini", junk);
    CSkerrowView& view = View();
    EXPECT_FALSE(view.ProgramFileReadable());
    // With no readable key the path is a default built from the start directory. It resolves to
    // the same file as globalFile, so the junk there is what the view tries to read.
    ASSERT_EQ(view.m_strGlobalFile, root + "start/./../userfiles/Tovrek_Global.ini");
    EXPECT_FALSE(view.GlobalFileReadable());

    // Accepting the dialog is the strongest case: even confirmed settings must not replace the
    // unreadable program file.
    OnModal<CPropertiesDlg>([](CPropertiesDlg& dialog) { dialog.accept(); });
    view.OnProperties();
    view.OnGlobalSave();
    port.paths.clear();
    view.OnConfigOpen(2);
    int networkDialogs = 0;
    // The hook counts its calls, and the count must stay 0: with an unreadable global file the
    // networking command does not get as far as its dialog.
    CBNetwork::s_showDialog = [&networkDialogs](CNetworkConfigDlg&, void*) { return ++networkDialogs; };
    view.OnConfigureNetworking();
    EXPECT_EQ(networkDialogs, 0);
    view.SaveSettingsFiles();
    // The whole contents are compared, so even an added section would fail after all the commands
    // above.
    EXPECT_EQ(ScratchDir::Read(programFile), junk);
    EXPECT_EQ(ScratchDir::Read(globalFile), junk);

    // Saved under another name, the settings go there.
    port.paths = {root + "other/Saved.ini"};
    view.OnGlobalSaveAs();
    platform::ProfileClearCache();
    EXPECT_FALSE(platform::ProfileSectionNames(root + "other/Saved.ini").empty());
}

TEST_F(ConfigCommandsTest, RegisteredCommandsReachTheView)
{
    CMainFrame frame;
    // Registration is a separate step that ties the frame's actions to the frame's own view, so it
    // has to come before any action is looked up.
    RegisterConfigCommands(frame, *frame.View());
    QAction* open = frame.CommandAction(ID_GLOBAL_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text().toStdString(), "&Open...");
    EXPECT_EQ(open->statusTip().toStdString(), "Opens a Global Init file");
    EXPECT_EQ(open->toolTip().toStdString(), "Open Global Init");

    // value is a function, not a stored number, so the flag is read from the global state each
    // time it is asked for.
    struct Flag {
        int id;
        std::function<int()> value;
    };
    const Flag flags[] = {
        {ID_FEET_TO_LONGITUDE, [] { return static_cast<int>(G.feet_to_longitude); }},
        {ID_LOAD_PLAYBACK_AT_STARTUP, [] { return static_cast<int>(G.load_playback_at_startup); }},
        {ID_SAVE_SETTINGS_ON_EXIT, [] { return static_cast<int>(G.save_settings_on_exit); }},
    };
    for (const Flag& flag : flags) {
        ASSERT_NE(frame.CommandAction(flag.id), nullptr) << flag.id;
        EXPECT_TRUE(frame.CommandAction(flag.id)->isCheckable()) << flag.id;
        // The starting value is read instead of assumed, so the test holds whether a flag begins
        // on or off. From 0 the first run gives 1 and the second gives 0 again.
        const int before = flag.value();
        frame.RunCommand(flag.id);
        EXPECT_EQ(flag.value(), before ? 0 : 1) << flag.id;
        frame.RunCommand(flag.id);
        EXPECT_EQ(flag.value(), before) << flag.id;
    }
}
