#include "platform/ProfileFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <sys/stat.h>
#include <sys/statfs.h>

#include "platform/AtomicFile.h"

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A name or value ends at its first NUL, as the C strings of the Win32 calls do, whether it comes
// from a caller or from the file: reads, lists and writes then all see the same name.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

std::string Folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out) c = FoldCase(c);
    return out;
}

}  // namespace

// One profile file as lines: everything needed to answer reads, and to write the file back with
// every untouched line byte for byte as it was.
class ProfileDocument {
public:
    enum class Kind { Other, Blank, Comment, Header, Key };
    struct Line {
        std::string text;  // without its line end
        std::string eol;   // "\r\n", "\n", or "" for a last line without one
        Kind kind = Kind::Other;
        std::string name;   // header or key name, trimmed
        std::string value;  // key value, trimmed, quotes kept
    };

    static ProfileDocument Parse(std::string_view content)
    {
        ProfileDocument doc;
        // A UTF-8 byte-order mark (editors on Windows add one) is kept but not read as a name.
        if (content.substr(0, 3) == "\xEF\xBB\xBF") {
            doc.m_bom = "\xEF\xBB\xBF";
            content.remove_prefix(3);
        }
        bool styleKnown = false;
        while (!content.empty()) {
            // A line ends at LF, CRLF or a lone CR (old Mac-style editors), as Windows reads it.
            std::size_t end = content.find_first_of("\r\n");
            Line line;
            std::string_view text = content.substr(0, end);
            if (end == std::string_view::npos) {
                content = {};
            } else {
                const bool crlf = content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
                line.eol = crlf ? "\r\n" : content[end] == '\r' ? "\r" : "\n";
                content.remove_prefix(end + line.eol.size());
                if (!styleKnown) {
                    doc.m_eol = line.eol;
                    styleKnown = true;
                }
            }
            line.text = std::string(text);
            Classify(line);
            doc.m_lines.push_back(std::move(line));
        }
        return doc;
    }

    std::string Serialize() const
    {
        std::string out = m_bom;
        for (const Line& line : m_lines) {
            out += line.text;
            out += line.eol;
        }
        return out;
    }

    // Through an index built at the first read after a parse or a change, so that reading every
    // key of a large section costs one pass over the file, not one per key.
    const Line* FindKey(std::string_view section, std::string_view key) const
    {
        if (!m_indexed) BuildIndex();
        auto found = m_sectionIndex.find(Folded(Trim(section)));
        if (found == m_sectionIndex.end()) return nullptr;
        const auto& keys = found->second;
        auto line = keys.find(Folded(Trim(key)));
        return line == keys.end() ? nullptr : &m_lines[line->second];
    }

    std::vector<std::string_view> SectionNames() const
    {
        std::vector<std::string_view> names;
        for (const Line& line : m_lines)
            if (line.kind == Kind::Header && !line.name.empty()) names.push_back(line.name);
        return names;
    }

    // Empty also when the section is missing.
    std::vector<std::string_view> KeyNames(std::string_view section) const
    {
        std::vector<std::string_view> names;
        std::size_t header = 0, body = 0, end = 0;
        if (!FindSection(section, header, body, end)) return names;
        for (std::size_t i = body; i < end; ++i)
            if (m_lines[i].kind == Kind::Key && !m_lines[i].name.empty())
                names.push_back(m_lines[i].name);
        return names;
    }

    // key == nullptr deletes the section, value == nullptr the key.
    bool Write(const char* section, const char* key, const char* value)
    {
        if (!section) return false;
        if (HasLineBreak(section) || (key && HasLineBreak(key)) || (value && HasLineBreak(value)))
            return false;
        m_indexed = false;
        m_sectionIndex.clear();
        std::string_view sectionName = Trim(section);
        std::size_t header = 0, body = 0, end = 0;
        bool found = FindSection(sectionName, header, body, end);
        if (!key) {
            if (!found) return true;
            if (header != npos) {
                m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
            } else {
                // The entries ahead of the first header go; the comments and blank lines stay.
                m_lines.erase(std::remove_if(m_lines.begin() + body, m_lines.begin() + end,
                                             [](const Line& l) { return l.kind == Kind::Key || l.kind == Kind::Other; }),
                              m_lines.begin() + end);
            }
            return true;
        }
        std::string_view keyName = Trim(key);
        if (!found) {
            if (!value) return true;
            EndLastLine(m_lines.size());
            // New names are written as given: block sections end in a blank in every file the
            // program has ever written, and readers match them trimmed.
            m_lines.push_back(MakeLine("[" + std::string(section) + "]"));
            m_lines.push_back(MakeLine(std::string(key) + "=" + value));
            return true;
        }
        std::size_t at = FindKeyLine(keyName, body, end);
        if (!value) {
            if (at != npos) m_lines.erase(m_lines.begin() + at);
            return true;
        }
        if (at == npos) at = FindBareLine(keyName, body, end);
        if (at != npos) {
            Line& line = m_lines[at];
            line.text = line.name + "=" + value;
            Classify(line);
            return true;
        }
        // After the section's last entry, ahead of any blank or comment lines that lead into the
        // next section.
        at = body;
        for (std::size_t i = body; i < end; ++i)
            if (m_lines[i].kind == Kind::Key || m_lines[i].kind == Kind::Other) at = i + 1;
        EndLastLine(at);
        m_lines.insert(m_lines.begin() + at, MakeLine(std::string(key) + "=" + value));
        return true;
    }

    // Keys given more than once under one section name, the first of each as it is read.
    std::vector<ProfileDuplicateKey> DuplicateKeys() const
    {
        std::vector<ProfileDuplicateKey> found;
        // Folded section name -> folded key name -> index into found, or npos while seen once.
        std::unordered_map<std::string, std::unordered_map<std::string, std::pair<std::size_t, std::size_t>>> seen;
        std::string sectionName;  // "" ahead of the first header
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Line& line = m_lines[i];
            if (line.kind == Kind::Header) {
                sectionName = Folded(line.name);
                continue;
            }
            if (line.kind != Kind::Key) continue;
            auto [at, added] = seen[sectionName].try_emplace(Folded(line.name), i, npos);
            if (added) continue;
            auto& [first, index] = at->second;
            if (index == npos) {
                const Line& used = m_lines[first];
                index = found.size();
                std::string shownSection;
                for (std::size_t h = first; h-- > 0;)
                    if (m_lines[h].kind == Kind::Header) {
                        shownSection = m_lines[h].name;
                        break;
                    }
                found.push_back({shownSection, used.name, std::string(Unquote(used.value)), static_cast<int>(first) + 1, 1});
            }
            ++found[index].count;
        }
        return found;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    static void Classify(Line& line)
    {
        std::string_view text = Trim(line.text);
        line.name.clear();
        line.value.clear();
        if (text.empty()) {
            line.kind = Kind::Blank;
            return;
        }
        if (text.front() == ';') {
            line.kind = Kind::Comment;
            return;
        }
        if (text.front() == '[') {
            std::size_t close = text.rfind(']');
            if (close != std::string_view::npos) {
                line.kind = Kind::Header;
                line.name = std::string(Trim(UpToNul(text.substr(1, close - 1))));
                return;
            }
        }
        std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            // Not a key, but a write of the key it spells replaces it in place.
            line.kind = Kind::Other;
            line.name = std::string(Trim(UpToNul(text)));
            return;
        }
        line.kind = Kind::Key;
        line.name = std::string(Trim(UpToNul(text.substr(0, eq))));
        line.value = std::string(Trim(UpToNul(text.substr(eq + 1))));
    }

    Line MakeLine(std::string text) const
    {
        Line line;
        line.text = std::move(text);
        line.eol = m_eol;
        Classify(line);
        return line;
    }

    // The line before position `at` gets a line end, so a line inserted there starts a line of
    // its own even when the file did not end in one.
    void EndLastLine(std::size_t at)
    {
        if (at > 0 && m_lines[at - 1].eol.empty()) m_lines[at - 1].eol = m_eol;
    }

    // The first section of that name: its header line and its body [body, end), up to the next
    // header. The section "" is the lines ahead of the first header (header npos), as on Windows:
    // it is always there, if empty, and comes before any "[]" further down.
    bool FindSection(std::string_view section, std::size_t& header, std::size_t& body, std::size_t& end) const
    {
        section = Trim(section);
        auto bodyEnd = [this](std::size_t from) {
            while (from < m_lines.size() && m_lines[from].kind != Kind::Header) ++from;
            return from;
        };
        if (section.empty()) {
            header = npos;
            body = 0;
            end = bodyEnd(0);
            return true;
        }
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].kind != Kind::Header || !SameName(m_lines[i].name, section)) continue;
            header = i;
            body = i + 1;
            end = bodyEnd(body);
            return true;
        }
        return false;
    }

    std::size_t FindKeyLine(std::string_view key, std::size_t body, std::size_t end) const
    {
        for (std::size_t i = body; i < end; ++i)
            if (m_lines[i].kind == Kind::Key && SameName(m_lines[i].name, key)) return i;
        return npos;
    }

    // A line of the section that holds only the key's name, without '='.
    std::size_t FindBareLine(std::string_view key, std::size_t body, std::size_t end) const
    {
        for (std::size_t i = body; i < end; ++i)
            if (m_lines[i].kind == Kind::Other && SameName(m_lines[i].name, key)) return i;
        return npos;
    }

    // Folded section name -> folded key name -> line of the first such key in the first such
    // section, as the scans above find them; "" holds the keys ahead of the first header.
    void BuildIndex() const
    {
        m_sectionIndex.clear();
        std::unordered_map<std::string, std::size_t>* keys = &m_sectionIndex[std::string()];
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Line& line = m_lines[i];
            if (line.kind == Kind::Header) {
                auto [at, added] = m_sectionIndex.try_emplace(Folded(line.name));
                keys = added ? &at->second : nullptr;
            } else if (line.kind == Kind::Key && keys) {
                keys->try_emplace(Folded(line.name), i);
            }
        }
        m_indexed = true;
    }

    std::vector<Line> m_lines;
    mutable bool m_indexed = false;
    mutable std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> m_sectionIndex;
    std::string m_eol = "\n";  // a file we create uses Linux line ends
    std::string m_bom;
};

namespace {

// What identifies one version of a file on disk.
// The change time is part of it: a copy that keeps the original's size and modification time
// (cp -p, an unpacked archive) still gets a change time of its own.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileStamp Of(const struct stat& st)
    {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
    // The later of the two times: the last moment the file may have changed.
    const timespec& Latest() const
    {
        const bool changedLater = ctime.tv_sec > mtime.tv_sec || (ctime.tv_sec == mtime.tv_sec && ctime.tv_nsec > mtime.tv_nsec);
        return changedLater ? ctime : mtime;
    }
};

// A file's time stamp comes from a coarse clock (one kernel tick, at most 10 ms on a local file
// system), so a file changed within that long of its stamp may change again without its stamp
// moving. FAT keeps 2 s, and network and FUSE file systems take the time from elsewhere: those
// get a wider margin.
long long StampMarginNs(const std::string& path)
{
    constexpr long long kLocal = 20'000'000;
    constexpr long long kCoarse = 2'000'000'000;
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return kCoarse;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x65735546:  // FUSE
        return kCoarse;
    default:
        return kLocal;
    }
}

bool IsRecent(const timespec& mtime, long long marginNs)
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (static_cast<long long>(now.tv_sec) - mtime.tv_sec) * 1'000'000'000LL +
                          (now.tv_nsec - mtime.tv_nsec);
    return age <= marginNs;
}

struct CacheEntry {
    ProfileDocument document;
    FileStamp stamp;
    bool recent = false;  // stamp not yet trusted: the content is compared on each use
    std::string content;  // kept only while recent
    long long marginNs = 0;
};

constexpr std::size_t kMaxCachedFiles = 64;

std::mutex g_mutex;
std::unordered_map<std::string, CacheEntry> g_cache;

enum class LoadResult { Missing, Loaded, Unreadable };

CacheEntry& Store(const std::string& path, ProfileDocument document, std::string content,
                  const struct stat& st)
{
    if (g_cache.size() >= kMaxCachedFiles && !g_cache.count(path)) g_cache.clear();
    CacheEntry& entry = g_cache[path];
    entry.document = std::move(document);
    entry.stamp = FileStamp::Of(st);
    entry.marginNs = StampMarginNs(path);
    entry.recent = IsRecent(entry.stamp.Latest(), entry.marginNs);
    entry.content = entry.recent ? std::move(content) : std::string();
    return entry;
}

// The current parse of path, from the cache when the file has not changed. Call under g_mutex.
LoadResult Load(const std::string& path, const ProfileDocument*& document)
{
    document = nullptr;
    auto it = g_cache.find(path);
    if (it != g_cache.end() && !it->second.recent) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && it->second.stamp == FileStamp::Of(st)) {
            document = &it->second.document;
            return LoadResult::Loaded;
        }
    }
    std::string content;
    struct stat st;
    if (!ReadWholeFile(path, content, nullptr, &st)) {
        const int err = errno;
        g_cache.erase(path);
        return err == ENOENT || err == ENOTDIR ? LoadResult::Missing : LoadResult::Unreadable;
    }
    if (it != g_cache.end() && it->second.stamp == FileStamp::Of(st) &&
        it->second.content == content) {
        it->second.recent = IsRecent(FileStamp::Of(st).Latest(), it->second.marginNs);
        if (!it->second.recent) it->second.content = std::string();
        document = &it->second.document;
        return LoadResult::Loaded;
    }
    ProfileDocument parsed = ProfileDocument::Parse(content);
    document = &Store(path, std::move(parsed), std::move(content), st).document;
    return LoadResult::Loaded;
}

bool Save(const std::string& path, ProfileDocument document, std::string* error)
{
    std::string content = document.Serialize();
    struct stat st;
    if (!WriteFileAtomically(path, content, error, &st)) return false;
    Store(path, std::move(document), std::move(content), st);
    return true;
}

int CopyValue(std::string_view value, char* buffer, int size)
{
    std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int CopyList(const std::vector<std::string_view>& names, char* buffer, int size)
{
    // No names: one NUL, as Windows writes it. Two bytes hold the first name's first character.
    if (size < 2 || names.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    if (size == 2) {
        buffer[0] = names.front()[0];
        buffer[1] = '\0';
        return 1;
    }
    std::size_t total = 0;
    for (std::string_view name : names) total += name.size() + 1;
    const std::size_t room = static_cast<std::size_t>(size);
    // A list that exactly fills the buffer comes back as a cut one does (size - 2), as on Windows.
    if (total + 1 < room) {
        std::size_t pos = 0;
        for (std::string_view name : names) {
            std::memcpy(buffer + pos, name.data(), name.size());
            pos += name.size();
            buffer[pos++] = '\0';
        }
        buffer[pos] = '\0';
        return static_cast<int>(pos);
    }
    // Too small: as many characters as fit, the last name cut, then two NULs.
    std::size_t pos = 0;
    const std::size_t limit = room - 2;
    for (std::string_view name : names) {
        std::size_t n = std::min(name.size(), limit - pos);
        std::memcpy(buffer + pos, name.data(), n);
        pos += n;
        if (pos == limit) break;
        buffer[pos++] = '\0';
        if (pos == limit) break;
    }
    buffer[room - 2] = '\0';
    buffer[room - 1] = '\0';
    return size - 2;
}

// A default reads as a value would: its quotes go, its blanks stay.
std::string_view DefaultText(const char* defaultValue) { return Unquote(defaultValue ? defaultValue : ""); }

int ParseInt(std::string_view text)
{
    std::string value(text);
    long long n = std::strtoll(value.c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

}  // namespace

int ProfileGetStringBuffer(const char* section, const char* key, const char* defaultValue,
                           char* buffer, int size, const std::string& path)
{
    if (!buffer || size <= 0) return 0;
    std::string_view fallback = DefaultText(defaultValue);
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProfileDocument* doc = nullptr;
    Load(path, doc);
    if (!section) {
        // A missing file lists no sections, as an empty one does.
        return CopyList(doc ? doc->SectionNames() : std::vector<std::string_view>(), buffer, size);
    }
    if (!key) {
        std::vector<std::string_view> names;
        if (doc) names = doc->KeyNames(section);
        if (names.empty()) return CopyValue(fallback, buffer, size);
        return CopyList(names, buffer, size);
    }
    const ProfileDocument::Line* line = doc ? doc->FindKey(section, key) : nullptr;
    return CopyValue(line ? Unquote(line->value) : fallback, buffer, size);
}

std::vector<ProfileDuplicateKey> ProfileDuplicateKeys(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProfileDocument* doc = nullptr;
    Load(path, doc);
    return doc ? doc->DuplicateKeys() : std::vector<ProfileDuplicateKey>();
}

std::string ProfileGetString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProfileDocument* doc = nullptr;
    Load(path, doc);
    const ProfileDocument::Line* line = doc ? doc->FindKey(UpToNul(section), UpToNul(key)) : nullptr;
    return std::string(line ? Unquote(line->value) : DefaultText(defaultValue.c_str()));
}

int ProfileGetInt(const std::string& section, const std::string& key, int defaultValue,
                  const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProfileDocument* doc = nullptr;
    Load(path, doc);
    const ProfileDocument::Line* line = doc ? doc->FindKey(UpToNul(section), UpToNul(key)) : nullptr;
    return line ? ParseInt(Unquote(line->value)) : defaultValue;
}

std::vector<std::string> ProfileSectionNames(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProfileDocument* doc = nullptr;
    Load(path, doc);
    std::vector<std::string> out;
    if (doc)
        for (std::string_view name : doc->SectionNames()) out.emplace_back(name);
    return out;
}

std::vector<std::string> ProfileKeyNames(const std::string& section, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProfileDocument* doc = nullptr;
    Load(path, doc);
    std::vector<std::string> out;
    if (doc)
        for (std::string_view name : doc->KeyNames(UpToNul(section))) out.emplace_back(name);
    return out;
}

bool ProfileWriteString(const char* section, const char* key, const char* value,
                        const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProfileDocument* current = nullptr;
    // A file that exists but cannot be read is left alone: writing would replace it with
    // nothing but this one key.
    if (Load(path, current) == LoadResult::Unreadable) return false;
    ProfileDocument edited = current ? *current : ProfileDocument();
    if (!edited.Write(section, key, value)) return false;
    return Save(path, std::move(edited), nullptr);
}

bool ProfileWriteString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path)
{
    return ProfileWriteString(section.c_str(), key.c_str(), value.c_str(), path);
}

void ProfileClearCache()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache.clear();
}

ProfileFileWriter::ProfileFileWriter(std::string path)
    : m_path(std::move(path)), m_document(std::make_unique<ProfileDocument>())
{
}

ProfileFileWriter::~ProfileFileWriter() = default;

bool ProfileFileWriter::WriteString(const char* section, const char* key, const char* value)
{
    return m_document->Write(section, key, value);
}

bool ProfileFileWriter::WriteString(const std::string& section, const std::string& key,
                                    const std::string& value)
{
    return m_document->Write(section.c_str(), key.c_str(), value.c_str());
}

bool ProfileFileWriter::Commit(std::string* error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Save(m_path, *m_document, error);
}

bool IsForeignProfileFile(const std::string& path, std::string* why)
{
    std::string content;
    std::string error;
    if (!ReadWholeFile(path, content, &error)) {
        if (errno == ENOENT) return false;
        if (why) *why = "it could not be read (" + error + ")";
        return true;
    }
    if (content.find_first_not_of(" \t\r\n") == std::string::npos || !ProfileSectionNames(path).empty()) return false;
    if (why) *why = "it holds no section";
    return true;
}

}  // namespace platform
