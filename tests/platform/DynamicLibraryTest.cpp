/*
 * Checks that a library asked for by its Windows name is opened under its native one, that its
 * symbols can be called, and that failures name the file or symbol.
 */
#include "platform/DynamicLibrary.h"

#include <cmath>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ScratchDir.h"

using namespace platform;

TEST(DynamicLibrary, MapsWindowsNames)
{
    // Only a final .dll, in upper or lower case, is exchanged for .so, and backslashes become
    // slashes; the stem keeps its case, and dll without a dot is a plain name.
    struct Case { const char* name; const char* expected; };
    const Case cases[] = {
        {"vectorjet.dll", "vectorjet.so"},
        {"..\\model\\VectorJet.DLL", "../model/VectorJet.so"},
        {"x.Dll", "x.so"},
        {"already.so", "already.so"},
        {"dll", "dll"},
        {"name.dll.txt", "name.dll.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(NativeLibraryName(c.name), c.expected) << c.name;
}

namespace {

// The real file behind the C math library, which every test program has loaded.
std::string MathLibraryPath()
{
    // RTLD_NOLOAD gives a handle only if the library is already loaded. It still counts as an
    // open, hence the dlclose, and the path is copied before that.
    void* handle = ::dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return {};
    link_map* map = nullptr;
    std::string path;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) path = map->l_name;
    ::dlclose(handle);
    return path;
}

}  // namespace

TEST(DynamicLibrary, LoadsByAWindowsNameAndFindsSymbols)
{
    const std::string libm = MathLibraryPath();
    ASSERT_FALSE(libm.empty());
    testsupport::ScratchDir dir;
    // The link puts a real library under a name the test chooses, so asking for mathlib.DLL has to
    // be mapped to reach it.
    ASSERT_EQ(::symlink(libm.c_str(), dir.File("mathlib.so").c_str()), 0);

    DynamicLibrary library;
    ASSERT_TRUE(library.Open(dir.File("mathlib.DLL")))
        << library.LastError();
    EXPECT_EQ(library.FileName(), dir.File("mathlib.so"));
    auto cosine = reinterpret_cast<double (*)(double)>(library.Symbol("cos"));
    ASSERT_NE(cosine, nullptr) << library.LastError();
    EXPECT_EQ(cosine(0.0), 1.0);

    EXPECT_EQ(library.Symbol("no_such_export_here"), nullptr);
    EXPECT_NE(library.LastError().find("no_such_export_here"), std::string::npos) << library.LastError();
}

TEST(DynamicLibrary, ReportsWhatFailed)
{
    testsupport::ScratchDir dir;
    DynamicLibrary missing;
    EXPECT_FALSE(missing.Open(dir.File("absent.dll")));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(missing.LastError().find("absent.so"), std::string::npos) << missing.LastError();
    // Nothing is open here, so the lookup must fail with a reason instead of finding cos in the
    // program itself.
    EXPECT_EQ(missing.Symbol("cos"), nullptr);
    EXPECT_FALSE(missing.LastError().empty());

    DynamicLibrary notALibrary;
    EXPECT_FALSE(notALibrary.Open(dir.Write("text.so", "not an ELF file")));
    EXPECT_NE(notALibrary.LastError().find("text.so"), std::string::npos) << notALibrary.LastError();
}
