#include "shell/ShellAssembly.h"

#include "shell/dialogs/PlaybackConfigDlg.h"

void InstallShellServices()
{
    // The playback block's configuration dialog.
    InstallPlaybackConfigDialog();
}
