/*
 * Resolves a face name to an installed font file, and lists the TrueType families, through
 * fontconfig. A lookup takes the mutex, tries the cache, and asks Match on a first request; a
 * substitute that does not begin with the requested name is turned into an empty entry. Misses are
 * cached too, so a font installed while the program runs stays unfound if its name was already
 * asked for. TrueTypeFamilies queries fontconfig directly and uses neither cache nor lock.
 */
#include "scene/FontFileLookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
// Face name -> (family, file); an empty file means not found. Fontconfig's matching is slow
// enough that every caption copy should not repeat it.
std::map<std::string, std::pair<std::string, std::string>> g_cache;

// Fontconfig answers with the nearest font it has, even an unrelated one, so the caller must
// compare the names. The name is parsed as a pattern: "Foo-12" means family Foo at size 12.
std::pair<std::string, std::string> Match(const std::string& pattern)
{
    std::pair<std::string, std::string> out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return out;
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        // The strings belong to match, so they are copied before it is destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) out.first = reinterpret_cast<char*>(family);
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out.second = reinterpret_cast<char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

}  // namespace

int font_file_lookup(const std::string& faceName, std::string& displayName, std::string& fileName)
{
    displayName.clear();
    fileName.clear();
    if (faceName.empty()) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_cache.find(faceName);
    if (it == g_cache.end()) {
        auto found = Match(faceName);
        // A match shorter than the request can't begin with it: asking for "Arial Black" and
        // getting "Arial" is a miss.
        if (found.second.empty() || found.first.size() < faceName.size() ||
            strncasecmp(found.first.c_str(), faceName.c_str(), faceName.size()) != 0)
            found = {};
        it = g_cache.emplace(faceName, found).first;
    }
    if (it->second.second.empty()) return 0;
    displayName = it->second.first;
    fileName = it->second.second;
    return 1;
}

std::string FallbackFontFile()
{
    static const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string display, file;
    if (font_file_lookup("DejaVu Sans", display, file)) return file;
    return kDejaVu;
}

std::vector<std::string> TrueTypeFamilies()
{
    std::vector<std::string> families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // If either allocation failed the list stays empty.
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            families.emplace_back(reinterpret_cast<char*>(family));
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    std::sort(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    // std::unique drops only equal neighbours, so the sort has to come first.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}
