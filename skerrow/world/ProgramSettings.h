#pragma once
// The program configuration file "Tovrek.ini" in the start directory: where the global settings
// file and the data folders are. The view owns one of these and copies what changes into G; the
// Network Block keeps its own section in the same file, reached through the two network hooks.
#include <functional>
#include <string>

#include "engine/MessageReporter.h"
#include "platform/Paths.h"
#include "platform/ProfileChanges.h"

class CProgramSettings : public CMessageReporter {
public:
    // Sets the start-up paths from the start directory (the current directory followed by a
    // separator): this file, the relative global settings file and the default directory.
    void SetStartDirectory(const std::string& startDir);

    // Reads the file; a file without sections (or none at all) gets the defaults and is written.
    void ReadProgramSettings();
    // Replaces the file with the seven paths and the Network Block's section. 0 when it could not
    // be written (reported; the old file stays whole) or must not be (see IsWritable).
    int WriteProgramSettings();
    void SetDefaultProgramSettings();
    // After the paths were edited: relative ones become absolute, taken from this file's folder
    // (the file keeps them as typed).
    void ResolveEditedPaths();

    // The vehicle geometry manager's texture directory once the view connects it; until then a
    // string of this object.
    std::string& GetTextureDirectory() { return textureDirectory ? textureDirectory() : m_strTextureDir; }

    std::function<std::string&()> textureDirectory;
    // The Network Block's reader and writer of its section (CCodeBlocks::ReadNetworkSettings and
    // WriteNetworkSettings); unset: the section is left alone. The writer renders into path, a
    // stage file standing for this file.
    std::function<void(const std::string& file)> readNetworkSettings;
    std::function<void(const std::string& path, const std::string& file)> writeNetworkSettings;

    std::string m_strStartDir;
    std::string m_strProgramFile;
    std::string m_strGlobalFile;
    std::string m_strDefaultDir;
    std::string m_strModelDir;
    std::string m_strCraftDir;
    std::string m_strPortsDir;
    std::string m_strTerrainDir;
    // Set when the file named the global settings file: the window title is to show it.
    int m_bTitlePending = 0;

    // False once the file was found but could not be read, or held text without any section: the
    // program then runs on the defaults and never writes over what the user has there.
    bool IsWritable() const { return m_bWritable; }

private:
    // Renders every path and the network settings into path (a stage file).
    bool Render(const std::string& path, std::string* error);
    bool m_bWritable = true;
    // What the program would write into the file when it was last read or written: a save
    // writes only what differs.
    platform::ProfileForm m_form;
    platform::PathTexts m_pathTexts;
    std::string m_strTextureDir;
};
