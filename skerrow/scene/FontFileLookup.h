#pragma once
// Finds the font file of a face name through fontconfig. A face counts as found when the family
// fontconfig matches begins with the requested name (case-insensitively), as "arial" finds
// "Arial" and "Arial Black"; otherwise the caller falls back to DejaVu Sans.
#include <string>
#include <vector>

// 1 when the face was found: displayName gets the matched family, fileName its file path.
int font_file_lookup(const std::string& faceName, std::string& displayName, std::string& fileName);

// The file used when a face is not found: DejaVu Sans.
std::string FallbackFontFile();

// The families of the installed TrueType fonts, sorted without regard to case, each once.
std::vector<std::string> TrueTypeFamilies();
