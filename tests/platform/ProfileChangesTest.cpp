// Saving what a writer rendered changes only what differs from the form the file was read with.
#include <gtest/gtest.h>

#include <string>

#include "platform/ProfileChanges.h"
#include "platform/ProfileFile.h"
#include "platform/StagedFile.h"
#include "support/ScratchDir.h"

using testsupport::ScratchDir;

namespace {

// The user's file: its own section names, a comment, CRLF line ends, more digits than the program
// writes, and a key the program does not know.
const char kUserFile[] =
    "; flown on Tuesday\r\n"
    "[Environment Block]\r\n"
    "Block Label=Environment\r\n"
    "Init Long=-122.38958000\r\n"
    "Note=kept\r\n"
    "\r\n"
    "[Gauges Block]\r\n"
    "Block Label=Gauges\r\n"
    "Input:Fuel=Environment:Fuel\r\n";

// What the program renders for it, under its own section names.
std::string Rendering(const std::string& longitude, const std::string& fuel, bool charts)
{
    // The headers differ from the user's on purpose, so a section can be matched by its Block
    // Label but not by its name. Lines end in LF here, while the user's file has CRLF.
    std::string text = "[Block 1 ]\nBlock Label=Environment\nInit Long=" + longitude +
                       "\n[Block 2 ]\nBlock Label=Gauges\n";
    // A removed connection leaves its line out altogether; "Input:Fuel=" would be a key with an
    // empty value instead.
    if (!fuel.empty()) text += "Input:Fuel=" + fuel + "\n";
    if (charts) text += "[Block 3 ]\nBlock Label=Display Charts\nNumber of Charts=2\n";
    return text;
}

// The form the program learns when it reads the user's file: what it renders for the file as read.
platform::ProfileForm FormOfTheFileRead(ScratchDir& dir, const std::string& file)
{
    platform::ProfileForm form;
    platform::StagedFile read(file);
    // Write takes a name relative to the scratch folder, so the folder's path and the slash after
    // it are cut from the stage path. The text "-122.39" is the program's shorter form of the
    // file's -122.38958000.
    dir.Write(read.StagePath().substr(dir.Path().size() + 1), Rendering("-122.39", "Environment:Fuel", false));
    // The form is filed under the user's file but learned from the staged rendering. The stage is
    // then dropped without a save, which leaves the user's file as it was.
    platform::RememberProfileForm(file, read.StagePath(), form, platform::ConfigurationSectionIdentity);
    return form;
}

// The middle three fields go to Rendering. The form was learned with "-122.39", "Environment:Fuel"
// and no charts, so a row with those values has changed nothing.
struct Case {
    const char* name;
    std::string longitude, fuel;
    bool charts;
    std::string expected;  // the user's file after the save
};

}  // namespace

TEST(ProfileChanges, OnlyWhatTheUserChangedReachesTheFile)
{
    const std::string unchanged = kUserFile;
    // The comparison is between rendering and form, not rendering and file. In the first row
    // -122.39 equals the form's value, so the file keeps -122.38958000; in the second -122.5
    // differs, so that one line is rewritten. A key the form has and the rendering lacks is
    // removed, while Note, which is in neither, stays. The added block takes the file's CRLF.
    const Case cases[] = {
        {"nothing changed", "-122.39", "Environment:Fuel", false, unchanged},
        {"one value changed", "-122.5", "Environment:Fuel", false,
         "; flown on Tuesday\r\n[Environment Block]\r\nBlock Label=Environment\r\nInit Long=-122.5\r\nNote=kept\r\n\r\n"
         "[Gauges Block]\r\nBlock Label=Gauges\r\nInput:Fuel=Environment:Fuel\r\n"},
        {"a connection removed", "-122.39", "", false,
         "; flown on Tuesday\r\n[Environment Block]\r\nBlock Label=Environment\r\nInit Long=-122.38958000\r\n"
         "Note=kept\r\n\r\n[Gauges Block]\r\nBlock Label=Gauges\r\n"},
        {"a block added", "-122.39", "Environment:Fuel", true,
         unchanged + "[Block 3]\r\nBlock Label=Display Charts\r\nNumber of Charts=2\r\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string file = dir.Write("Flight.sim.ini", kUserFile);
        // The form has to be learned before the save, since it is what the new rendering is
        // compared with.
        platform::ProfileForm form = FormOfTheFileRead(dir, file);
        platform::StagedFile save(file);
        dir.Write(save.StagePath().substr(dir.Path().size() + 1), Rendering(c.longitude, c.fuel, c.charts));
        std::map<std::string, std::string> names;
        std::string error;
        ASSERT_TRUE(platform::SaveProfileChanges(save, form, platform::ConfigurationSectionIdentity, &error, &names))
            << c.name << ": " << error;
        EXPECT_EQ(ScratchDir::Read(file), c.expected) << c.name;
        // The map leads from the program's section name, without the blank before its bracket, to
        // the name in the user's file.
        EXPECT_EQ(names["Block 1"], "Environment Block") << c.name;
        platform::ProfileClearCache();
    }
}

TEST(ProfileChanges, ABlockNoLongerWrittenLosesItsSectionAndSaveAsStartsFromTheFileRead)
{
    ScratchDir dir;
    const std::string file = dir.Write("Flight.sim.ini", kUserFile);
    platform::ProfileForm form = FormOfTheFileRead(dir, file);
    // Save As another name, with the gauges no longer used.
    const std::string other = dir.File("Other.sim.ini");
    platform::StagedFile save(other);
    // The form knows the gauges and this rendering does not, so their header goes along with their
    // keys. The blank line ahead of that header belongs to the section above and stays.
    dir.Write(save.StagePath().substr(dir.Path().size() + 1), "[Block 1 ]\nBlock Label=Environment\nInit Long=-122.39\n");
    ASSERT_TRUE(platform::SaveProfileChanges(save, form, platform::ConfigurationSectionIdentity));
    // The new file had no content of its own: the comment, the Note line and the extra digits come
    // from the file the form was read from.
    EXPECT_EQ(ScratchDir::Read(other),
              "; flown on Tuesday\r\n[Environment Block]\r\nBlock Label=Environment\r\nInit Long=-122.38958000\r\n"
              "Note=kept\r\n\r\n");
    EXPECT_EQ(ScratchDir::Read(file), kUserFile);
    // The form now follows the new file, so a later save starts from there.
    EXPECT_EQ(form.file, other);
}

TEST(ProfileChanges, WithoutAFormOrAFileWithSectionsTheRenderingIsTheFile)
{
    ScratchDir dir;
    // One file is empty and the other has text but no section header, so neither offers a section
    // to merge into.
    for (const char* before : {"", "#!/bin/sh\necho not settings\n"}) {
        const std::string file = dir.Write("Flight.sim.ini", before);
        // The form names the file but remembers no sections.
        platform::ProfileForm form{file, {}};
        platform::StagedFile save(file);
        const std::string rendering = Rendering("-122.39", "", false);
        dir.Write(save.StagePath().substr(dir.Path().size() + 1), rendering);
        ASSERT_TRUE(platform::SaveProfileChanges(save, form, platform::ConfigurationSectionIdentity));
        EXPECT_EQ(ScratchDir::Read(file), rendering);
        platform::ProfileClearCache();
    }
}

TEST(ProfileChanges, ASaveOfOneSectionWritesOnlyItsChangesAndLeavesTheRestForTheNextSave)
{
    ScratchDir dir;
    const std::string file = dir.Write("Flight.sim.ini", kUserFile);
    platform::ProfileForm form = FormOfTheFileRead(dir, file);
    // The gauges' input and the longitude both changed; only the gauges' section is saved.
    auto saveGauges = [&](std::string* name) {
        platform::StagedFile save(file);
        // The rendering is the whole one, with the changed longitude in it, so the save has to
        // pick out the gauges by itself.
        dir.Write(save.StagePath().substr(dir.Path().size() + 1), Rendering("-122.5", "Environment:Thrust", false));
        std::string error;
        EXPECT_TRUE(platform::SaveSectionChanges(save, form, platform::BlockSectionIdentity("Gauges"),
                                                 platform::ConfigurationSectionIdentity, &error, name))
            << error;
        platform::ProfileClearCache();
    };
    std::string name;
    saveGauges(&name);
    const std::string saved = "; flown on Tuesday\r\n[Environment Block]\r\nBlock Label=Environment\r\n"
                              "Init Long=-122.38958000\r\nNote=kept\r\n\r\n[Gauges Block]\r\nBlock Label=Gauges\r\n"
                              "Input:Fuel=Environment:Thrust\r\n";
    EXPECT_EQ(ScratchDir::Read(file), saved);
    EXPECT_EQ(name, "Gauges Block");
    // The first save brought the form's gauges up to "Environment:Thrust", so the same rendering
    // shows no difference now. The name is emptied too, rather than left at "Gauges Block" from
    // the call before.
    saveGauges(&name);
    EXPECT_EQ(ScratchDir::Read(file), saved);
    EXPECT_EQ(name, "") << "nothing new: nothing written";

    // The longitude is still the form's old one, so a full save writes it.
    platform::StagedFile save(file);
    dir.Write(save.StagePath().substr(dir.Path().size() + 1), Rendering("-122.5", "Environment:Thrust", false));
    ASSERT_TRUE(platform::SaveProfileChanges(save, form, platform::ConfigurationSectionIdentity));
    EXPECT_NE(ScratchDir::Read(file).find("Init Long=-122.5\r\n"), std::string::npos);
    // The gauges saved earlier have to come through the full save as well.
    EXPECT_NE(ScratchDir::Read(file).find("Input:Fuel=Environment:Thrust"), std::string::npos);
}
