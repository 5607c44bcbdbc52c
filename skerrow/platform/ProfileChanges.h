#pragma once
// Saving a settings file by changing only what changed. A writer renders everything it knows into
// a stage file (its "form" of the file); the form it had when the file was last read or written
// is kept, and the next save writes into the user's file only the keys whose rendering differs
// between the two. Sections keep their names and order, other keys keep their lines, keys the
// program only assumes are not added, and numbers the program would round stay as written.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class StagedFile;

struct ProfileForm {
    struct Section {
        std::string name;
        std::string identity;  // what a section of the user's file must match to be this one
        std::vector<std::pair<std::string, std::string>> keys;
    };
    std::string file;  // the file the form was taken for; empty when there is none
    std::vector<Section> sections;
};

// The identity of a section: by default its name, case folded. A repeated identity is told apart
// by its place among its namesakes.
using SectionIdentity = std::function<std::string(const std::string& section, const std::string& path)>;

// Configuration-file sections: a block section is known by its "Block Label" (its name is only a
// running number), a played entity's by its name, any other by its name.
std::string ConfigurationSectionIdentity(const std::string& section, const std::string& path);
// The identity of the block section with that "Block Label".
std::string BlockSectionIdentity(const std::string& label);

// Every section and key of a rendered file, in file order.
ProfileForm ReadProfileForm(const std::string& renderedPath, const SectionIdentity& identity = {});

// Remembers the form `rendered` holds as the one `file` has now (just read or written).
void RememberProfileForm(const std::string& file, const std::string& renderedPath, ProfileForm& last,
                         const SectionIdentity& identity = {});

// Saves into `rendered`'s target what the writer rendered into its stage. When `last` is a form
// taken for an existing file (the target, or the file a Save As started from), the new file is
// that file's text with only the keys changed that differ between `last` and the rendering: a
// section new in the rendering is added at the end under a name the file does not use yet, and a
// section gone from it is deleted. Otherwise the rendering becomes the file. The file is replaced
// in one step; false (with *error) leaves it as it was. On success `last` is the new form, and
// *names (when given) maps each rendered section's name, trimmed as a file lists it, to the name
// it has in the saved file.
bool SaveProfileChanges(StagedFile& rendered, ProfileForm& last, const SectionIdentity& identity = {},
                        std::string* error = nullptr, std::map<std::string, std::string>* names = nullptr);

// As SaveProfileChanges, for the one section known as `section`: the file changes only in that
// section's keys that differ between `last` and the rendering, and `last` takes the rendering of
// that section alone, so that whatever else differs is still written by the next full save.
// Nothing is written when that section did not change. *name (when given) is the section's name in
// the saved file, or empty when nothing was written.
bool SaveSectionChanges(StagedFile& rendered, ProfileForm& last, const std::string& section,
                        const SectionIdentity& identity = {}, std::string* error = nullptr,
                        std::string* name = nullptr);

}  // namespace platform
