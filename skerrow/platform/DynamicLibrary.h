#pragma once
// Plug-in libraries: loaded once and never unloaded, since the program keeps their function
// pointers and static tables until it ends.
#include <string>

namespace platform {

// The file name a library is loaded from here: backslashes become '/', and a name ending in
// ".dll" (any case) ends in ".so" instead, so lists written for Windows name our builds.
std::string NativeLibraryName(const std::string& name);

class DynamicLibrary {
public:
    // dlopen with RTLD_NOW | RTLD_LOCAL: every undefined symbol resolves now, so a broken
    // library fails here rather than at its first call. A name without '/' is searched on the
    // system's library path, as dlopen does. False on failure, with LastError telling why.
    bool Open(const std::string& name);

    // The address of an exported symbol, or null (LastError then names it).
    void* Symbol(const char* symbol);

    bool IsOpen() const { return m_handle != nullptr; }
    // The name the library was opened with, after NativeLibraryName.
    const std::string& FileName() const { return m_fileName; }
    const std::string& LastError() const { return m_lastError; }

private:
    void* m_handle = nullptr;
    std::string m_fileName;
    std::string m_lastError;
};

}  // namespace platform
