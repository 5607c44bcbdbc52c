/*
 * Loads, defaults and saves seven folder and file paths, holding each as a string and as a
 * fixed-size copy in G. SetStartDirectory has to run first, because reading, defaults and saving
 * all build on the start directory and file name it stores. A read that finds settings ends by
 * recording how the program would render the file at that moment; a save renders again and passes
 * on the changes against that record. Both renderings go into a staged file, not straight into the
 * real one.
 */
#include "world/ProgramSettings.h"

#include <cstring>

#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "engine/SettingNumber.h"
#include "platform/StagedFile.h"
#include "world/GlobalState.h"

namespace {

const char kSection[] = "Tovrek Configuration File";
const char kKeyNotFound[] = "KEY NOT FOUND";
const char kProgramFileName[] = "Tovrek.ini";
const char kGlobalFileName[] = "Tovrek_Global.ini";
const char kUserFiles[] = "./../userfiles/";

// A path into one of G's 1,024-character fields: at most 1,023 characters and a terminator.
void CopyPath(char (&field)[1024], const std::string& value)
{
    // The array reference keeps sizeof at 1,024, where a pointer parameter would give the
    // pointer's size. A path of 2,000 characters is cut to 1,023.
    const size_t n = value.size() < sizeof field - 1 ? value.size() : sizeof field - 1;
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
}

}  // namespace

void CProgramSettings::SetStartDirectory(const std::string& startDir)
{
    m_strStartDir = startDir;
    m_strProgramFile = startDir + kProgramFileName;
    m_strGlobalFile = std::string(kUserFiles) + kGlobalFileName;
    m_strDefaultDir = startDir;
}

void CProgramSettings::ReadProgramSettings()
{
    const std::string path = platform::ResolveExistingPath(m_strProgramFile);
    std::string why;
    m_bWritable = !platform::IsForeignProfileFile(path, &why);
    if (!m_bWritable)
        LogLine("Tovrek: the program configuration file " + path + " is not used: " + why +
                "; the default paths are used and the file is not written over");
    // A file marked unwritable takes this branch too: SetDefaultProgramSettings ends in
    // WriteProgramSettings, which then returns 0 before touching it. The early return also passes
    // over the network reader.
    if (!m_bWritable || platform::ProfileSectionNames(path).empty()) {
        SetDefaultProgramSettings();
        return;
    }
    LogDuplicateSettings(path);
    struct Row {
        const char* key;
        std::string* value;
        char (*field)[1024];
    };
    const Row rows[] = {
        {"Global Configuration File", &m_strGlobalFile, &G.global_file},
        {"Default Directory", &m_strDefaultDir, &G.default_dir},
        {"Model Directory", &m_strModelDir, &G.model_dir},
        {"Craft Directory", &m_strCraftDir, &G.craft_dir},
        {"Ports Directory", &m_strPortsDir, &G.ports_dir},
        {"Terrain Directory", &m_strTerrainDir, &G.terrain_dir},
        {"Texture Directory", &GetTextureDirectory(), &G.texture_dir},
    };
    for (const Row& row : rows) {
        std::string value = platform::ProfileGetString(kSection, row.key, kKeyNotFound, path);
        // A missing key leaves both the member and its field in G as they were, except in the
        // texture row, which gets a default.
        if (value == kKeyNotFound) {
            if (row.value != &GetTextureDirectory()) continue;
            // Without the key the textures are looked for in the default place.
            value = platform::NormalisePath(m_strStartDir + "./../texture/");
        } else {
            if (row.value == &m_strGlobalFile) m_bTitlePending = 1;
            // Folders and files named in the file hold from wherever the program later works.
            value = m_pathTexts.Resolve(row.key, m_strProgramFile, value);
        }
        *row.value = value;
        CopyPath(*row.field, value);
    }
    // The network values have to be loaded before the rendering below, which writes them out
    // through the other hook. Otherwise the remembered form would hold the values from before the
    // read.
    if (readNetworkSettings) readNetworkSettings(m_strProgramFile);
    // The file as the program sees it now: its next save writes what changes.
    platform::StagedFile stage(m_strProgramFile);
    if (Render(stage.StagePath(), nullptr)) platform::RememberProfileForm(m_strProgramFile, stage.StagePath(), m_form);
}

bool CProgramSettings::Render(const std::string& path, std::string* error)
{
    bool ok = true;
    {
        // The inner block destroys the writer before the network hook writes to the same path.
        platform::ProfileFileWriter writer(path);
        const std::pair<const char*, const std::string*> rows[] = {
            {"Global Configuration File", &m_strGlobalFile}, {"Default Directory", &m_strDefaultDir},
            {"Model Directory", &m_strModelDir},             {"Craft Directory", &m_strCraftDir},
            {"Ports Directory", &m_strPortsDir},             {"Terrain Directory", &m_strTerrainDir},
            {"Texture Directory", &GetTextureDirectory()},
        };
        // The write stands left of &&, so each row is attempted even after an earlier one has
        // failed.
        for (const auto& row : rows)
            ok = writer.WriteString(kSection, row.first, m_pathTexts.TextFor(row.first, m_strProgramFile, *row.second)) &&
                 ok;
        if (!ok && error) *error = "a path could not be stored";
        ok = ok && writer.Commit(error);
    }
    if (ok && writeNetworkSettings) writeNetworkSettings(path, m_strProgramFile);
    return ok;
}

int CProgramSettings::WriteProgramSettings()
{
    if (!m_bWritable) return 0;
    // Rendered beside the old file; only what differs from the form the file had when it was
    // last read or written goes into it, in one step.
    platform::StagedFile stage(m_strProgramFile);
    std::string error;
    bool ok = Render(stage.StagePath(), &error);
    // A failed rendering skips the save, so an incomplete stage does not reach the real file.
    ok = ok && platform::SaveProfileChanges(stage, m_form, {}, &error);
    if (!ok)
        Report(2, 3, 0, "The program configuration file could not be saved; the previous file is kept: ",
               m_strProgramFile + "\n" + stage.AsTarget(error));
    return ok ? 1 : 0;
}

void CProgramSettings::ResolveEditedPaths()
{
    // No field of G is written here, only the strings. Empty paths and those starting with a
    // separator are passed over: models/ is resolved, /data/models/ stays.
    const std::pair<const char*, std::string*> rows[] = {
        {"Global Configuration File", &m_strGlobalFile}, {"Default Directory", &m_strDefaultDir},
        {"Model Directory", &m_strModelDir},             {"Craft Directory", &m_strCraftDir},
        {"Ports Directory", &m_strPortsDir},             {"Terrain Directory", &m_strTerrainDir},
        {"Texture Directory", &GetTextureDirectory()},
    };
    // A typed relative path is kept as typed for the file and used from the file's folder.
    for (const auto& [key, value] : rows)
        if (!value->empty() && !platform::IsPathSeparator(value->front()))
            *value = m_pathTexts.Resolve(key, m_strProgramFile, *value);
}

// Joins plain text, so the start directory needs its closing separator: /opt/sim/ gives
// /opt/sim/./../model/ for the models. The save comes last because it renders the strings set
// here.
void CProgramSettings::SetDefaultProgramSettings()
{
    m_strGlobalFile = m_strStartDir + kUserFiles + kGlobalFileName;
    m_strDefaultDir = m_strStartDir + kUserFiles;
    m_strModelDir = m_strStartDir + "./../model/";
    m_strCraftDir = m_strStartDir + "./../craft/";
    m_strPortsDir = m_strStartDir + "./../ports/";
    m_strTerrainDir = m_strStartDir + "./../terrain/";
    // This may be a string owned by another object, so it is changed in place through the
    // reference.
    std::string& texture = GetTextureDirectory();
    texture.clear();
    texture += m_strStartDir + "./../texture/";

    CopyPath(G.global_file, m_strGlobalFile);
    CopyPath(G.default_dir, m_strDefaultDir);
    CopyPath(G.model_dir, m_strModelDir);
    CopyPath(G.craft_dir, m_strCraftDir);
    CopyPath(G.ports_dir, m_strPortsDir);
    CopyPath(G.terrain_dir, m_strTerrainDir);
    CopyPath(G.texture_dir, texture);
    WriteProgramSettings();
}
