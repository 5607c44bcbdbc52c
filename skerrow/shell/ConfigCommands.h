#pragma once
// The configuration and settings commands of the "&File", "Configure" and "Initialize" menus.

class CMainFrame;
class CSkerrowView;

// Registers the commands' actions and handlers with the frame, which places them into its menus
// by id.
void RegisterConfigCommands(CMainFrame& frame, CSkerrowView& view);
