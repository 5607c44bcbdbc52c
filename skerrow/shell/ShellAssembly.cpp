#include "shell/ShellAssembly.h"

#include "shell/dialogs/ChartsConfigDialog.h"
#include "shell/dialogs/PlaybackConfigDlg.h"

void InstallShellServices()
{
    // The playback block's configuration dialog.
    InstallPlaybackConfigDialog();
    // The "Display Charts" block's configuration dialog.
    InstallChartsConfigDialog();
}
