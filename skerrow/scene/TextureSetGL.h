#pragma once
// Every distinct texture file the vehicle geometries name, shared by all of them. One texture is
// in OpenGL at a time, in the set's own texture object, so text fonts (which bind objects of their
// own) and vehicle textures never overwrite each other.
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "scene/TextureGL.h"

class CTextureSetGL : public CMessageReporter {
public:
    CTextureSetGL() = default;
    ~CTextureSetGL() override;
    CTextureSetGL(const CTextureSetGL&) = delete;
    CTextureSetGL& operator=(const CTextureSetGL&) = delete;

    // Index of the texture with exactly this file name, appended when there is none.
    int FindOrAdd(const std::string& fileName);
    int Add(const std::string& fileName);
    // Loads every texture (only changed or never-loaded files when skipUnchanged), then sets the
    // filtering and wrapping shared by all. Needs a current GL context.
    void LoadAll(int skipUnchanged);
    // Enables texturing with that texture; any index outside the set (or a texture without
    // image) disables texturing.
    void Bind(int index);

    std::string& Directory() { return m_directory; }
    int Count() const { return static_cast<int>(m_textures.size()); }
    CTextureGL& Texture(int index) { return m_textures[static_cast<size_t>(index)]; }
    int BoundIndex() const { return m_bound; }

private:
    void BindObject();

    std::string m_directory;
    std::vector<CTextureGL> m_textures;
    int m_bound = -1;
    unsigned m_object = 0;  // the set's texture object, made on first use in the current context
};
