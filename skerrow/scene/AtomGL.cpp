/*
 * Builds, draws and stores one material's polygons. AddPolygon gives each corner a flat normal and
 * an angle, and check_vertex adds these into shared vertices at the same position, whose sums
 * DrawList divides back into smoothed normals. The polygon lists are flat runs of corners, four to
 * a quadrilateral and three to a triangle. Corners refer to shared vertices by index, so the
 * shared list may grow but must not be reordered. Drawing needs a current OpenGL context.
 */
#include "scene/AtomGL.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "scene/Archive.h"

void CAtomGL::AddPolygon(std::vector<CVertexGL> polygon)
{
    const size_t n = polygon.size();
    if (n < 3) return;
    // Each pass fills in the corner after i, from the edges to its two neighbours, so corner 1
    // gets its normal from corners 0, 1 and 2. The modulo wraps the last passes round to the
    // start.
    for (size_t i = 0; i < n; ++i) {
        const CVertexGL& v = polygon[i];
        CVertexGL& a = polygon[(i + 1) % n];
        const CVertexGL& b = polygon[(i + 2) % n];
        CVectorGL toB = b.m_position - a.m_position;
        CVectorGL toV = v.m_position - a.m_position;
        CVectorGL normal = toB.Cross(toV);
        normal.Normalize();
        a.m_normal = normal;
        a.m_angle = toB.Angle(toV);
    }
    // Merging waits for a second loop because corner 0 gets its normal and angle only in the last
    // pass above. The corner is stored after check_vertex so that the copy carries its shared
    // index.
    for (CVertexGL& v : polygon) {
        check_vertex(v);
        if (n == 3) m_triangles.push_back(v);
        else if (n == 4) m_quads.push_back(v);
    }
}

void CAtomGL::check_vertex(CVertexGL& vertex)
{
    for (size_t k = 0; k < m_shared.size(); ++k) {
        CVertexGL& s = m_shared[k];
        if (!(s.m_position == vertex.m_position)) continue;
        // One position can hold several shared vertices, one for each side of a sharp edge, and
        // the first that fits takes the corner. The comparison is with the sum gathered so far, so
        // the order in which polygons are added can change the grouping.
        if (std::fabs(vertex.m_normal.Angle(s.m_normal)) < m_creaseAngle) {
            s.m_normal = s.m_normal + vertex.m_normal * static_cast<float>(vertex.m_angle);
            s.m_angle += vertex.m_angle;
            vertex.m_sharedIndex = static_cast<int>(k);
            return;
        }
    }
    CVertexGL shared(vertex.m_position);
    // Weighting by angle keeps a face split into triangles from counting more than the same face
    // left whole: two triangle corners of 45 degrees add as much as one quadrilateral corner of
    // 90.
    shared.m_normal = vertex.m_normal * static_cast<float>(vertex.m_angle);
    shared.m_angle = vertex.m_angle;
    m_shared.push_back(shared);
    vertex.m_sharedIndex = static_cast<int>(m_shared.size() - 1);
}

void CAtomGL::DrawColor(float o, const float c[4], float out[4]) const
{
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(o + m_color[i] + c[i], 0.0f, 1.0f);
    // Alpha loses what the geometry's alpha lacks of 1: 0.8 with an offset of 0.5 gives 0.3. The
    // category's offset o does not touch it.
    out[3] = std::clamp(m_color[3] - (1.0f - c[3]), 0.0f, 1.0f);
}

namespace {

void DrawList(const std::vector<CVertexGL>& list, const std::vector<CVertexGL>& shared, int corners,
              int smooth, const float color[4])
{
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        const CVertexGL& v = list[i];
        if (smooth) {
            const CVertexGL* s = (v.m_sharedIndex >= 0 && static_cast<size_t>(v.m_sharedIndex) < shared.size())
                                     ? &shared[static_cast<size_t>(v.m_sharedIndex)]
                                     : nullptr;
            if (s && s->m_angle != 0.0) {
                float w = static_cast<float>(s->m_angle);
                glNormal3f(s->m_normal.x / w, s->m_normal.y / w, s->m_normal.z / w);
            } else {
                // Degenerate corners carry no weight: fall back to the corner's own normal.
                glNormal3f(v.m_normal.x, v.m_normal.y, v.m_normal.z);
            }
        } else if (i % static_cast<size_t>(corners) == 0) {
            // Flat shading sets one normal per polygon, taken from its second corner, which
            // AddPolygon worked out from the first three corners.
            const CVertexGL& next = list[(i + 1) % n];
            glNormal3f(next.m_normal.x, next.m_normal.y, next.m_normal.z);
        }
        glColor4fv(color);
        if (v.m_hasTexCoord) glTexCoord2f(v.m_texCoord.x, v.m_texCoord.y);
        glVertex3f(v.m_position.x, v.m_position.y, v.m_position.z);
    }
}

}  // namespace

void CAtomGL::Draw(int smooth, float colorOffset, const float geometryOffset[4]) const
{
    float color[4];
    DrawColor(colorOffset, geometryOffset, color);
    // Names are changed outside glBegin and glEnd, as OpenGL requires; 0 stands for quadrilaterals
    // and 1 for triangles, the same numbers DrawSelection and DrawOutline use.
    glPushName(0);
    glBegin(GL_QUADS);
    DrawList(m_quads, m_shared, 4, smooth, color);
    glEnd();
    glLoadName(1);
    glBegin(GL_TRIANGLES);
    DrawList(m_triangles, m_shared, 3, smooth, color);
    glEnd();
    glPopName();
}

void CAtomGL::DrawSelection() const
{
    glColor4fv(m_color);
    const std::vector<CVertexGL>* lists[2] = {&m_quads, &m_triangles};
    const size_t corners[2] = {4, 3};
    for (int k = 0; k < 2; ++k) {
        glPushName(static_cast<GLuint>(k));
        const auto& list = *lists[k];
        // Each polygon has its own glBegin because its index is pushed as a second name: picking
        // the third triangle ends in the names 1, 2. Corners left over from an incomplete polygon
        // are not drawn.
        for (size_t p = 0; p + corners[k] <= list.size(); p += corners[k]) {
            glPushName(static_cast<GLuint>(p / corners[k]));
            glBegin(GL_POLYGON);
            for (size_t i = 0; i < corners[k]; ++i) glVertex3f(list[p + i].m_position.x, list[p + i].m_position.y, list[p + i].m_position.z);
            glEnd();
            glPopName();
        }
        glPopName();
    }
}

void CAtomGL::DrawOutline(int kind) const
{
    const auto& list = kind == 0 ? m_quads : m_triangles;
    const int corners = kind == 0 ? 4 : 3;
    float inverse[4] = {1 - m_color[0], 1 - m_color[1], 1 - m_color[2], m_color[3]};
    glBegin(kind == 0 ? GL_QUADS : GL_TRIANGLES);
    DrawList(list, m_shared, corners, 0, inverse);
    glEnd();
    if (list.size() < static_cast<size_t>(corners)) return;
    glDisable(GL_LIGHTING);
    glColor3f(1, 0, 0);
    glBegin(GL_POLYGON);
    for (int i = 0; i < corners; ++i) glVertex3f(list[static_cast<size_t>(i)].m_position.x, list[static_cast<size_t>(i)].m_position.y, list[static_cast<size_t>(i)].m_position.z);
    glEnd();
    glEnable(GL_LIGHTING);
}

void CAtomGL::gl_render_normals() const
{
    glBegin(GL_LINES);
    for (const CVertexGL& s : m_shared) {
        // The stored normal is the weighted sum, not a unit vector, so lines grow with the angle
        // gathered at the vertex.
        CVectorGL end = s.m_position + s.m_normal;
        glVertex3f(s.m_position.x, s.m_position.y, s.m_position.z);
        glVertex3f(end.x, end.y, end.z);
    }
    glEnd();
}

bool CAtomGL::DumpVertices(const char* path, std::string* error) const
{
    std::string text;
    char line[160];
    for (const CVertexGL& v : m_triangles) {
        std::snprintf(line, sizeof line, "x %f\t y %f\t z %f\n", v.m_position.x, v.m_position.y, v.m_position.z);
        text += line;
        std::snprintf(line, sizeof line, "nx %f\t ny %f\t nz %f\n", v.m_normal.x, v.m_normal.y, v.m_normal.z);
        text += line;
    }
    return platform::WriteFileAtomically(path, text, error);
}

void CAtomGL::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt(static_cast<int32_t>(m_quads.size()));
        ar.WriteInt(static_cast<int32_t>(m_triangles.size()));
        ar.WriteInt(static_cast<int32_t>(m_shared.size()));
        ar.WriteInt(m_translucent);
        for (float c : m_color) ar.WriteFloat(c);
        ar.WriteInt(m_textureIndex);
        ar.WriteInt(m_reserved);
        ar.WriteFloat(m_creaseAngle);
        // Triangles come before quadrilaterals here although their counts come after; loading
        // below must keep the same order.
        for (auto& v : m_triangles) v.Serialize(ar);
        for (auto& v : m_quads) v.Serialize(ar);
        for (auto& v : m_shared) v.Serialize(ar);
        return;
    }
    int32_t quads = ar.ReadInt();
    int32_t triangles = ar.ReadInt();
    int32_t shared = ar.ReadInt();
    m_translucent = ar.ReadInt();
    for (float& c : m_color) c = ar.ReadFloat();
    m_textureIndex = ar.ReadInt();
    m_reserved = ar.ReadInt();
    m_creaseAngle = ar.ReadFloat();
    const uint64_t total = static_cast<uint64_t>(static_cast<uint32_t>(quads)) + static_cast<uint32_t>(triangles) +
                           static_cast<uint32_t>(shared);
    // Checked before the lists are sized, since a damaged count could ask for gigabytes. Counts
    // that are not whole polygons are refused because drawing steps by corners. On refusal the
    // vertex lists keep what they held, but the colour and other fields are already overwritten.
    if (quads < 0 || triangles < 0 || shared < 0 || quads % 4 != 0 || triangles % 3 != 0 ||
        !ar.CheckCount(total, CVertexGL::kRecordSize)) {
        ar.SetFailed();
        return;
    }
    m_triangles.assign(static_cast<size_t>(triangles), CVertexGL());
    m_quads.assign(static_cast<size_t>(quads), CVertexGL());
    m_shared.assign(static_cast<size_t>(shared), CVertexGL());
    for (auto& v : m_triangles) v.Serialize(ar);
    for (auto& v : m_quads) v.Serialize(ar);
    for (auto& v : m_shared) v.Serialize(ar);
    for (const auto* list : {&m_triangles, &m_quads}) {
        for (const CVertexGL& v : *list) {
            if (v.m_sharedIndex < 0 || v.m_sharedIndex >= shared) {
                ar.SetFailed();
                return;
            }
        }
    }
}
