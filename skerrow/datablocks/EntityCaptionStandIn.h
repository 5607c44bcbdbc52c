/*
 * Holds a caption's text, placement, timing and colour as plain values that callers change through
 * the returned references. Nothing is checked or recomputed on such a write. Colour also converts
 * to and from a packed integer, and the font calls only record a name.
 */
#pragma once
// The caption record until the scene's drawable caption (scene/EntityCaption.h) is in the tree:
// the same fields and accessors, without a font renderer.
#include <cstdint>
#include <string>
#include <vector>

class CEntityCaption {
public:
    explicit CEntityCaption(int flag = 0) : m_flag(flag) {}
    virtual ~CEntityCaption() = default;

    int32_t& HorizantalPosition() { return m_horizontalPosition; }
    int32_t& VerticalPosition() { return m_verticalPosition; }
    int32_t& SpacingVertical() { return m_spacingVertical; }
    double& Scale() { return m_scale; }
    int& FontSize() { return m_fontSize; }
    std::vector<std::string>& TextLines() { return m_textLines; }
    std::string& Text() { return m_text; }
    std::string& FontName() { return m_fontName; }
    // Returns the array by reference, so callers write all four components in place.
    float (&Color())[4] { return m_color; }
    double& TimeAppear() { return m_timeAppear; }
    double& TimeDisappear() { return m_timeDisappear; }
    double& TimeFadeIn() { return m_timeFadeIn; }
    double& TimeFadeOut() { return m_timeFadeOut; }
    int& RenderingEnabled() { return m_renderingEnabled; }

    // Packs the first component into the lowest byte and cuts fractions: {1, 0.5, 0} gives 255 and
    // 127, so 0x00007FFF. The fourth component is left out.
    uint32_t GetColor() const
    {
        uint32_t c = 0;
        for (int i = 0; i < 3; ++i)
            c |= (static_cast<uint32_t>(static_cast<int>(m_color[i] * 255.0f)) & 0xFFu) << (8 * i);
        return c;
    }
    // The top byte of the argument is ignored and the fourth component keeps its value.
    void SetColor(uint32_t color)
    {
        for (int i = 0; i < 3; ++i) m_color[i] = static_cast<float>((color >> (8 * i)) & 0xFFu) / 255.0f;
    }
    // The unnamed second argument has no effect, and the result is 1 for whatever name is given.
    int SetFont(const std::string& faceName, int = 0)
    {
        m_fontName = faceName;
        return 1;
    }
    int ReloadFont() { return SetFont(m_fontName); }
    int Flag() const { return m_flag; }

private:
    float m_color[4] = {0, 0, 0, 1};
    int32_t m_horizontalPosition = 0;
    int32_t m_verticalPosition = 0;
    int32_t m_spacingVertical = 1;
    double m_scale = 1.0;
    int m_fontSize = 30;
    std::vector<std::string> m_textLines;
    std::string m_text;
    std::string m_fontName = "arial";
    double m_timeAppear = -1;
    double m_timeDisappear = -1;
    double m_timeFadeIn = -1;
    double m_timeFadeOut = -1;
    int m_flag = 0;
    int m_renderingEnabled = 0;
};
