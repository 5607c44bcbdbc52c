#pragma once
// The integer id codes of a vehicle geometry or a playback entity, in order of addition.
#include <cstddef>
#include <cstdint>
#include <vector>

class CCraftIdCodes {
public:
    void Add(int32_t code) { m_codes.push_back(code); }
    void Clear() { m_codes.clear(); }
    int Count() const { return static_cast<int>(m_codes.size()); }
    int32_t operator[](int i) const { return m_codes[static_cast<size_t>(i)]; }
    const std::vector<int32_t>& Codes() const { return m_codes; }
    bool operator==(const CCraftIdCodes& o) const { return m_codes == o.m_codes; }

    // Leading positions at which both hold equal codes (0 when either is empty).
    static int CommonPrefixLength(const CCraftIdCodes& a, const CCraftIdCodes& b);

private:
    std::vector<int32_t> m_codes;
};
