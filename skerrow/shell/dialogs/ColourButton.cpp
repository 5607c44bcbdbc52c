/*
 * Draws a push button filled with a chosen colour and tracks hovering by itself. The setters only
 * store colours, so a caller must ask for the repaint; paintEvent then takes the fill from
 * FillColor. The first mouse move sets the hover state and starts a timer, and the timer clears
 * that state once the cursor is outside.
 */
#include "shell/dialogs/ColourButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimerEvent>

// Red is in the lowest byte: 0x00336699 gives red 153, green 102, blue 51. The top byte is
// ignored.
QColor ColorFromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The reverse packing; alpha is dropped.
uint32_t ColorRefFromColor(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent)
{
    // Mouse moves arrive without a pressed button too: they start the hover state.
    setMouseTracking(true);
    // Keeps Return in a dialog from pressing this button.
    setAutoDefault(false);
}

void CColorButton::SetColors(uint32_t normalText, uint32_t normalBackground, uint32_t hoverText,
                             uint32_t hoverBackground)
{
    m_clrNormalText = normalText;
    m_clrNormalBackground = normalBackground;
    m_clrHoverText = hoverText;
    m_clrHoverBackground = hoverBackground;
    // Until this is set, hovering changes neither the fill nor the text colour.
    m_bHoverColorsSet = true;
}

void CColorButton::SetDisabledColors(uint32_t text, uint32_t background)
{
    m_clrDisabledText = text;
    m_clrDisabledBackground = background;
}

void CColorButton::SetBackgroundColor(uint32_t background) { m_clrNormalBackground = background; }

// Disabled wins over hovered, and hovered over normal.
uint32_t CColorButton::FillColor() const
{
    if (!isEnabled()) return m_clrDisabledBackground;
    if (m_bHovered && m_bHoverColorsSet) return m_clrHoverBackground;
    return m_clrNormalBackground;
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the frame; text and icon would be covered by the fill below.
    option.text.clear();
    option.icon = QIcon();
    if (isDown()) option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const QRect inner = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
    painter.fillRect(inner, ColorFromColorRef(FillColor()));

    const QString caption = text();
    if (caption.isEmpty()) return;
    const QFontMetrics metrics(font());
    const QSize extent(metrics.horizontalAdvance(caption), metrics.height());
    // Centre of the filled rectangle (right and bottom exclusive) less half the text's extent.
    const int cx = (inner.left() + inner.left() + inner.width()) / 2;
    // For an inner left of 2 and width of 36, cx is 20; text 10 wide then starts at 15.
    const int cy = (inner.top() + inner.top() + inner.height()) / 2;
    QPoint at(cx - extent.width() / 2, cy - extent.height() / 2);
    if (isDown()) at += QPoint(1, 1);
    const QRect box(at, extent);
    if (!isEnabled()) {
        // Embossed: a light copy one pixel down and right under the disabled colour.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
        painter.setPen(ColorFromColorRef(m_clrDisabledText));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
        return;
    }
    const bool hoverText = m_bHovered && m_bHoverColorsSet;
    painter.setPen(ColorFromColorRef(hoverText ? m_clrHoverText : m_clrNormalText));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, caption);
}

void CColorButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bHovered) {
        m_bHovered = 1;
        update();
        // Started once per hover, as further moves find m_bHovered already set.
        m_hoverTimer.start(m_nTimerPeriod, this);
    }
    QPushButton::mouseMoveEvent(event);
}

void CColorButton::timerEvent(QTimerEvent* event)
{
    // Timers of the base class, such as auto-repeat, must still reach it.
    if (event->timerId() != m_hoverTimer.timerId()) {
        QPushButton::timerEvent(event);
        return;
    }
    // The mouse may have left without a move over the button: the cursor decides.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_bHovered = 0;
        m_hoverTimer.stop();
        update();
    }
}
