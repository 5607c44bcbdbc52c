#pragma once
// The text caption drawn beside a playback or network craft: text or text lines, colour,
// placement, scale, font, and the times at which it appears, fades and disappears.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FTFont;

class CEntityCaption {
public:
    enum FontKind { kTextureFont = 0, kPolygonFont = 1, kExtrudedFont = 2 };

    explicit CEntityCaption(int flag = 0);
    CEntityCaption(const CEntityCaption& o);
    CEntityCaption& operator=(const CEntityCaption& o);
    virtual ~CEntityCaption();

    int32_t& HorizantalPosition() { return m_horizontalPosition; }
    int32_t& VerticalPosition() { return m_verticalPosition; }
    int32_t& SpacingVertical() { return m_spacingVertical; }
    double& Scale() { return m_scale; }
    int& FontSize() { return m_fontSize; }
    std::vector<std::string>& TextLines() { return m_textLines; }
    std::string& Text() { return m_text; }
    std::string& FontName() { return m_fontName; }
    float (&Color())[4] { return m_color; }
    double& TimeAppear() { return m_timeAppear; }
    double& TimeDisappear() { return m_timeDisappear; }
    double& TimeFadeIn() { return m_timeFadeIn; }
    double& TimeFadeOut() { return m_timeFadeOut; }
    int& RenderingEnabled() { return m_renderingEnabled; }

    // Red, green, blue as bytes 0, 1, 2 (red lowest); SetColor keeps the alpha.
    uint32_t GetColor() const;
    void SetColor(uint32_t color);

    // Creates the renderer of the kind (0 texture, 1 polygon, 2 extruded) for the face. Returns
    // 1 when the face's own file was used; 0 when it was not found and DejaVu Sans stood in, with
    // message naming what was missing. A renderer already made from the same file, of the same
    // kind and at the caption's font size is kept, with the glyphs it has made.
    int CreateFont(const std::string& faceName, std::string& message, int kind);
    int SetFont(const std::string& faceName, int ignored = 0);
    int ReloadFont() { return SetFont(m_fontName); }
    FTFont* GetFont() const { return m_font; }
    FTFont*& Font() { return m_font; }
    int Flag() const { return m_flag; }

    // time: the current time in seconds; a and b: the caption's tilt and turn in degrees.
    void Draw(const double* time, float a, float b);

    // What Draw would do at time t: false when nothing is drawn; alpha and blend as it would
    // set them (alpha untouched outside a fade).
    bool DrawState(double t, float& alpha, bool& blend) const;

private:
    void DeleteFont();
    void CopyStyle(const CEntityCaption& o);

    float m_color[4] = {0, 0, 0, 1};
    int32_t m_horizontalPosition = 0;
    int32_t m_verticalPosition = 0;
    int32_t m_spacingVertical = 1;
    double m_scale = 1.0;
    int m_fontSize = 30;
    std::vector<std::string> m_textLines;
    std::string m_text;
    std::string m_fontName = "arial";
    FTFont* m_font = nullptr;
    std::string m_fontPath;      // the file the renderer was made from
    int m_fontKind = kTextureFont;
    bool m_fontDrawn = false;    // it has rendered, so it holds objects of the view's GL context
    double m_timeAppear = -1;
    double m_timeDisappear = -1;
    double m_timeFadeIn = -1;
    double m_timeFadeOut = -1;
    int m_flag = 0;
    int m_renderingEnabled = 0;
};

// Lets the network session (world layer) make and style the caption its received craft carry.
void InstallNetworkCaptionHooks();

// A renderer that has drawn holds glyph textures (or display lists) of the view's GL context,
// which only that context can free: a caption lets go of such a renderer here, and the view
// deletes them while its context is current (each frame, at the end of a run and before the
// context goes). Renderers that never drew are deleted at once.
void ReleaseRetiredCaptionFonts();
// Renderers waiting for the view's context.
size_t RetiredCaptionFontCount();
