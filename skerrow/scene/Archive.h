#pragma once
// Little-endian binary archive of the vehicle geometry cache (".ser"). Storing buffers 4,096 bytes
// at a time; loading reads the whole file once and never runs past its end: a read beyond the data
// marks the archive as failed and yields zeros, so a damaged file can be told apart and re-read.
#include <cstdint>
#include <cstdio>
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

    bool IsOpen() const { return m_open; }
    // Why a loading archive is not open (a missing file, a folder, a device, a file too large).
    const std::string& OpenError() const { return m_openError; }
    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // Flushes a storing archive; false when any write failed (the file is then incomplete).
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
    void Flush();

    Mode m_mode;
    bool m_open = false;
    bool m_failed = false;
    FILE* m_file = nullptr;
    std::vector<uint8_t> m_data;  // loading: the whole file; storing: the 4,096-byte buffer
    size_t m_pos = 0;
    std::string m_openError;
};
