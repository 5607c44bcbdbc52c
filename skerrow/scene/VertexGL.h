#pragma once
// A polygon corner (its own normal and corner angle) or a shared smoothing vertex (the
// angle-weighted sum of the corner normals merged into it, and the sum of their angles).
#include "scene/VectorGL.h"

class CArchive;

class CVertexGL {
public:
    CVectorGL m_normal;
    CVectorGL m_position;
    double m_angle = 0;
    int m_sharedIndex = 0;
    CVectorGL m_texCoord;
    int m_hasTexCoord = 0;

    CVertexGL() = default;
    CVertexGL(float x, float y, float z) : m_normal(x, y, z), m_position(x, y, z) {}
    CVertexGL(float x, float y, float z, int hasTexCoord, const CVectorGL& texCoord)
        : CVertexGL(x, y, z)
    {
        m_hasTexCoord = hasTexCoord;
        if (hasTexCoord) m_texCoord = texCoord;
    }
    explicit CVertexGL(const CVectorGL& position) : CVertexGL(position.x, position.y, position.z) {}

    void SetNormal(float x, float y, float z) { m_normal = CVectorGL(x, y, z); }
    void SetTexCoord(const CVectorGL& coord, int flag)
    {
        m_texCoord = coord;
        m_hasTexCoord = flag;
    }
    int HasTexCoord() const { return m_hasTexCoord; }

    // Vertices are the same point when their positions are exactly equal.
    bool operator==(const CVertexGL& o) const { return m_position == o.m_position; }

    static constexpr int kRecordSize = 52;
    void Serialize(CArchive& ar);
};
