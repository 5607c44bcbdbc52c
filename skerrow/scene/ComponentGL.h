#pragma once
// One named, categorised part of a level of detail: its material groups, an optional hinge and the
// indices of its child components within the same level.
#include <string>
#include <vector>

#include "scene/AtomGL.h"
#include "scene/DrawStateGL.h"
#include "scene/VertexGL.h"

class CArchive;
class CCraftUtility;
class CTextureSetGL;

class CComponentGL {
public:
    // Deepest nesting drawn: one component per category in a level, so a tree read from text never
    // nests deeper; the archive reader refuses deeper ones.
    static constexpr int kMaxDepth = CDrawStateGL::kCategories;

    int m_hasHinge = 0;
    int m_translucent = 0;
    int m_texture = 0;
    int m_reserved[2] = {0, 0};
    int m_category = 0;
    int m_parent = -1;
    float m_translucency = 0;
    CVertexGL m_hinge;
    std::vector<int> m_children;
    std::vector<CAtomGL> m_atoms;
    int m_currentAtom = 0;  // position in m_atoms; -1 when there is none
    std::string m_name = "Generic Component";

    CComponentGL() : m_atoms(1) {}
    explicit CComponentGL(int category) : m_category(category), m_atoms(1) {}
    CComponentGL(const CComponentGL& o);
    CComponentGL& operator=(const CComponentGL& o);

    CAtomGL* CurrentAtom();

    int SelectColor(float r, float g, float b);
    void SelectTexture(int index);
    void AddPolygon(const std::vector<CVertexGL>& polygon);
    void SetTranslucency(float t);
    // x1, x2, y1, y2, z1, z2: the axis' two points interleaved.
    void SetHinge(float x1, float x2, float y1, float y2, float z1, float z2);
    void AddChild(int index) { m_children.push_back(index); }
    // With a geometry, a child (in its selected level) that is translucent makes this one so.
    bool IsTranslucent(const CCraftUtility* geometry) const;
    int CountPolygonVertices() const;
    void RemoveEmptyAtoms();

    void Draw(const CDrawStateGL& state, int smooth, const CCraftUtility& geometry, CTextureSetGL& textures) const;
    void DrawSelection() const;
    void DrawAtomOutline(int atom, int kind, int polygon) const;

    void Serialize(CArchive& ar);

private:
    bool IsTranslucentAt(const CCraftUtility* geometry, int depth) const;
    void DrawAt(const CDrawStateGL& state, int smooth, const CCraftUtility& geometry, CTextureSetGL& textures,
                int depth) const;
};
