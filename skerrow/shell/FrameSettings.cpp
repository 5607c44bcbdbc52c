/*
 * Checks files that Qt and the X libraries open by name, before they do so, and moves aside what
 * is not a regular file. Each check goes through CheckNamedFile, which reports through Say; lines
 * found before the log is open wait in a list until LogFileChecks writes them. The start-up check
 * looks at all of these files and ignores the answers, while OpenFrameSettings repeats the check
 * of the window settings and opens them only when it passes.
 */
#include "shell/FrameSettings.h"

#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "engine/MessageReporter.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace {

// Guards the pending list, the set of lines said and the log flag below.
std::mutex g_mutex;
std::vector<std::string> g_pending;
std::set<std::string> g_said;  // a file refused is checked again at every use: said once a run
bool g_logOpen = false;

void Say(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The line is marked as said even while it is still waiting, so a repeat before the log
        // opens is dropped as well.
        if (!g_said.insert(line).second) return;
        if (!g_logOpen) {
            g_pending.push_back(line);
            return;
        }
    }
    // Reached with the mutex released, so writing to the log does not hold up another thread's
    // Say.
    LogLine(line);
}

const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// False when something other than a regular file stands at path and stays there.
bool CheckNamedFile(const std::string& path, const std::string& what, const std::string& consequence)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes and a link to a FIFO does
    // not. An empty path, or one that stat cannot look at, passes as nothing to check.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    const std::string head = what + " \"" + path + "\" is " + KindOf(st.st_mode) + ", not a regular file";
    std::string error;
    const std::string aside = platform::MoveAside(path, path + ".not-a-file", false, &error);
    if (!aside.empty()) {
        Say(head + ": it is not read, and is moved aside to \"" + aside + "\"");
        return true;
    }
    Say(head + ", and cannot be moved aside (" + error + "): it is not read; " + consequence);
    return false;
}

std::string ConfigHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

// Every file Qt reads the window settings from: the program's own, then the ones it falls back
// to (the organisation's, and both in each system configuration folder).
bool CheckFrameSettings()
{
    const std::string path = FrameSettingsPath();
    const char* const consequence = "the window takes its default placement and nothing of it is saved";
    bool usable = CheckNamedFile(path, "The window-settings file", consequence);
    // The call stands before the && so that it runs even when an earlier file was refused; the
    // other way round the remaining files would go unchecked.
    usable = CheckNamedFile(path + ".lock", "The window-settings lock file", consequence) && usable;
    std::vector<std::string> folders = {ConfigHome()};
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        if (folder.toStdString() != ConfigHome()) folders.push_back(folder.toStdString());
    for (size_t i = 0; i < folders.size(); ++i) {
        // Folder 0 is the configuration home, whose file of this name was already checked above.
        if (i > 0) usable = CheckNamedFile(platform::JoinPath(folders[i], "Tovrek/Tovrek.conf"),
                                           "The window-settings file", consequence) && usable;
        usable = CheckNamedFile(platform::JoinPath(folders[i], "Tovrek.conf"), "The window-settings file",
                                consequence) && usable;
    }
    return usable;
}

}  // namespace

std::string FrameSettingsPath()
{
    const std::string home = ConfigHome();
    return home.empty() ? std::string() : platform::JoinPath(home, "Tovrek/Tovrek.conf");
}

void CheckFilesOpenedByName()
{
    CheckFrameSettings();
    const std::string qt = platform::JoinPath(ConfigHome(), "QtProject.conf");
    const char* const dialogs = "a file dialog would wait for it";
    CheckNamedFile(qt, "Qt's file-dialog settings file", dialogs);
    CheckNamedFile(qt + ".lock", "Qt's file-dialog settings lock file", dialogs);
    const char* xauthority = std::getenv("XAUTHORITY");
    const char* home = std::getenv("HOME");
    // A set, non-empty XAUTHORITY wins over the file in HOME. With neither, the path is empty and
    // CheckNamedFile passes it.
    const std::string auth = xauthority && *xauthority ? xauthority
                             : home && *home          ? platform::JoinPath(home, ".Xauthority")
                                                      : std::string();
    CheckNamedFile(auth, "The X authority file", "the display may not be reached");
}

void LogFileChecks()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The flag is set and the list taken under one hold of the lock, so a line from another
        // thread either is in the list or goes straight to the log, and none is left behind.
        g_logOpen = true;
        lines.swap(g_pending);
    }
    for (const std::string& line : lines) LogLine(line);
}

std::unique_ptr<QSettings> OpenFrameSettings()
{
    if (!CheckFrameSettings()) return nullptr;
    return std::make_unique<QSettings>();
}
