/*
 * Shares one OpenGL texture object among a list of bitmaps, uploading an image when the index
 * asked for differs from the one the object holds. m_bound records that index, with -1 forcing an
 * upload at the next Bind.
 */
#include "scene/TextureSetGL.h"

#include <GL/gl.h>

CTextureSetGL::~CTextureSetGL()
{
    // The texture object dies with its context; deleting it here could hit another context.
}

int CTextureSetGL::FindOrAdd(const std::string& fileName)
{
    for (size_t i = 0; i < m_textures.size(); ++i)
        if (m_textures[i].FileName() == fileName) return static_cast<int>(i);
    return Add(fileName);
}

int CTextureSetGL::Add(const std::string& fileName)
{
    m_textures.emplace_back(fileName);
    return static_cast<int>(m_textures.size() - 1);
}

void CTextureSetGL::BindObject()
{
    // A name unknown to the current context gets a new, empty object, so the recorded upload no
    // longer counts.
    if (m_object == 0 || !glIsTexture(m_object)) {
        glGenTextures(1, &m_object);
        m_bound = -1;
    }
    glBindTexture(GL_TEXTURE_2D, m_object);
}

void CTextureSetGL::LoadAll(int skipUnchanged)
{
    for (CTextureGL& t : m_textures) t.Load(m_directory, skipUnchanged);
    // A reloaded image at the bound index must be uploaded again.
    m_bound = -1;
    BindObject();
    // RGB rows are packed without padding: at width 5 a row is 15 bytes, but the default alignment
    // of 4 would step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
}

void CTextureSetGL::Bind(int index)
{
    if (index < 0 || index >= Count()) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    BindObject();
    if (index == m_bound) return;
    // On failure m_bound stays, as the object still holds the earlier image.
    if (m_textures[static_cast<size_t>(index)].Upload(GL_MODULATE, 1)) m_bound = index;
    else glDisable(GL_TEXTURE_2D);
}
