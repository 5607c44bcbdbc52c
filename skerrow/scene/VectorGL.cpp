/*
 * Holds the longer vector operations: both angle functions build on Dot, Length and Cross, and
 * Serialize stores or reads x, y and z in one fixed order.
 */
#include "scene/VectorGL.h"

#include <algorithm>
#include <cmath>

#include "scene/Archive.h"

CVectorGL CVectorGL::Cross(const CVectorGL& o) const
{
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

float CVectorGL::Length() const { return std::sqrt(Dot(*this)); }

void CVectorGL::Normalize()
{
    float len = Length();
    if (len == 0.0f) return;
    x /= len;
    y /= len;
    z /= len;
}

double CVectorGL::Angle(const CVectorGL& o) const
{
    double q = static_cast<double>(Dot(o)) / (static_cast<double>(Length()) * o.Length());
    if (std::isnan(q)) q = 1.0;  // a zero vector: no angle to speak of
    // Rounding can put the quotient of two parallel vectors slightly above 1, where acos would
    // return NaN.
    return std::acos(std::clamp(q, -1.0, 1.0));
}

double CVectorGL::AngleByTangent(const CVectorGL& o) const
{
    return std::atan(static_cast<double>(Cross(o).Length()) / Dot(o));
}

void CVectorGL::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteFloat(x);
        ar.WriteFloat(y);
        ar.WriteFloat(z);
    } else {
        x = ar.ReadFloat();
        y = ar.ReadFloat();
        z = ar.ReadFloat();
    }
}
