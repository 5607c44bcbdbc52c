/*
 * Splits, joins and tidies paths, accepting both separators and producing '/', and finds files
 * whose names differ only in letter case. ResolvePathNamedIn builds on these to turn a path
 * written inside a file into a full one, looking beside that file and then in the current folder.
 * PathTexts remembers the text as written under a key, so that it can be given back while it still
 * leads to the same place.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

static std::string::size_type LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

std::string PathFileName(const std::string& path)
{
    auto pos = LastSeparator(path);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string PathFolder(const std::string& path)
{
    auto pos = LastSeparator(path);
    // The separator stays on the folder, so folder plus file name gives the path back unchanged.
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ToNativePath(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // A name that starts at the root replaces the folder altogether: "a" and "/b" give "/b".
    if (!name.empty() && IsPathSeparator(name.front())) return ToNativePath(name);
    if (folder.empty()) return ToNativePath(name);
    std::string out = ToNativePath(folder);
    if (out.back() != '/') out.push_back('/');
    return out + ToNativePath(name);
}

std::string ResolveExistingPath(const std::string& path)
{
    std::string native = ToNativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0) return native;
    std::string folder = PathFolder(native);
    std::string name = PathFileName(native);
    // A path ending in a separator has no last name to match. Only that last name is matched
    // without regard to case; the folders before it must be spelled as they are on disk.
    if (name.empty()) return native;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return native;
    // Of several matches the first in byte order, not in directory order, so every machine
    // opens the same file.
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0 &&
            (found.empty() || found.compare(entry->d_name) > 0))
            found = entry->d_name;
    }
    ::closedir(dir);
    return found.empty() ? native : folder + found;
}

}  // namespace platform

namespace platform {

std::string CurrentFolder()
{
    char buffer[4096];
    // When the folder cannot be read, "./" is the result, so callers then work with a relative
    // path.
    std::string folder = ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
    if (folder.back() != '/') folder.push_back('/');
    return folder;
}

// Works on the text alone and follows no links: "a/link/.." becomes "a/" wherever link points.
std::string NormalisePath(const std::string& path)
{
    const std::string native = ToNativePath(path);
    if (native.empty()) return native;
    const bool absolute = native.front() == '/';
    // A path ending in a slash, "." or ".." names a folder, and its result keeps a final slash.
    const bool folder = native.back() == '/' || PathFileName(native) == "." || PathFileName(native) == "..";
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= native.size()) {
        size_t slash = native.find('/', pos);
        if (slash == std::string::npos) slash = native.size();
        const std::string part = native.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        // ".." cancels the part before it, but not another "..", which has nothing known to
        // cancel: "a/../../b" becomes "../b".
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        // Above the root there is only the root.
        if (part == ".." && absolute) continue;
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    // Everything cancelled out, as in "a/..": a relative path becomes "./" rather than an empty
    // text.
    if (out.empty()) return absolute ? "/" : "./";
    if (folder && out.back() != '/') out.push_back('/');
    return out;
}

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ShownPath(const std::string& path)
{
    if (path.empty() || (path.size() >= 2 && path[1] == ':')) return path;
    const std::string native = ToNativePath(path);
    return NormalisePath(native.front() == '/' ? native : CurrentFolder() + native);
}

std::string ResolvePathNamedIn(const std::string& namingFile, const std::string& text)
{
    // Empty, or a Windows drive path, which names nothing here: kept as it stands.
    if (text.empty() || (text.size() >= 2 && text[1] == ':')) return text;
    const std::string native = ToNativePath(text);
    if (native.front() == '/') return NormalisePath(native);
    std::string base = PathFolder(ToNativePath(namingFile));
    // A naming file given by a relative path is itself taken from the current folder, so the
    // result can be absolute.
    if (base.empty() || base.front() != '/') base = CurrentFolder() + base;
    const std::string fromFile = NormalisePath(base + native);
    // The folder of the naming file wins over the current folder, and is also the answer when
    // neither has the file. The test ignores case in the last name, yet the path returned keeps
    // the spelling as written.
    if (Exists(ResolveExistingPath(fromFile))) return fromFile;
    const std::string fromStart = NormalisePath(CurrentFolder() + native);
    return Exists(ResolveExistingPath(fromStart)) ? fromStart : fromFile;
}

// Keeps one text for each key, the latest replacing the earlier, and returns the full path for
// use.
std::string PathTexts::Resolve(const std::string& key, const std::string& namingFile, const std::string& text)
{
    bool found = false;
    for (Entry& entry : m_entries)
        if (entry.key == key) {
            entry.text = text;
            found = true;
        }
    if (!found) m_entries.push_back({key, text});
    return ResolvePathNamedIn(namingFile, text);
}

// The remembered text is returned only while it still resolves, from file, to value. With file
// "/data/cfg/main.ini" and text "maps/a.txt" resolving beside it, the value "/data/cfg/maps/a.txt"
// gives "maps/a.txt" back; a changed or empty value, or an unknown key, gives value itself. The
// outcome can depend on which files exist at that moment.
std::string PathTexts::TextFor(const std::string& key, const std::string& file, const std::string& value) const
{
    for (const Entry& entry : m_entries)
        if (entry.key == key)
            return !value.empty() && ResolvePathNamedIn(file, entry.text) == NormalisePath(value) ? entry.text : value;
    return value;
}

}  // namespace platform
