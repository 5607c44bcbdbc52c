#pragma once
// Little-endian binary archive of the vehicle geometry cache (".ser"). Storing gathers the whole
// file and Close puts it in place through the atomic writer, so no half-written archive is ever
// seen and nothing at a fixed temporary name is opened; loading reads the whole file once and
// never runs past its end: a read beyond the data marks the archive as failed and yields zeros,
// so a damaged file can be told apart and re-read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CArchive {
public:
    enum Mode { load, store };

    CArchive(const std::string& path, Mode mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    // A storing archive is open from the start; whether its file can be written shows at Close.
    bool IsOpen() const { return m_open; }
    // Why a loading archive is not open (a missing file, a folder, a device, a file too large), or
    // why a storing one could not be written; the text names the file.
    const std::string& Error() const { return m_error; }
    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // Writes a storing archive's file whole (a file larger than an archive may be is refused);
    // false, with Error(), when it could not be written: the file at the path is then untouched.
    bool Close();

    // A loading archive that ran short or met an impossible value.
    bool Failed() const { return m_failed; }
    void SetFailed() { m_failed = true; }
    size_t Remaining() const { return m_data.size() - m_pos; }

    // A count read from the file is plausible only when that many records of at least
    // minBytes each still fit in what is left; otherwise the archive is marked failed.
    bool CheckCount(uint64_t count, size_t minBytes);

    void WriteInt(int32_t v);
    void WriteUInt(uint32_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteString(const std::string& s);

    // Inline so that each fixed-size copy compiles to a plain load: an archive holds millions.
    int32_t ReadInt() { return Read<int32_t>(); }
    uint32_t ReadUInt() { return Read<uint32_t>(); }
    float ReadFloat() { return Read<float>(); }
    double ReadDouble() { return Read<double>(); }
    std::string ReadString();

private:
    template <typename T>
    T Read()
    {
        T v{};
        if (m_failed || Remaining() < sizeof(T)) {
            m_failed = true;
            return T{};
        }
        std::memcpy(&v, m_data.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return v;
    }
    void Put(const void* bytes, size_t n);
    bool Take(void* bytes, size_t n);

    Mode m_mode;
    std::string m_path;
    bool m_open = false;
    bool m_failed = false;
    std::vector<uint8_t> m_data;  // the whole file: as read, or as stored so far
    size_t m_pos = 0;
    std::string m_error;
};
