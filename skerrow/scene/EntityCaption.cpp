/*
 * Draws text captions in the 3D scene with FTGL fonts and decides when they appear and fade. A
 * caption owns at most one renderer, built in CreateFont, which the constructors, assignment,
 * SetFont and the network hooks reach; a name or size changed through the accessors takes effect
 * only there. Draw asks DrawState whether to render and with what alpha, then marks the renderer
 * as drawn. DeleteFont uses that mark to choose between deleting at once and the mutex-guarded
 * retired list, which ReleaseRetiredCaptionFonts empties.
 */
#include "scene/EntityCaption.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <sys/stat.h>

#include <cmath>
#include <mutex>
#include <set>
#include <vector>

#include "engine/MessageReporter.h"
#include "scene/FontFileLookup.h"
#include "world/NetworkCaption.h"

namespace {

// Says once per face name that it fell back, so copying captions does not flood the log.
void LogFallback(const std::string& face, const std::string& file)
{
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> lock(mutex);
    if (!said.insert(face).second) return;
    LogLine("Font face \"" + face + "\" was not found; using " + file + " instead");
}

std::mutex& RetiredMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold RetiredMutex() while using the returned list. The vector is never destroyed, so it is still
// there for a caption that dies during static destruction.
std::vector<FTFont*>& Retired()
{
    static auto* fonts = new std::vector<FTFont*>;
    return *fonts;
}

}  // namespace

void ReleaseRetiredCaptionFonts()
{
    std::vector<FTFont*> fonts;
    {
        // Swapping takes the whole list in one short lock; the deletes run unlocked, so other
        // threads can retire fonts meanwhile.
        std::lock_guard<std::mutex> lock(RetiredMutex());
        fonts.swap(Retired());
    }
    for (FTFont* font : fonts) delete font;
}

size_t RetiredCaptionFontCount()
{
    std::lock_guard<std::mutex> lock(RetiredMutex());
    return Retired().size();
}

CEntityCaption::CEntityCaption(int flag) : m_flag(flag) { SetFont("arial", flag); }

CEntityCaption::CEntityCaption(const CEntityCaption& o)
{
    CopyStyle(o);
    SetFont(m_fontName);  // its own renderer: copies never share one
}

CEntityCaption& CEntityCaption::operator=(const CEntityCaption& o)
{
    if (this == &o) return *this;
    // CopyStyle must come first, because SetFont reads the new name and size to decide whether the
    // present renderer still fits.
    CopyStyle(o);
    SetFont(m_fontName);  // its own renderer, kept when it is already made for this face and size
    return *this;
}

// Leaves out the renderer and the path, kind and drawn mark that describe it; those must stay with
// the caption that owns it.
void CEntityCaption::CopyStyle(const CEntityCaption& o)
{
    m_horizontalPosition = o.m_horizontalPosition;
    m_verticalPosition = o.m_verticalPosition;
    m_scale = o.m_scale;
    m_spacingVertical = o.m_spacingVertical;
    m_fontSize = o.m_fontSize;
    m_textLines = o.m_textLines;
    m_text = o.m_text;
    m_fontName = o.m_fontName;
    for (int i = 0; i < 4; ++i) m_color[i] = o.m_color[i];
    m_timeAppear = o.m_timeAppear;
    m_timeDisappear = o.m_timeDisappear;
    m_timeFadeIn = o.m_timeFadeIn;
    m_timeFadeOut = o.m_timeFadeOut;
    m_renderingEnabled = o.m_renderingEnabled;
}

CEntityCaption::~CEntityCaption() { DeleteFont(); }

void CEntityCaption::DeleteFont()
{
    if (m_font && m_fontDrawn) {
        std::lock_guard<std::mutex> lock(RetiredMutex());
        Retired().push_back(m_font);
    } else {
        delete m_font;
    }
    m_font = nullptr;
    m_fontDrawn = false;
    m_fontPath.clear();
}

uint32_t CEntityCaption::GetColor() const
{
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        float v = m_color[i] * 255.0f;
        // Truncates rather than rounds, and NaN, infinite or negative values give 0. Colour (1,
        // 0.5, 0) gives bytes 255, 127, 0, so 0x00007FFF.
        uint32_t byte = (std::isfinite(v) && v > 0) ? (v >= 255.0f ? 255u : static_cast<uint32_t>(v)) : 0u;
        out |= byte << (8 * i);
    }
    return out;
}

void CEntityCaption::SetColor(uint32_t color)
{
    for (int i = 0; i < 3; ++i) m_color[i] = static_cast<float>((color >> (8 * i)) & 0xFF) / 255.0f;
}

int CEntityCaption::CreateFont(const std::string& faceName, std::string& message, int kind)
{
    int result = 1;
    m_fontName = faceName;
    std::string display, path;
    if (!font_file_lookup(faceName, display, path)) {
        result = 0;
        path = FallbackFontFile();
        message = "Font face \"" + faceName + "\" not found; using " + path;
        LogFallback(faceName, path);
        // Must follow the message and the log call: faceName may refer to m_fontName itself, as it
        // does from ReloadFont, and would change with it.
        m_fontName = "arial.ttf";
    }
    const unsigned size = static_cast<unsigned>(m_fontSize > 0 ? m_fontSize : 1);
    if (kind != kPolygonFont && kind != kExtrudedFont) kind = kTextureFont;
    // Compares the clamped size and normalised kind, as these are what the renderer was built
    // with; a raw size of 0 would never match its FaceSize of 1.
    if (m_font && !m_fontName.empty() && path == m_fontPath && kind == m_fontKind && m_font->FaceSize() == size) {
        m_flag = 0;
        return result;
    }
    DeleteFont();
    if (!m_fontName.empty()) {
        FTFont* font = nullptr;
        if (kind == kPolygonFont) font = new FTPolygonFont(path.c_str());
        else if (kind == kExtrudedFont) font = new FTExtrudeFont(path.c_str());
        else font = new FTTextureFont(path.c_str());
        // At 72 dots per inch one point is one pixel, so size 30 means 30 pixels. On failure
        // m_font stays null and DrawState returns false.
        if (font->Error() || !font->FaceSize(size, 72)) {
            LogLine("Could not create a caption font from " + path);
            delete font;
        } else {
            font->Depth(20.0f);
            font->CharMap(ft_encoding_unicode);
            m_font = font;
            m_fontPath = path;
            m_fontKind = kind;
        }
        m_flag = 0;
    }
    return result;
}

// Asks for the texture kind every time, so reloading or copying a polygon or extruded caption
// yields a texture font.
int CEntityCaption::SetFont(const std::string& faceName, int)
{
    std::string message;
    return CreateFont(faceName, message, kTextureFont);
}

bool CEntityCaption::DrawState(double t, float& alpha, bool& blend) const
{
    if (!m_font || !m_renderingEnabled || (m_text.empty() && m_textLines.empty())) return false;
    if (t < m_timeAppear) return false;
    // A negative disappear time means the caption stays for good.
    if (m_timeDisappear >= 0 && t > m_timeDisappear) return false;
    blend = false;
    const float fadeInEnd = static_cast<float>(m_timeAppear + m_timeFadeIn);
    const float fadeOutStart = static_cast<float>(m_timeDisappear - m_timeFadeOut);
    if (m_timeFadeIn > 0 && t < fadeInEnd) {
        // Appearing at 10 with a fade-in of 2, time 11 gives 1 - (12 - 11) / 2 = 0.5. Where the
        // fades overlap, the fade-in wins because it is tested first.
        alpha = static_cast<float>(1.0 - (fadeInEnd - t) / m_timeFadeIn);
        blend = true;
    } else if (m_timeFadeOut > 0 && m_timeDisappear >= 0 && t > fadeOutStart) {
        // The fade-out blends like the fade-in; without a disappear time there is nothing to fade to.
        alpha = static_cast<float>((m_timeDisappear - t) / m_timeFadeOut);
        blend = true;
    }
    return true;
}

void CEntityCaption::Draw(const double* time, float a, float b)
{
    if (!time) return;
    float alpha = m_color[3];
    bool blend = false;
    if (!DrawState(*time, alpha, blend)) return;
    m_color[3] = alpha;

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glColor4fv(m_color);
    // Set before Render, which creates the GL objects, so that DeleteFont retires this renderer
    // instead of deleting it.
    m_fontDrawn = true;
    glTranslatef(0, static_cast<float>(static_cast<uint32_t>(m_horizontalPosition)),
                 static_cast<float>(static_cast<uint32_t>(m_verticalPosition)));
    // These two turns stand the text upright, running along +y with its top towards +z. Then b
    // turns it about its upright axis, with no turn at 90, and a tilts it about its baseline.
    glRotatef(90, 0, 0, 1);
    glRotatef(90, 1, 0, 0);
    glRotatef(b - 90, 0, 1, 0);
    glRotatef(a, 1, 0, 0);
    glScalef(static_cast<float>(m_scale), static_cast<float>(m_scale), 1);
    if (m_textLines.empty()) {
        m_font->Render(m_text.c_str());
    } else {
        // With a line height of 28 and a spacing of 1 the step is 28 / 700 / 0.002 = 20, in units
        // that m_scale then scales.
        const float step = m_font->LineHeight() * static_cast<float>(static_cast<uint32_t>(m_spacingVertical)) / 700.0f / 0.002f;
        for (const std::string& line : m_textLines) {
            // The push and pop undo any matrix change made by Render, while the translation after
            // them accumulates, putting each line one step below the last.
            glPushMatrix();
            m_font->Render(line.c_str());
            glPopMatrix();
            glTranslatef(0, -step, 0);
        }
    }
    glPopMatrix();
    glDisable(GL_BLEND);
    // FTGL leaves its glyph texture bound; nothing drawn after the caption should inherit it.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void InstallNetworkCaptionHooks()
{
    NetworkCaptionHooks hooks;
    hooks.create = []() -> CEntityCaption* { return new CEntityCaption(0); };
    hooks.destroy = [](CEntityCaption* caption) { delete caption; };
    hooks.apply = [](CEntityCaption* caption, const NetworkCaptionStyle& style) {
        // Compared before the style is copied in, or the size would always look unchanged. After a
        // fallback the stored name is "arial.ttf", so a missing face calls SetFont on each apply,
        // and CreateFont keeps the renderer if the file is the same.
        const bool newFont = caption->FontName() != style.font_name || caption->FontSize() != style.font_size;
        for (int i = 0; i < 4; ++i) caption->Color()[i] = style.color[i];
        caption->HorizantalPosition() = style.horizontal_position;
        caption->VerticalPosition() = style.vertical_position;
        caption->SpacingVertical() = style.spacing_vertical;
        caption->Scale() = style.scale;
        // The size must be in place before SetFont, which builds the renderer from it.
        caption->FontSize() = style.font_size;
        caption->RenderingEnabled() = style.rendering_enabled;
        if (newFont) caption->SetFont(style.font_name);
    };
    hooks.reload_font = [](CEntityCaption* caption) { caption->ReloadFont(); };
    SetNetworkCaptionHooks(hooks);
}

