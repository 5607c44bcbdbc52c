/*
 * Stores or reads a vertex as angle, shared index and texture flag, then normal, position and
 * texture coordinate, in the same order both ways.
 */
#include "scene/VertexGL.h"

#include "scene/Archive.h"

void CVertexGL::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDouble(m_angle);
        ar.WriteInt(m_sharedIndex);
        ar.WriteInt(m_hasTexCoord);
    } else {
        m_angle = ar.ReadDouble();
        m_sharedIndex = ar.ReadInt();
        m_hasTexCoord = ar.ReadInt();
    }
    m_normal.Serialize(ar);
    m_position.Serialize(ar);
    m_texCoord.Serialize(ar);
}
