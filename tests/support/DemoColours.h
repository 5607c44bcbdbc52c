#pragma once
// What a frame of the demo shows, told apart by the demo data's own colours: the sky of its terrain
// palette, the runway's asphalt and paint, the green and brown hills, and the lit grey metal of the
// craft. Wide tolerances: lighting and interpolation vary a little between renderers.
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

struct Rgb {
    int r, g, b;
};

inline Rgb At(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

inline bool Near(Rgb p, Rgb q, int tolerance)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

inline bool IsSky(Rgb p) { return Near(p, {158, 166, 236}, 12); }
inline bool IsAsphalt(Rgb p) { return Near(p, {64, 64, 69}, 10); }
inline bool IsPaint(Rgb p) { return Near(p, {242, 242, 242}, 12); }
inline bool IsHill(Rgb p) { return p.b + 25 < std::min(p.r, p.g); }
inline bool IsCraftMetal(Rgb p)
{
    const int lo = std::min({p.r, p.g, p.b}), hi = std::max({p.r, p.g, p.b});
    return lo >= 125 && hi <= 200 && hi - lo <= 16;
}

// Pixels of a kind inside [x0, x1) x [y0, y1).
template <class Kind>
int Count(const QImage& image, Kind kind, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += kind(At(image, x, y)) ? 1 : 0;
    return n;
}

}  // namespace testsupport
