// Until the configuration and settings commands have their handlers, their items stand in the
// menus with their texts and prompts, disabled.
#include <QAction>
#include <QString>

#include "shell/CommandRules.h"
#include "shell/ConfigCommands.h"
#include "shell/MainFrame.h"

namespace {

// One row per command. The pointers refer to string literals, so they stay valid for the program's
// life. ConfigCommand in ConfigCommands.cpp has these fields and a handler as well.
struct ConfigItem {
    int id;
    const char* text;
    const char* prompt;  // "status text\ntool tip", or null
    bool checkable;
};

// Ids, texts, prompts and check flags match kCommands in ConfigCommands.cpp row for row; a change
// to one table belongs in the other too.
const ConfigItem kItems[] = {
    {ID_GLOBAL_OPEN, "&Open...", "Opens a Global Init file\nOpen Global Init", false},
    {ID_GLOBAL_SAVE, "&Save", "Saves the current Global Init file\nSave Global Init", false},
    {ID_GLOBAL_SAVE_AS, "Save &As...", "Saves the current Global Init file with a new name\nSave As Global Init", false},
    {ID_SIM_OPEN, "&Open...", "Opens a Simulation Init file\nOpen Simulation Init", false},
    {ID_SIM_SAVE, "&Save", "Saves the current Simulation Init file\nSave Simulation Init", false},
    {ID_SIM_SAVE_AS, "Save &As...", nullptr, false},
    {ID_PLY_OPEN, "&Open...", "Opens a Playback Init file\nOpen Playback Init", false},
    {ID_PLY_SAVE, "&Save", "Saves the current Playback Init file\nSave Playback Init", false},
    {ID_PLY_SAVE_AS, "Save &As...", "Saves the current Playback Init file with a new name\nSave As Playback Init", false},
    {ID_SIMPLY_OPEN, "&Open...", nullptr, false},
    {ID_SIMPLY_SAVE, "&Save", nullptr, false},
    {ID_SIMPLY_SAVE_AS, "Save &As...", nullptr, false},
    {ID_PROPERTIES, "Properties ...", nullptr, false},
    {ID_CONFIGURE_SIMULATION, "&Simulation", nullptr, false},
    {ID_CONFIGURE_PLAYBACK, "&Playback", nullptr, false},
    {ID_CONFIGURE_CHARTS, "Charts", nullptr, false},
    {ID_CONFIGURE_JOYSTICK, "Joystick", nullptr, false},
    {ID_CONFIGURE_NETWORKING, "Networking", nullptr, false},
    {ID_CONFIGURE_RENDERING, "Rendering", nullptr, false},
    {ID_CONFIGURE_VIDEO, "Video Capture", nullptr, false},
    {ID_FEET_TO_LONGITUDE, "Feet to Longitude Correction", nullptr, true},
    {ID_AIRCRAFT_STATE, "Aircraft State", nullptr, false},
    {ID_LOAD_PLAYBACK_AT_STARTUP, "Causes the playback data file to be loaded when Tovrek is first started.",
     "Causes the playback data file to be loaded when Tovrek is first started.", true},
    {ID_SAVE_SETTINGS_ON_EXIT, "causes the intialization file to be saved when exiting Tovrek",
     "causes the intialization file to be saved when exiting Tovrek", true},
};

}  // namespace

// ConfigCommands.cpp defines the same function, so a program can link only one of the two. The
// view has no name here because no handler is bound to it.
void RegisterConfigCommands(CMainFrame& frame, CSkerrowView&)
{
    for (const ConfigItem& item : kItems) {
        QAction* action = frame.AddCommand(item.id, QString::fromUtf8(item.text), nullptr, item.checkable);
        // Without a prompt no tips are set, and Qt uses the action's text as its tool tip.
        if (!item.prompt) continue;
        const QString prompt = QString::fromUtf8(item.prompt);
        // "Opens a Global Init file\nOpen Global Init" has its newline at index 24: the first 24
        // characters become the status tip and the text from 25 the tool tip. With no newline the
        // index is -1 and both tips get the whole prompt, as in the last two rows.
        const qsizetype newline = prompt.indexOf(QLatin1Char('\n'));
        action->setStatusTip(newline < 0 ? prompt : prompt.left(newline));
        action->setToolTip(newline < 0 ? prompt : prompt.mid(newline + 1));
    }
}
