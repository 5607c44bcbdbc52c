#pragma once
// Paths as the data files write them: Windows-made files use '\', ours use '/'. Every split and
// join in the program goes through here so both read the same.
#include <string>
#include <vector>

namespace platform {

bool IsPathSeparator(char c);

// The part after the last separator; the whole path when it has none.
std::string PathFileName(const std::string& path);

// The part up to and including the last separator; "" when the path has none.
std::string PathFolder(const std::string& path);

// folder + '/' + name, without doubling a separator the folder already ends in. A name that is
// absolute (a leading separator) is returned on its own, with '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// Backslashes become '/'.
std::string ToNativePath(const std::string& path);

// The native path when it exists; otherwise, when a file in the same folder matches the name
// case-insensitively (Windows-made data sets mix cases), that file (the first in byte order when
// several match); otherwise the native path.
std::string ResolveExistingPath(const std::string& path);

}  // namespace platform

namespace platform {

// The current directory, ending in '/'.
std::string CurrentFolder();

// "." and ".." folded, '/' separators; a trailing separator (a folder) is kept.
std::string NormalisePath(const std::string& path);

// A file's path as messages show it: '/' separators, absolute (a relative path is taken from the
// current directory), "." and ".." folded. Empty text and a Windows drive path stay as they are.
std::string ShownPath(const std::string& path);

// A path as a file names it, made absolute: as it stands when absolute, otherwise relative to the
// folder of the naming file (itself taken from the current directory when relative). When that
// names nothing but the same text read from the current directory does (Windows-made data sets
// name paths from the folder the program started in), that one. Empty text and a Windows drive
// path ("D:\\x") stay as they are.
std::string ResolvePathNamedIn(const std::string& namingFile, const std::string& text);

// The texts a settings file gave for the paths it names, so that saving it writes each text back
// as it was while it still names the path in use.
class PathTexts {
public:
    // The absolute path of text as namingFile names it; the text is remembered under key.
    std::string Resolve(const std::string& key, const std::string& namingFile, const std::string& text);
    // What to write under key into file: the remembered text when, read from that file, it names
    // value; otherwise value itself.
    std::string TextFor(const std::string& key, const std::string& file, const std::string& value) const;

private:
    struct Entry {
        std::string key;
        std::string text;
    };
    std::vector<Entry> m_entries;
};

}  // namespace platform
