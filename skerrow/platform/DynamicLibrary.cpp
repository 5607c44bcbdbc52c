/*
 * Loads a library under its native name and looks up symbols in it, keeping the text of the last
 * failure in the object. Stale dlerror text is discarded before each dl call, so the reason
 * reported belongs to the call that failed.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <strings.h>

#include "platform/Paths.h"

namespace platform {

std::string NativeLibraryName(const std::string& name)
{
    std::string native = ToNativePath(name);
    const std::size_t n = native.size();
    // "craft.DLL" becomes "craft.so"; a name of fewer than four characters is left alone.
    if (n >= 4 && ::strcasecmp(native.c_str() + n - 4, ".dll") == 0)
        native.replace(n - 4, 4, ".so");
    return native;
}

bool DynamicLibrary::Open(const std::string& name)
{
    m_fileName = NativeLibraryName(name);
    m_lastError.clear();
    ::dlerror();
    // A library opened before by this object stays loaded: nothing is ever closed.
    m_handle = ::dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = ::dlerror();
        m_lastError = why ? why : "cannot load " + m_fileName;
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const char* symbol)
{
    m_lastError.clear();
    if (!m_handle) {
        m_lastError = "no library is open";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, symbol);
    // A symbol may exist with a null address; dlerror then has nothing to say and the text is made
    // here.
    if (!address) {
        const char* why = ::dlerror();
        m_lastError = why ? why : std::string(symbol) + " is null in " + m_fileName;
    }
    return address;
}

}  // namespace platform
