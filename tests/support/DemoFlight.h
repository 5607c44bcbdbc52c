#pragma once
// The opening of a program test that flies the demo: the started program settles, START is
// pressed, and the pointer rests at the centre of the view, where the stick is neutral.
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowView.h"
#include "support/DemoProgram.h"

namespace testsupport {

// Whether the run began.
inline bool StartTheDemoFlight(CMainFrame& frame, CSkerrowView* view)
{
    Pump(300);
    frame.RunCommand(ID_START);
    if (!view->IsRunning()) return false;
    HoldThePointer(view);
    return true;
}

}  // namespace testsupport
