#pragma once
// The files that Qt and the libraries under it open by name for the program: the window-settings
// file (placement, bar layout, "General" values, recent files), Qt's own file-dialog settings, the
// lock files beside both and the X authority file. Each is checked before anything opens it, as
// the program's own files are: nothing or a regular file is used; anything else (a FIFO, a
// device, a folder) is moved aside under a free name or, when it cannot be, refused, with one log
// line, so that no open waits for ever on a pipe and start-up goes on.
#include <QString>

#include <memory>
#include <string>

class QSettings;

// Checks them all; safe before the QApplication exists (the X authority file is read when it is
// made). What the checks find waits for the log (LogFileChecks).
void CheckFilesOpenedByName();

// Writes what the checks found so far to the log, and from now on at once. The application object
// calls it once its log is open.
void LogFileChecks();

// The window-settings file ("<config home>/Tovrek/Tovrek.conf", where Qt has always kept it).
std::string FrameSettingsPath();

// The application's settings, their files checked anew (the program's own and those Qt falls back
// to); null when one was refused: the window then keeps its defaults and nothing is saved.
std::unique_ptr<QSettings> OpenFrameSettings();
