// The colour swatch button: what it paints in each state and how it tracks the mouse.
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "shell/dialogs/ColourButton.h"
#include "support/OffscreenQtApp.h"

namespace {

uint32_t CentrePixel(CColorButton& button)
{
    const QImage image = button.grab().toImage();
    return ColorRefFromColor(image.pixelColor(image.width() / 2, image.height() / 2));
}

void MoveOver(CColorButton& button, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(button.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &move);
}

// Top-left corner of the pure red pixels (the caption's colour in the test), or (-1, -1).
QPoint RedTextCorner(CColorButton& button)
{
    const QImage image = button.grab().toImage();
    QPoint corner(-1, -1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 200 || c.green() > 80 || c.blue() > 80) continue;
            if (corner.x() < 0 || x < corner.x()) corner.setX(x);
            if (corner.y() < 0 || y < corner.y()) corner.setY(y);
        }
    return corner;
}

}  // namespace

TEST(ColourButton, PaintsTheColourOfItsState)
{
    testsupport::OffscreenQtApp();
    QWidget owner;
    auto* button = new CColorButton(&owner);
    button->setGeometry(10, 10, 60, 24);
    owner.show();

    // The owner's order: background, disabled pair, repaint.
    button->SetBackgroundColor(0x2080F0);
    button->SetDisabledColors(0x2080F0, 0x2080F0);
    button->update();
    EXPECT_EQ(CentrePixel(*button), 0x2080F0u);

    // Hovered without a hover pair of its own: still the colour it stands for.
    MoveOver(*button, QPoint(30, 12));
    ASSERT_TRUE(button->IsHovered());
    EXPECT_EQ(CentrePixel(*button), 0x2080F0u);
    button->SetColors(0, 0x2080F0, 0, 0x00FF00);
    EXPECT_EQ(CentrePixel(*button), 0x00FF00u);

    // Disabled: the disabled pair whatever the hover state.
    button->SetDisabledColors(0x101010, 0x404040);
    button->setEnabled(false);
    EXPECT_EQ(CentrePixel(*button), 0x404040u);

    // An empty caption paints frame and fill only; a caption is drawn over the fill.
    button->setEnabled(true);
    button->SetColors(0, 0x2080F0, 0, 0x2080F0);
    const QImage plain = button->grab().toImage();
    button->setText(QStringLiteral("W"));
    EXPECT_NE(button->grab().toImage(), plain);
}

TEST(ColourButton, HoverEndsAtTheTimerTickAfterTheCursorLeaves)
{
    testsupport::OffscreenQtApp();
    QWidget owner;
    auto* button = new CColorButton(&owner);
    button->setGeometry(10, 10, 60, 24);
    owner.show();
    testsupport::PumpEvents(5);

    QCursor::setPos(button->mapToGlobal(QPoint(30, 12)));
    MoveOver(*button, QPoint(30, 12));
    EXPECT_TRUE(button->IsHovered());
    EXPECT_TRUE(button->HoverTimerActive());
    MoveOver(*button, QPoint(31, 13));  // a further move starts nothing new
    EXPECT_TRUE(button->HoverTimerActive());

    // The cursor is still over the button: the ticks keep the hover state.
    testsupport::PumpEvents(40);
    EXPECT_TRUE(button->IsHovered());

    // Leaving ends it at the next tick, not at once.
    QCursor::setPos(owner.mapToGlobal(QPoint(200, 200)));
    EXPECT_TRUE(button->IsHovered());
    EXPECT_TRUE(testsupport::PumpUntil([button] { return !button->IsHovered(); }, 10000));
    EXPECT_FALSE(button->HoverTimerActive());
}

TEST(ColourButton, PressedCaptionMovesOnePixelRightAndDown)
{
    testsupport::OffscreenQtApp();
    QWidget owner;
    auto* button = new CColorButton(&owner);
    button->setGeometry(10, 10, 80, 30);
    button->setText(QStringLiteral("WW"));
    button->SetColors(0x0000FF, 0xFFFFFF, 0x0000FF, 0xFFFFFF);
    owner.show();
    const QPoint up = RedTextCorner(*button);
    ASSERT_GE(up.x(), 0);
    button->setDown(true);
    EXPECT_EQ(RedTextCorner(*button), up + QPoint(1, 1));
}
