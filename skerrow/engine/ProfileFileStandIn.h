#pragma once
// Temporary: the profile-file calls the block base uses, until platform/ProfileFile.h is
// merged. They read nothing and write nothing. Delete this file then.
#include <string>
#include <vector>

namespace platform {

inline int ProfileGetStringBuffer(const char*, const char*, const char* defaultValue, char* buffer, int size,
                                  const std::string&)
{
    std::string value = defaultValue ? defaultValue : "";
    if (!buffer || size <= 0) return 0;
    int n = static_cast<int>(value.size()) < size - 1 ? static_cast<int>(value.size()) : size - 1;
    value.copy(buffer, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

inline std::string ProfileGetString(const std::string&, const std::string&, const std::string& defaultValue,
                                    const std::string&)
{
    return defaultValue;
}

inline bool ProfileWriteString(const char*, const char*, const char*, const std::string&) { return false; }

}  // namespace platform
