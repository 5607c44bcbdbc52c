#pragma once
// A 3-vector of floats with the algebra the geometry code needs.
class CArchive;

class CVectorGL {
public:
    float x = 0, y = 0, z = 0;

    CVectorGL() = default;
    CVectorGL(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    CVectorGL operator+(const CVectorGL& o) const { return {x + o.x, y + o.y, z + o.z}; }
    CVectorGL operator-(const CVectorGL& o) const { return {x - o.x, y - o.y, z - o.z}; }
    CVectorGL operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const CVectorGL& o) const { return x == o.x && y == o.y && z == o.z; }

    CVectorGL Cross(const CVectorGL& o) const;
    float Dot(const CVectorGL& o) const { return x * o.x + y * o.y + z * o.z; }
    float Length() const;
    // In place; a zero vector stays zero.
    void Normalize();
    // Radians between the two; the cosine is clamped to [-1, 1].
    double Angle(const CVectorGL& o) const;
    double AngleByTangent(const CVectorGL& o) const;

    void Serialize(CArchive& ar);
};
