// Stand-ins for the manager's configuration and chart-signal operations until the settings code
// provides them: no configuration file is read, so every start goes ahead with the blocks as
// they are.
#include "engine/CodeBlocks.h"

int CCodeBlocks::LoadConfiguration(int mode, int reset)
{
    (void)reset;
    if (IsRunning()) return 0;
    SetMode(mode);
    return 0;
}

void CCodeBlocks::CollectChartSignals(int mode) { (void)mode; }
