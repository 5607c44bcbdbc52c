#pragma once
// Paths as the data files write them: Windows-made files use '\', ours use '/'. Every split and
// join in the program goes through here so both read the same.
#include <string>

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
