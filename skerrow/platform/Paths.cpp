#include "platform/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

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
