#pragma once
// Profile (INI) files that read and write the way the Windows private-profile functions do, so a
// settings file made on Windows reads the same here and ours read the same there.
//
// Reading: a header's name is the text between '[' and the last ']', trimmed; a key line splits
// at its first '=', both sides trimmed; one matching pair of double or single quotes around a
// value is dropped. Section and key names match case-insensitively after trimming the requested
// name; a name or value ends at a NUL byte, in the file as in a caller's text. "key=" reads as "";
// a missing key, or a line without '=', reads as the default. Lines starting with ';' are
// comments. Of duplicate sections or keys the first is read, replaced and deleted. A line ends at
// LF, CRLF or a lone CR.
//
// Writing replaces the whole file atomically (see AtomicFile.h); every line not written to stays
// as it was, new lines take the file's line-end style, a new key goes at the end of its section
// and a new section at the end of the file, a replaced key keeps the spelling it had in the file,
// and a line that holds only the key's name (no '=') is replaced in place.
//
// A parsed file is cached per path until the file's inode, size, modification or change time
// changes (a file changed very recently is compared by content, since a time stamp cannot tell
// two writes in one clock tick apart), and indexed for reads. Only a regular file of at most
// 64 MiB is read. All functions are safe to call from any thread.
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The Win32 call shape. With a section and a key: the value, or the default when there is none.
// With a null key: the section's key names; with a null section: the file's section names; each
// list is NUL-separated and ends in a double NUL, and a list without names is one NUL. A missing
// section gives the default instead; a missing file lists no sections, as an empty one. The
// section "" holds the keys ahead of the first header. A null default is ""; a default loses its
// quotes as a value does and keeps its blanks. Returns the characters written before the final
// NUL. A value loses its quotes before it is cut to fit, and then returns size - 1; a list cut to
// fit ends its last name early with two NULs and returns size - 2, and so does a list that exactly
// fills the buffer, except that two bytes take the first name's first character and return 1.
int ProfileGetStringBuffer(const char* section, const char* key, const char* defaultValue,
                           char* buffer, int size, const std::string& path);

// The value in full, or the default.
std::string ProfileGetString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, const std::string& path);

// The value as atoi reads it (leading blanks, a sign, digits; "" reads 0; out-of-range values
// saturate), or the default when the key is missing.
int ProfileGetInt(const std::string& section, const std::string& key, int defaultValue,
                  const std::string& path);

// Names in file order, comments and empty names left out; empty when the file or the section is
// missing.
std::vector<std::string> ProfileSectionNames(const std::string& path);
std::vector<std::string> ProfileKeyNames(const std::string& section, const std::string& path);

// A key that a file gives more than once in one section (or again in a later section of the
// same name): the first is the one read.
struct ProfileDuplicateKey {
    std::string section;  // as the first header spells it
    std::string key;      // as the first line spells it
    std::string value;    // the first one's, as read
    int line = 0;         // the first one's line, from 1
    int count = 0;        // how many times the key is given
};

// The keys given more than once in path, in file order of their first line; empty for a missing
// or unreadable file.
std::vector<ProfileDuplicateKey> ProfileDuplicateKeys(const std::string& path);

// True when path exists but is no profile file the program may write over: it cannot be read,
// or it holds text without any section (a script opened by mistake). *why says which. A missing
// or empty file is not foreign: saving creates it.
bool IsForeignProfileFile(const std::string& path, std::string* why = nullptr);

// Sets key = value in section, creating the file, the section or the key as needed. A null value
// deletes the key; a null key deletes the section. Returns false when the file cannot be written
// (it is then unchanged) and when a name or value holds a line break, which would change the
// file's structure rather than store the value.
bool ProfileWriteString(const char* section, const char* key, const char* value,
                        const std::string& path);
bool ProfileWriteString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path);

// Forgets every cached file (tests; a program never needs it).
void ProfileClearCache();

class ProfileDocument;

// Builds a profile file from nothing and replaces the old one in one step: the "delete the file,
// then write every key" save without a moment in which the settings are gone. Writes follow the
// rules of ProfileWriteString; nothing touches the disk before Commit, and a writer destroyed
// without a Commit leaves the old file as it was.
class ProfileFileWriter {
public:
    explicit ProfileFileWriter(std::string path);
    ~ProfileFileWriter();
    ProfileFileWriter(const ProfileFileWriter&) = delete;
    ProfileFileWriter& operator=(const ProfileFileWriter&) = delete;

    bool WriteString(const char* section, const char* key, const char* value);
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);

    // Writes the file; false (and the old file intact) when it cannot. *error says why.
    bool Commit(std::string* error = nullptr);

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<ProfileDocument> m_document;
};

}  // namespace platform
