/*
 * Builds, draws and stores one part of a craft model. During building, SelectColor and
 * SelectTexture choose the atom that AddPolygon and SetTranslucency then work on; m_currentAtom
 * holds that choice as an index. Drawing recurses through child indices into the geometry's
 * selected level, and children inherit the matrix of their parent. Serialize keeps one field order
 * for both directions and leaves out m_currentAtom, which a completed load resets.
 */
#include "scene/ComponentGL.h"

#include <GL/gl.h>

#include "scene/Archive.h"
#include "scene/CraftUtility.h"
#include "scene/DrawStateGL.h"
#include "scene/TextureSetGL.h"

namespace {

// The readers refuse cycles and deep nesting; this bound keeps any structure built otherwise from
// recursing without end.
bool TooDeep(const CCraftUtility* geometry, int depth) { return !geometry || depth > CComponentGL::kMaxDepth; }

}  // namespace

CComponentGL::CComponentGL(const CComponentGL& o) { *this = o; }

CComponentGL& CComponentGL::operator=(const CComponentGL& o)
{
    if (this == &o) return *this;
    m_hasHinge = o.m_hasHinge;
    m_translucent = o.m_translucent;
    m_texture = o.m_texture;
    m_reserved[0] = o.m_reserved[0];
    m_reserved[1] = o.m_reserved[1];
    m_category = o.m_category;
    m_parent = o.m_parent;
    m_translucency = o.m_translucency;
    m_hinge = o.m_hinge;
    m_children = o.m_children;
    m_atoms = o.m_atoms;
    // The selection is not copied: the copy starts at its first atom, whichever one the source had
    // selected.
    m_currentAtom = m_atoms.empty() ? -1 : 0;
    m_name = o.m_name;
    return *this;
}

// The pointer leads into m_atoms, so it must not be kept across a call that adds or removes atoms.
// Null means nothing is selected.
CAtomGL* CComponentGL::CurrentAtom()
{
    if (m_currentAtom < 0 || static_cast<size_t>(m_currentAtom) >= m_atoms.size()) return nullptr;
    return &m_atoms[static_cast<size_t>(m_currentAtom)];
}

int CComponentGL::SelectColor(float r, float g, float b)
{
    // An atom without polygons can change colour without affecting anything drawn, so it is reused
    // before the search. An earlier atom of the same colour still wins the search, and the empty
    // one then stays until RemoveEmptyAtoms.
    if (CAtomGL* current = CurrentAtom(); current && current->CountPolygonVertices() == 0) current->SetColor(r, g, b);
    for (size_t i = 0; i < m_atoms.size(); ++i) {
        float ar, ag, ab;
        m_atoms[i].GetColor(ar, ag, ab);
        // The comparison is exact, so colours differing by a rounding error get separate atoms.
        if (ar == r && ag == g && ab == b) {
            m_currentAtom = static_cast<int>(i);
            return m_currentAtom;
        }
    }
    m_atoms.emplace_back();
    m_atoms.back().SetColor(r, g, b);
    m_currentAtom = static_cast<int>(m_atoms.size() - 1);
    return m_currentAtom;
}

void CComponentGL::SelectTexture(int index)
{
    m_texture = index;
    if (CAtomGL* current = CurrentAtom(); current && current->CountPolygonVertices() == 0) current->SetTexture(index);
    for (size_t i = 0; i < m_atoms.size(); ++i) {
        if (m_atoms[i].GetTexture() == index) {
            m_currentAtom = static_cast<int>(i);
            return;
        }
    }
    m_atoms.emplace_back();
    m_atoms.back().SetTexture(index);
    m_currentAtom = static_cast<int>(m_atoms.size() - 1);
}

void CComponentGL::AddPolygon(const std::vector<CVertexGL>& polygon)
{
    if (CAtomGL* current = CurrentAtom()) current->AddPolygon(polygon);
}

void CComponentGL::SetTranslucency(float t)
{
    CAtomGL* current = CurrentAtom();
    // Without a current atom the component's own flag and value stay unchanged too.
    if (!current) return;
    m_translucent = t > 0;
    if (t != m_translucency) {
        m_translucency = t;
        current->SetTranslucency(t);
    }
}

void CComponentGL::SetHinge(float x1, float x2, float y1, float y2, float z1, float z2)
{
    CVectorGL axis(x2 - x1, y2 - y1, z2 - z1);
    axis.Normalize();
    m_hinge.m_normal = axis;
    m_hinge.m_sharedIndex = 0;
    // The first point is stored negated, and DrawAt negates it again. For an axis from (1,0,0) to
    // (1,0,2) the normal is (0,0,1) and the position (-1,0,0), so DrawAt translates by (1,0,0),
    // rotates, and translates by (-1,0,0).
    m_hinge.m_position = CVectorGL(-x1, -y1, -z1);
    m_hasHinge = 1;
}

bool CComponentGL::IsTranslucent(const CCraftUtility* geometry) const { return IsTranslucentAt(geometry, 0); }

bool CComponentGL::IsTranslucentAt(const CCraftUtility* geometry, int depth) const
{
    if (m_translucent) return true;
    // Without a geometry the child indices have no level to refer to, so only the component's own
    // flag counts.
    if (!geometry || TooDeep(geometry, depth)) return false;
    const auto& level = geometry->Level();
    for (int child : m_children) {
        if (child >= 0 && static_cast<size_t>(child) < level.size() &&
            level[static_cast<size_t>(child)].IsTranslucentAt(geometry, depth + 1))
            return true;
    }
    return false;
}

int CComponentGL::CountPolygonVertices() const
{
    int n = 0;
    for (const CAtomGL& a : m_atoms) n += a.CountPolygonVertices();
    return n;
}

void CComponentGL::RemoveEmptyAtoms()
{
    // Running backwards keeps the indices still to be visited valid after an erase. The selection
    // follows its atom: with atom 2 selected and atom 0 erased, it becomes 1. If the selected atom
    // itself goes, it becomes -1 and falls back to the first survivor below.
    for (size_t i = m_atoms.size(); i-- > 0;) {
        if (m_atoms[i].CountPolygonVertices() == 0) {
            m_atoms.erase(m_atoms.begin() + static_cast<std::ptrdiff_t>(i));
            if (m_currentAtom > static_cast<int>(i)) --m_currentAtom;
            else if (m_currentAtom == static_cast<int>(i)) m_currentAtom = -1;
        }
    }
    if (m_currentAtom < 0 && !m_atoms.empty()) m_currentAtom = 0;
}

void CComponentGL::Draw(const CDrawStateGL& state, int smooth, const CCraftUtility& geometry,
                        CTextureSetGL& textures) const
{
    DrawAt(state, smooth, geometry, textures, 0);
}

void CComponentGL::DrawAt(const CDrawStateGL& state, int smooth, const CCraftUtility& geometry,
                          CTextureSetGL& textures, int depth) const
{
    if (m_category < 0 || m_category >= CDrawStateGL::kCategories) return;
    const size_t category = static_cast<size_t>(m_category);
    // Returning here also skips the children, so hiding a category hides everything beneath it.
    if (state.visibility[category] == 0) return;
    if (TooDeep(&geometry, depth)) return;

    const float black[4] = {0, 0, 0, 1};
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    glMaterialfv(GL_FRONT, GL_SPECULAR, m_category == 0 ? black : grey);
    glMaterialf(GL_FRONT, GL_SHININESS, m_category == 0 ? 0.0f : 80.0f);

    glPushMatrix();
    if (m_hasHinge) {
        // The hinge angle is in radians and glRotatef takes degrees: 1.5708 gives about 90. A null
        // angle table leaves the hinge at rest.
        double angle = state.hingeAngle ? state.hingeAngle[category] * 57.29577951 : 0.0;
        const CVectorGL& p = m_hinge.m_position;
        const CVectorGL& n = m_hinge.m_normal;
        // GL applies the last transform issued to the vertices first: they move so that the hinge
        // point lies at the origin, turn about the axis, and move back.
        glTranslatef(-p.x, -p.y, -p.z);
        glRotatef(static_cast<float>(angle), n.x, n.y, n.z);
        glTranslatef(p.x, p.y, p.z);
    }
    const float offset = static_cast<float>(state.colorOffset[category]);
    const double* scale = geometry.m_scale;
    // Normals pass through the modelview matrix as well, so an enlarging scale changes their
    // length and would upset the lighting without GL_NORMALIZE.
    if (scale[0] > 1.0 || scale[1] > 1.0 || scale[2] > 1.0) glEnable(GL_NORMALIZE);
    else glDisable(GL_NORMALIZE);
    glScaled(scale[0], scale[1], scale[2]);

    const float* geometryOffset = geometry.m_colorOffset;
    // Opaque atoms are drawn at once and the others held back, so that they blend over what this
    // component has already drawn. A geometry alpha other than 1 holds back every atom. The
    // ordering covers one component only, as children are drawn afterwards.
    std::vector<const CAtomGL*> later;
    for (const CAtomGL& atom : m_atoms) {
        // Atoms name their texture by the geometry's own file number; the set is shared by all
        // geometries, so the number goes through the geometry's file entries.
        textures.Bind(geometry.TextureSetIndex(atom.GetTexture()));
        if (!atom.m_translucent && geometryOffset[3] == 1.0f) atom.Draw(smooth, offset, geometryOffset);
        else later.push_back(&atom);
    }
    if (!later.empty()) {
        glEnable(GL_BLEND);
        for (const CAtomGL* atom : later) {
            // The first loop leaves its last atom's texture bound, so each held-back atom needs
            // its own bound again.
            textures.Bind(geometry.TextureSetIndex(atom->GetTexture()));
            atom->Draw(smooth, offset, geometryOffset);
        }
        glDisable(GL_BLEND);
    }
    const auto& level = geometry.Level();
    // Children are drawn before glPopMatrix so that they swing with this component's hinge. An
    // index outside the level is skipped.
    for (int child : m_children) {
        if (child >= 0 && static_cast<size_t>(child) < level.size())
            level[static_cast<size_t>(child)].DrawAt(state, smooth, geometry, textures, depth + 1);
    }
    glPopMatrix();
}

void CComponentGL::DrawSelection() const
{
    for (size_t i = 0; i < m_atoms.size(); ++i) {
        // In GL selection mode the innermost name of a hit is thus the atom's index in m_atoms.
        // Children are not drawn here.
        glPushName(static_cast<GLuint>(i));
        m_atoms[i].DrawSelection();
        glPopName();
    }
}

void CComponentGL::DrawAtomOutline(int atom, int kind, int) const
{
    if (atom >= 0 && static_cast<size_t>(atom) < m_atoms.size()) m_atoms[static_cast<size_t>(atom)].DrawOutline(kind);
}

void CComponentGL::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Both counts come first because the reader needs them to check and size its lists; any
        // change in order must be made in both branches.
        ar.WriteInt(static_cast<int32_t>(m_children.size()));
        ar.WriteInt(static_cast<int32_t>(m_atoms.size()));
        ar.WriteInt(m_hasHinge);
        ar.WriteInt(m_translucent);
        ar.WriteInt(m_texture);
        ar.WriteInt(m_reserved[0]);
        ar.WriteInt(m_reserved[1]);
        ar.WriteInt(m_category);
        ar.WriteInt(m_parent);
        ar.WriteFloat(m_translucency);
        ar.WriteString(m_name);
        for (int c : m_children) ar.WriteInt(c);
        m_hinge.Serialize(ar);
        for (CAtomGL& a : m_atoms) a.Serialize(ar);
        return;
    }
    int32_t children = ar.ReadInt();
    int32_t atoms = ar.ReadInt();
    m_hasHinge = ar.ReadInt();
    m_translucent = ar.ReadInt();
    m_texture = ar.ReadInt();
    m_reserved[0] = ar.ReadInt();
    m_reserved[1] = ar.ReadInt();
    m_category = ar.ReadInt();
    m_parent = ar.ReadInt();
    m_translucency = ar.ReadFloat();
    m_name = ar.ReadString();
    // 44 bytes is the smallest atom record.
    if (children < 0 || atoms < 0 || m_category < 0 || m_category >= CDrawStateGL::kCategories ||
        !ar.CheckCount(static_cast<uint64_t>(children), 4) || !ar.CheckCount(static_cast<uint64_t>(atoms), 44)) {
        // Refusing before the lists are sized keeps a damaged count from causing a huge
        // allocation. The fields read above are already overwritten by then, while the children
        // and atoms keep their former contents.
        ar.SetFailed();
        return;
    }
    m_children.assign(static_cast<size_t>(children), 0);
    // Indices are stored as read; IsTranslucentAt and DrawAt check them against the level before
    // use.
    for (int& c : m_children) c = ar.ReadInt();
    m_hinge.Serialize(ar);
    m_atoms.assign(static_cast<size_t>(atoms), CAtomGL());
    for (CAtomGL& a : m_atoms) {
        a.Serialize(ar);
        // The remaining atoms stay at their defaults after a failure, so callers must check
        // ar.Failed() before using the component.
        if (ar.Failed()) return;
    }
    m_currentAtom = m_atoms.empty() ? -1 : 0;
}
