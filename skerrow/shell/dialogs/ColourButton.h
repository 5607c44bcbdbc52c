#pragma once
// A push button that paints itself as a colour swatch, for the dialogs that edit colours. The
// owning dialog handles the click (it opens a colour chooser); the button only paints one of
// three colour pairs (normal, hovered, disabled) and tracks whether the mouse is over it.
//
// Owner's calling order after every colour change: SetBackgroundColor(c), SetDisabledColors(c, c),
// then update() so the button repaints.
#include <QBasicTimer>
#include <QColor>
#include <QPushButton>

#include <cstdint>

// Colours are COLORREF values: red in the low byte, blue in bits 16 to 23.
QColor ColorFromColorRef(uint32_t colorRef);
uint32_t ColorRefFromColor(const QColor& color);

class CButtonColors {
public:
    CButtonColors() = default;
    virtual ~CButtonColors() = default;

    // Nothing sets the text colours or the hover pair in the dialogs that own these buttons:
    // until SetColors is called a hovered button shows its normal colours, so a swatch always
    // shows the colour it stands for.
    uint32_t m_clrNormalText = 0x000000;
    uint32_t m_clrNormalBackground = 0xF0F0F0;
    uint32_t m_clrDisabledText = 0x808080;
    uint32_t m_clrDisabledBackground = 0xF0F0F0;
    uint32_t m_clrHoverText = 0x000000;
    uint32_t m_clrHoverBackground = 0xF0F0F0;
    int m_nTimerId = 1;
    int m_nTimerPeriod = 10;  // ms
    int m_bHovered = 0;
    bool m_bHoverColorsSet = false;
};

class CColorButton : public QPushButton, public CButtonColors {
public:
    explicit CColorButton(QWidget* parent = nullptr);
    ~CColorButton() override = default;

    void SetColors(uint32_t normalText, uint32_t normalBackground, uint32_t hoverText, uint32_t hoverBackground);
    void SetDisabledColors(uint32_t text, uint32_t background);
    void SetBackgroundColor(uint32_t background);

    bool IsHovered() const { return m_bHovered != 0; }
    bool HoverTimerActive() const { return m_hoverTimer.isActive(); }
    // The fill colour the button paints in its present state.
    uint32_t FillColor() const;

    // Frame, fill and (centred, if any) text, as the state asks.
    static constexpr int kEdge = 2;  // width of the frame's edge inside the button

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_hoverTimer;
};
