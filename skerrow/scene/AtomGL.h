#pragma once
// One material group: a colour and a texture with their quadrilaterals, triangles and the shared
// vertices that carry the smoothed normals.
#include <string>
#include <vector>

#include "scene/VertexGL.h"

class CArchive;

class CAtomGL {
public:
    int m_textureIndex = -1;  // the geometry's own texture file number; -1 untextured
    int m_translucent = 0;
    float m_color[4] = {1, 1, 1, 1};
    int m_reserved = 0;
    float m_creaseAngle = 1.57f;
    std::vector<CVertexGL> m_quads;
    std::vector<CVertexGL> m_triangles;
    std::vector<CVertexGL> m_shared;

    // Works out each corner's normal and angle, merges the corners into the shared vertices and
    // keeps triangles and quadrilaterals (longer polygons only feed the smoothing).
    void AddPolygon(std::vector<CVertexGL> polygon);
    void check_vertex(CVertexGL& vertex);

    // colorOffset: the category's offset; geometryOffset: the geometry's RGBA offset.
    void Draw(int smooth, float colorOffset, const float geometryOffset[4]) const;
    // The colour Draw uses, clamped to [0, 1].
    void DrawColor(float colorOffset, const float geometryOffset[4], float out[4]) const;

    void SetTranslucency(float t)
    {
        m_color[3] = t;
        m_translucent = 1;
    }
    void SetColor(float r, float g, float b)
    {
        m_color[0] = r;
        m_color[1] = g;
        m_color[2] = b;
    }
    void GetColor(float& r, float& g, float& b) const
    {
        r = m_color[0];
        g = m_color[1];
        b = m_color[2];
    }
    void SetTexture(int index) { m_textureIndex = index; }
    int GetTexture() const { return m_textureIndex; }

    int CountPolygonVertices() const { return static_cast<int>(m_quads.size() + m_triangles.size()); }
    int CountQuadVertices() const { return static_cast<int>(m_quads.size()); }
    int CountTriangleVertices() const { return static_cast<int>(m_triangles.size()); }

    // Diagnostics kept for selection and debugging tools.
    void DrawSelection() const;
    void DrawOutline(int kind) const;
    void gl_render_normals() const;
    // Writes the triangle vertices to path through the atomic writer; false, with *error naming
    // the file and saying why, when it cannot.
    bool DumpVertices(const char* path = "atom.txt", std::string* error = nullptr) const;

    // Loading checks every count against the bytes left and every shared index against the
    // shared list; a record that fails marks the archive as failed.
    void Serialize(CArchive& ar);
};
