#include "shell/ShellAssembly.h"

#include "shell/dialogs/ChartsConfigDialog.h"
#include "shell/dialogs/NetworkConfigWidget.h"
#include "shell/dialogs/PlaybackConfigDlg.h"
#include "shell/dialogs/VideoOptionsDlg.h"
#include "world/NetworkBlock.h"

void InstallShellServices()
{
    // The playback block's configuration dialog.
    InstallPlaybackConfigDialog();
    // The Save Video block's options dialog.
    InstallVideoOptionsDialog();
    // The Network Block's "Networking Configuration" window.
    CBNetwork::s_showDialog = RunNetworkConfigDialog;
    // The "Display Charts" block's configuration dialog.
    InstallChartsConfigDialog();
}
