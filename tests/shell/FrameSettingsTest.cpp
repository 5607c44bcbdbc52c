// The window-settings file and the other files Qt opens by name for the program: what is no
// regular file is moved aside, or refused, with one log line, before anything opens it.
#include "shell/FrameSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/MessageReporter.h"
#include "shell/PersistentFrame.h"
#include "support/OffscreenQtApp.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// The config home of a test: XDG_CONFIG_HOME pointed at a scratch folder while it lives.
struct ConfigHome {
    ConfigHome()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) before = old;
        hadOne = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        fs::create_directories(dir.File("Tovrek"));
        // The names the program gives itself, which name its settings file.
        QCoreApplication::setOrganizationName(QStringLiteral("Tovrek"));
        QCoreApplication::setApplicationName(QStringLiteral("Tovrek"));
        // Qt takes its folder from the environment once a process; another test of this process
        // may have used it first.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(dir.Path()));
    }
    // Empties the config home between cases.
    void Clear() const
    {
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
        fs::create_directories(dir.File("Tovrek"));
    }
    ~ConfigHome()
    {
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
        if (hadOne) ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }
    testsupport::ScratchDir dir;
    std::string before;
    bool hadOne = false;
    QString organisation = QCoreApplication::organizationName(), application = QCoreApplication::applicationName();
};

int Count(const std::string& all, const std::string& text)
{
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

TEST(FrameSettings, WhatIsNoRegularFileIsMovedAsideOrRefusedWithOneLine)
{
    testsupport::OffscreenQtApp();
    LogFileChecks();
    struct Row {
        const char* what;
        std::string name;      // below the config home
        const char* kind;      // "fifo", "folder" or "file"
        bool asideTaken;       // every name it could go aside under is taken
        const char* said;      // the end of the log line; null when nothing is said
    } rows[] = {
        {"the window settings a FIFO", "Tovrek/Tovrek.conf", "fifo", false,
         " is a FIFO, not a regular file: it is not read, and is moved aside to \""},
        {"the window settings a folder", "Tovrek/Tovrek.conf", "folder", false,
         " is a folder, not a regular file: it is not read, and is moved aside to \""},
        {"their lock file a FIFO", "Tovrek/Tovrek.conf.lock", "fifo", false,
         " is a FIFO, not a regular file: it is not read, and is moved aside to \""},
        {"Qt's file-dialog settings a FIFO", "QtProject.conf", "fifo", false,
         " is a FIFO, not a regular file: it is not read, and is moved aside to \""},
        {"the organisation's settings Qt falls back to a FIFO", "Tovrek.conf", "fifo", false,
         " is a FIFO, not a regular file: it is not read, and is moved aside to \""},
        {"the window settings a FIFO that cannot go aside", "Tovrek/Tovrek.conf", "fifo", true,
         " is a FIFO, not a regular file, and cannot be moved aside (Cannot move aside \""},
        {"the window settings a regular file", "Tovrek/Tovrek.conf", "file", false, nullptr},
    };
    ConfigHome home;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        home.Clear();
        const std::string path = home.dir.File(row.name);
        const std::string kind = row.kind;
        if (kind == "fifo") ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (kind == "folder") ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else home.dir.Write(row.name, "[%General]\nToolTips=0\n");
        if (row.asideTaken) {
            home.dir.Write(row.name + ".not-a-file", "");
            for (int n = 2; n <= 99; ++n) home.dir.Write(row.name + "-" + std::to_string(n) + ".not-a-file", "");
        }
        CMessageWindowHistory::Instance().Clear();
        // Checked at start-up and again at every use: said once.
        CheckFilesOpenedByName();
        std::unique_ptr<QSettings> settings = OpenFrameSettings();
        const int toolTips = CPersistentFrame::GeneralInt("ToolTips", 7);
        const std::string history = CMessageWindowHistory::Instance().Text();
        if (!row.said) {
            EXPECT_EQ(history, "");
            EXPECT_EQ(toolTips, 0);
            continue;
        }
        EXPECT_EQ(Count(history, "\nMESSAGE>> "), 1) << history;
        EXPECT_EQ(Count(history, "\"" + path + "\"" + row.said), 1) << history;
        if (row.asideTaken) {
            EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo);
            EXPECT_EQ(settings, nullptr);
            EXPECT_EQ(toolTips, 7);
            CPersistentFrame::SetGeneralInt("ToolTips", 1);  // goes nowhere, waits for nothing
            continue;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "still there";
        EXPECT_TRUE(fs::exists(fs::symlink_status(path + ".not-a-file"))) << "not kept aside";
        // The settings work on a file of their own again.
        ASSERT_NE(settings, nullptr);
        CPersistentFrame::SetGeneralInt("ToolTips", 1);
        EXPECT_EQ(CPersistentFrame::GeneralInt("ToolTips", 7), 1);
        EXPECT_TRUE(fs::is_regular_file(home.dir.File("Tovrek/Tovrek.conf")));
    }
}

}  // namespace
