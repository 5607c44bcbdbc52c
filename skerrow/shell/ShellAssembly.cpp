#include "shell/ShellAssembly.h"

#include "shell/dialogs/PlaybackConfigDlg.h"
#include "shell/dialogs/VideoOptionsDlg.h"

void InstallShellServices()
{
    // The playback block's configuration dialog.
    InstallPlaybackConfigDialog();
    // The Save Video block's options dialog.
    InstallVideoOptionsDialog();
}
