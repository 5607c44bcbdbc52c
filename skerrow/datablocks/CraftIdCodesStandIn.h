#pragma once
// Craft id codes until the vehicle geometry layer (scene/CraftIdCodes.h) is in the tree; the
// same interface, so code written against it needs no change when the real one arrives.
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

    static int CommonPrefixLength(const CCraftIdCodes& a, const CCraftIdCodes& b)
    {
        size_t n = 0;
        while (n < a.m_codes.size() && n < b.m_codes.size() && a.m_codes[n] == b.m_codes[n]) ++n;
        return static_cast<int>(n);
    }

private:
    std::vector<int32_t> m_codes;
};
