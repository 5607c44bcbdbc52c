/*
 * Moves numbers and strings between memory and a flat byte buffer that mirrors the file. Loading
 * fills the buffer in the constructor and reads then advance m_pos; storing appends to it, and
 * nothing reaches the disk until Close. Values carry no tags, so they must be read back in the
 * order and widths they were written. A failure is never cleared, so a caller can read a whole
 * record and test once afterwards.
 */
#include "scene/Archive.h"

#include <bit>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/DataFile.h"
#include "platform/Paths.h"

static_assert(std::endian::native == std::endian::little, "archives are little-endian");

CArchive::CArchive(const std::string& path, Mode mode) : m_mode(mode), m_path(path)
{
    if (mode == load) {
        // The whole file at once; only a regular file within the bound of archives is read.
        std::string content;
        if (!platform::ReadDataFile(path, platform::kMaxArchiveFileBytes, content, &m_error)) return;
        m_data.assign(content.begin(), content.end());
        m_open = true;
        return;
    }
    m_open = true;
}

CArchive::~CArchive() { Close(); }

bool CArchive::Close()
{
    // A second call, such as the destructor's after an explicit Close, writes nothing and repeats
    // the first result. A caller that leaves the write to the destructor never learns whether it
    // worked.
    if (m_mode == load || !m_open) return !m_failed;
    m_open = false;
    if (m_data.size() > platform::kMaxArchiveFileBytes) {
        m_error = "\"" + platform::ShownPath(m_path) + "\" would be larger than an archive may be";
        m_failed = true;
    } else if (!platform::WriteFileAtomically(
                   m_path, std::string_view(reinterpret_cast<const char*>(m_data.data()), m_data.size()), &m_error)) {
        m_failed = true;
    }
    std::vector<uint8_t>().swap(m_data);
    return !m_failed;
}

void CArchive::Put(const void* bytes, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    m_data.insert(m_data.end(), p, p + n);
}

bool CArchive::Take(void* bytes, size_t n)
{
    if (m_failed || Remaining() < n) {
        m_failed = true;
        std::memset(bytes, 0, n);
        return false;
    }
    std::memcpy(bytes, m_data.data() + m_pos, n);
    m_pos += n;
    return true;
}

bool CArchive::CheckCount(uint64_t count, size_t minBytes)
{
    if (m_failed) return false;
    if (minBytes == 0) minBytes = 1;
    // Dividing what is left avoids the overflow a product could have: with 100 bytes left and
    // records of 40, a count of 2 passes and 3 fails.
    if (count > Remaining() / minBytes) {
        m_failed = true;
        return false;
    }
    return true;
}

void CArchive::WriteInt(int32_t v) { Put(&v, 4); }
void CArchive::WriteUInt(uint32_t v) { Put(&v, 4); }
void CArchive::WriteFloat(float v) { Put(&v, 4); }
void CArchive::WriteDouble(double v) { Put(&v, 8); }

void CArchive::WriteString(const std::string& s)
{
    // The length takes 1, 3 or 7 bytes: 254 is FE, 255 is FF FF 00, and 65534 is FF FF FF FE FF 00
    // 00. 0xFFFE is kept out of the two-byte form because ReadString refuses it there.
    const size_t n = s.size();
    if (n < 255) {
        uint8_t b = static_cast<uint8_t>(n);
        Put(&b, 1);
    } else if (n < 0xFFFE) {
        uint8_t b = 0xFF;
        uint16_t w = static_cast<uint16_t>(n);
        Put(&b, 1);
        Put(&w, 2);
    } else {
        uint8_t b = 0xFF;
        uint16_t w = 0xFFFF;
        uint32_t d = static_cast<uint32_t>(n);
        Put(&b, 1);
        Put(&w, 2);
        Put(&d, 4);
    }
    Put(s.data(), n);
}


std::string CArchive::ReadString()
{
    uint8_t b = 0;
    if (!Take(&b, 1)) return {};
    uint64_t n = b;
    if (b == 0xFF) {
        uint16_t w = 0;
        if (!Take(&w, 2)) return {};
        n = w;
        if (w == 0xFFFE) {  // wide-character strings are never written here
            m_failed = true;
            return {};
        }
        if (w == 0xFFFF) {
            uint32_t d = 0;
            if (!Take(&d, 4)) return {};
            n = d;
        }
    }
    if (!CheckCount(n, 1)) return {};
    std::string s(reinterpret_cast<const char*>(m_data.data() + m_pos), static_cast<size_t>(n));
    m_pos += static_cast<size_t>(n);
    return s;
}
