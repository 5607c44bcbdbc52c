/*
 * Diffs two parsed renderings of a settings file, the remembered form and the one now staged, and
 * replays the differences as key writes and deletions on a copy of the user's file. Sections are
 * paired by identity rather than name, since the rendering may number a block differently from the
 * file. RememberProfileForm has to run before the first save: with no file in the remembered form,
 * the rendering replaces the target whole. The remembered form moves forward only after a
 * successful commit, so a failed save leaves the same differences for the next attempt.
 */
#include "platform/ProfileChanges.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/StagedFile.h"

namespace platform {

namespace {

// Stands for an absent key, so that one present with an empty value still counts as different. The
// control characters keep it apart from ordinary text.
const char kMissing[] = "\x01 no such key \x01";

// Lower-cases and trims, so "Block 7 " and "block 7" compare equal. The casts matter because the
// ctype calls are undefined for negative char values.
std::string Folded(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string IdentityOf(const SectionIdentity& identity, const std::string& section, const std::string& path)
{
    return identity ? identity(section, path) : Folded(section);
}

// Identities of the sections of path, in file order, repeated ones numbered by their place.
std::vector<std::pair<std::string, std::string>> Identities(const std::vector<std::string>& sections,
                                                            const std::string& path, const SectionIdentity& identity)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::map<std::string, int> seen;
    for (const std::string& section : sections) {
        std::string id = IdentityOf(identity, section, path);
        // The first holder of an identity keeps it bare and the next gets "\x01" and 1, then 2, so
        // repeated sections pair up by order of appearance in both files.
        const int n = seen[id]++;
        if (n > 0) id += "\x01" + std::to_string(n);
        out.emplace_back(section, id);
    }
    return out;
}

// True for a regular file, also through a symbolic link; a folder or an empty path gives false.
bool FileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A section name for a new section that the file does not use yet: the rendered name when it is
// free, else its words before the running number with the first free number ("Block 7 ").
std::string FreeSectionName(const std::string& rendered, const std::set<std::string>& used)
{
    // With "Block 3 " taken, the stem becomes "Block" and the numbers are tried from 1, so "Block
    // 1 " is returned if free. The comparison is folded because the profile calls match section
    // names without regard to case or outer blanks.
    if (!used.count(Folded(rendered))) return rendered;
    std::string stem = rendered;
    while (!stem.empty() && (stem.back() == ' ' || std::isdigit(static_cast<unsigned char>(stem.back()))))
        stem.pop_back();
    for (int n = 1;; ++n) {
        const std::string name = stem + " " + std::to_string(n) + " ";
        if (!used.count(Folded(name))) return name;
    }
}

// A template so that const and mutable forms both work. The pointer goes into form.sections and is
// invalid once that vector grows or is replaced.
template <class Form>
auto* FindSection(Form& form, const std::string& identity)
{
    for (auto& s : form.sections)
        if (s.identity == identity) return &s;
    // The cast gives this return the same pointer type as the one above, which the deduced return
    // type requires.
    return static_cast<decltype(&form.sections.front())>(nullptr);
}

// A null section reads as one without keys, so each key of a new section compares as changed.
std::string ValueOf(const ProfileForm::Section* section, const std::string& key)
{
    if (section)
        for (const auto& [k, v] : section->keys)
            if (Folded(k) == Folded(key)) return v;
    return kMissing;
}

}  // namespace

std::string ConfigurationSectionIdentity(const std::string& section, const std::string& path)
{
    // Tested before "Block", so a name containing both words is an entity. The prefixes keep the
    // kinds from colliding: a block labelled "x" is "block:x", a plain section x is "section:x".
    // Labels are not folded, so two differing in case are different blocks.
    if (section.find("PlayEntity") != std::string::npos) return "entity:" + Folded(section);
    if (section.find("Block") != std::string::npos) {
        const std::string label = ProfileGetString(section, "Block Label", kMissing, path);
        if (label != kMissing) return BlockSectionIdentity(label);
    }
    return "section:" + Folded(section);
}

std::string BlockSectionIdentity(const std::string& label) { return "block:" + label; }

ProfileForm ReadProfileForm(const std::string& renderedPath, const SectionIdentity& identity)
{
    ProfileForm form;
    for (const auto& [name, id] : Identities(ProfileSectionNames(renderedPath), renderedPath, identity)) {
        ProfileForm::Section section;
        section.name = name;
        section.identity = id;
        for (const std::string& key : ProfileKeyNames(name, renderedPath))
            section.keys.emplace_back(key, ProfileGetString(name, key, "", renderedPath));
        form.sections.push_back(std::move(section));
    }
    return form;
}

void RememberProfileForm(const std::string& file, const std::string& renderedPath, ProfileForm& last,
                         const SectionIdentity& identity)
{
    last = ReadProfileForm(renderedPath, identity);
    // Set after the assignment, which replaces the whole form and leaves file empty.
    last.file = file;
}

bool SaveProfileChanges(StagedFile& rendered, ProfileForm& last, const SectionIdentity& identity,
                        std::string* error, std::map<std::string, std::string>* names)
{
    if (names) names->clear();
    const std::string& target = rendered.TargetPath();
    ProfileForm after = ReadProfileForm(rendered.StagePath(), identity);
    after.file = target;
    // Nothing to start from (no file, or one without a section: empty, or no profile file at
    // all that the user chose to replace): the rendering is the file.
    const std::string base = last.file.empty() ? std::string() : ResolveExistingPath(last.file);
    if (base.empty() || !FileExists(base) || ProfileSectionNames(base).empty()) {
        if (!rendered.Commit(error)) return false;
        if (names)
            for (const ProfileForm::Section& s : after.sections) (*names)[s.name] = s.name;
        last = std::move(after);
        return true;
    }

    std::string text;
    if (!ReadWholeFile(base, text, error)) return false;
    // Edits go to a second stage for the same target, so a failure part way leaves the user's file
    // untouched.
    StagedFile edited(target);
    if (!WriteFileAtomically(edited.StagePath(), text, error)) {
        if (error) *error = edited.AsTarget(*error);
        return false;
    }
    const std::string& path = edited.StagePath();

    // Identities come from the file's own text: a block rendered as "Block 2 " is found under
    // "Block 5" when both carry the same label.
    const auto present = Identities(ProfileSectionNames(path), path, identity);
    std::map<std::string, std::string> sectionOf;  // identity -> the file's section name
    std::set<std::string> used;
    for (const auto& [name, id] : present) {
        sectionOf[id] = name;
        used.insert(Folded(name));
    }

    bool ok = true;
    for (const ProfileForm::Section& now : after.sections) {
        const ProfileForm::Section* before = FindSection(last, now.identity);
        std::string name;
        if (auto it = sectionOf.find(now.identity); it != sectionOf.end()) {
            name = it->second;
        } else {
            // The file has no such section: it gets one only for keys that changed (a section
            // new to the program is all new).
            bool anyChanged = false;
            // A section the user's file lacks, but whose rendering is the same as last time, is
            // not added.
            for (const auto& [key, value] : now.keys) anyChanged = anyChanged || ValueOf(before, key) != value;
            if (!anyChanged) {
                if (names) (*names)[now.name] = now.name;
                continue;
            }
            name = FreeSectionName(now.name, used);
            used.insert(Folded(name));
            sectionOf[now.identity] = name;
        }
        if (names) (*names)[now.name] = name;
        // The comparison is with the previous rendering, not the file: if the file says 1.50 and
        // both renderings say 1.5, nothing is written. The write stands left of && so that it
        // still runs after an earlier failure.
        for (const auto& [key, value] : now.keys)
            if (ValueOf(before, key) != value) ok = ProfileWriteString(name, key, value, path) && ok;
        // Keys the rendering has dropped are deleted. The null value means delete, which takes the
        // C string overload.
        if (before)
            for (const auto& [key, value] : before->keys)
                if (ValueOf(&now, key) == kMissing) ok = ProfileWriteString(name.c_str(), key.c_str(), nullptr, path) && ok;
    }
    // Sections known last time but no longer rendered are deleted by a null key, under the name
    // the file uses. Sections the program never rendered are not in last and so stay.
    for (const ProfileForm::Section& gone : last.sections) {
        if (FindSection(after, gone.identity)) continue;
        if (auto it = sectionOf.find(gone.identity); it != sectionOf.end())
            ok = ProfileWriteString(it->second.c_str(), nullptr, nullptr, path) && ok;
    }
    if (!ok) {
        if (error) *error = "a value could not be stored";
        return false;
    }
    if (!edited.Commit(error)) return false;
    last = std::move(after);
    return true;
}

bool SaveSectionChanges(StagedFile& rendered, ProfileForm& last, const std::string& section,
                        const SectionIdentity& identity, std::string* error, std::string* name)
{
    if (name) name->clear();
    const ProfileForm after = ReadProfileForm(rendered.StagePath(), identity);
    const ProfileForm::Section* now = FindSection(after, section);
    ProfileForm::Section* before = FindSection(last, section);
    // A section missing from the rendering also ends here, so its deletion waits for a full save.
    if (!now || (before && before->keys == now->keys)) return true;
    // The rendering as the form, but for that section: only its changes differ.
    ProfileForm form = after;
    // A freshly read form has no file; without this line the save would find no base and commit
    // the whole rendering.
    form.file = last.file;
    // Old keys here make just this section differ. For a section new to last the list is empty, so
    // all its keys are written.
    FindSection(form, section)->keys = before ? before->keys : decltype(before->keys){};
    std::map<std::string, std::string> names;
    if (!SaveProfileChanges(rendered, form, identity, error, &names)) return false;
    // Other sections keep their old keys in last, so their pending changes still show as
    // differences later.
    if (before) before->keys = now->keys;
    else last.sections.push_back(*now);
    if (name) *name = names.count(now->name) ? names[now->name] : now->name;
    return true;
}

}  // namespace platform
