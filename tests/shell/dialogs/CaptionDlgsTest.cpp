// The two "Entity Caption" dialogs on an offscreen Qt platform: edits reach the caption at once,
// entries out of range are clamped, and the caller keeps the copy only on OK.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/dialogs/CaptionDlgs.h"

#include "engine/MessageReporter.h"
#include "shell/dialogs/ColourButton.h"
#include "shell/dialogs/FontSampleCombo.h"
#include "shell/dialogs/PlaybackConfigDlg.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenQtApp.h"
#include "world/GlobalState.h"
#include "support/ModalAnswer.h"

namespace {

// Drives the caption dialogs through their edits and sliders and reads the results from the
// caption object they were given. The fixture prepares one caption with known values and a fake UI
// port that records message boxes. Each test builds its dialog on that caption, and edits take
// effect when an edit finishes or a slider moves, without OK. The last test goes through the
// playback configuration dialog, where Cancel must leave the entity's caption alone.
class CaptionDialogs : public ::testing::Test {
protected:
    CaptionDialogs()
    {
        testsupport::OffscreenQtApp();
        caption.Text() = "Lead";
        caption.HorizantalPosition() = 10;
        caption.Scale() = 1.5;
        caption.TimeAppear() = 2;
    }

    // Stands in for a user who types and leaves the field: setText alone does not emit
    // editingFinished, so the signal is sent by hand.
    static void Type(QLineEdit* edit, const char* text)
    {
        edit->setText(QString::fromLatin1(text));
        emit edit->editingFinished();
    }

    // Declared before the object that installs it, so it is destroyed after that object.
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    CEntityCaption caption{0};
};

}  // namespace

TEST_F(CaptionDialogs, OpeningShowsTheCaption)
{
    CPlaybackCaptionDlg d(&caption);
    EXPECT_EQ(d.windowTitle(), "Entity Caption");
    EXPECT_EQ(d.TextEdit()->text(), "Lead");
    EXPECT_EQ(d.HorizontalEdit()->text(), "10");
    EXPECT_EQ(d.HorizontalSlider()->value(), 10);
    EXPECT_EQ(d.ScaleEdit()->text(), "1.5");
    // The scale slider counts tenths: 1.5 stands at 15.
    EXPECT_EQ(d.ScaleSlider()->value(), 15);
    EXPECT_EQ(d.SizeEdit()->text(), "30");
    EXPECT_EQ(d.TimeEdit(0)->text(), "2");
    // Time edits 0 to 3 are appear, disappear, fade-in and fade-out. The fixture sets the first
    // alone, so this one shows the caption's own initial -1.
    EXPECT_EQ(d.TimeEdit(1)->text(), "-1");
    EXPECT_EQ(d.ColourButton()->m_clrNormalBackground, caption.GetColor());
    // The dialog edits the caller's object itself, so the caption must outlive it.
    EXPECT_EQ(d.GetCaption(), &caption);
    // Opening changes nothing.
    EXPECT_EQ(caption.HorizantalPosition(), 10);
    EXPECT_DOUBLE_EQ(caption.Scale(), 1.5);
}

TEST_F(CaptionDialogs, EntriesAreClamped)
{
    CPlaybackCaptionDlg d(&caption);
    // The rows run in order and build on each other: "abc" shows 42 because the row before stored
    // 42, and "3x" falls back to the 2.25 just entered. A scale of 2.25 makes 22.5 tenths, so the
    // slider stands at 22 while the edit keeps 2.25.
    struct Case {
        QLineEdit* edit;
        QSlider* slider;
        const char* typed;
        const char* shown;
        int position;
    } cases[] = {
        {d.HorizontalEdit(), d.HorizontalSlider(), "150", "100", 100},
        {d.HorizontalEdit(), d.HorizontalSlider(), "-5", "0", 0},
        {d.VerticalEdit(), d.VerticalSlider(), "42", "42", 42},
        {d.VerticalEdit(), d.VerticalSlider(), "abc", "42", 42},  // no number: the value stays
        {d.VerticalEdit(), d.VerticalSlider(), "4,5", "42", 42},  // no whole number
        {d.ScaleEdit(), d.ScaleSlider(), "2.5", "2.5", 25},
        {d.ScaleEdit(), d.ScaleSlider(), "2,25", "2.25", 22},  // a decimal comma, never 2
        {d.ScaleEdit(), d.ScaleSlider(), "3x", "2.25", 22},
        {d.ScaleEdit(), d.ScaleSlider(), "12", "10", 100},
        {d.SizeEdit(), d.SizeSlider(), "0", "1", 1},
        {d.SizeEdit(), d.SizeSlider(), "letters", "1", 1},
        {d.SizeEdit(), d.SizeSlider(), "300", "200", 200},
    };
    for (const Case& c : cases) {
        Type(c.edit, c.typed);
        EXPECT_EQ(c.edit->text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(c.slider->value(), c.position) << c.typed;
    }
    EXPECT_EQ(caption.HorizantalPosition(), 0);
    EXPECT_EQ(caption.VerticalPosition(), 42);
    EXPECT_DOUBLE_EQ(caption.Scale(), 10);
    EXPECT_EQ(caption.FontSize(), 200);

    Type(d.ScaleEdit(), "2.5");
    EXPECT_DOUBLE_EQ(caption.Scale(), 2.5);
    // The other direction: 7 tenths become 0.7 in both the caption and the edit.
    d.ScaleSlider()->setValue(7);
    EXPECT_DOUBLE_EQ(caption.Scale(), 0.7);
    EXPECT_EQ(d.ScaleEdit()->text(), "0.7");
    d.HorizontalSlider()->setValue(33);
    EXPECT_EQ(caption.HorizantalPosition(), 33);
    EXPECT_EQ(d.HorizontalEdit()->text(), "33");
    d.SizeSlider()->setValue(48);
    EXPECT_EQ(caption.FontSize(), 48);
}

TEST_F(CaptionDialogs, TextTimesAndColour)
{
    CPlaybackCaptionDlg d(&caption);
    Type(d.TextEdit(), "first");
    EXPECT_EQ(caption.Text(), "first");
    // The caption takes the text up to the line break. The handler is called directly because
    // setText does not trigger it.
    d.TextEdit()->setText(QStringLiteral("one\ntwo"));
    d.OnKillFocusText();
    EXPECT_EQ(caption.Text(), "one");

    Type(d.TimeEdit(0), "10");
    Type(d.TimeEdit(1), "-3");  // unchecked: a negative time leaves the event unset
    Type(d.TimeEdit(2), "2");
    Type(d.TimeEdit(3), "4.5");
    EXPECT_DOUBLE_EQ(caption.TimeAppear(), 10);
    EXPECT_DOUBLE_EQ(caption.TimeDisappear(), -3);
    EXPECT_DOUBLE_EQ(caption.TimeFadeIn(), 2);
    EXPECT_DOUBLE_EQ(caption.TimeFadeOut(), 4.5);
    // A decimal comma is a decimal mark; text that is no number leaves the time and says so.
    CMessageWindowHistory::Instance().Clear();
    Type(d.TimeEdit(2), "2,75");
    Type(d.TimeEdit(3), "4.5s");
    EXPECT_DOUBLE_EQ(caption.TimeFadeIn(), 2.75);
    EXPECT_DOUBLE_EQ(caption.TimeFadeOut(), 4.5);
    // The refused entry is also replaced in the edit, so field and caption agree again.
    EXPECT_EQ(d.TimeEdit(3)->text(), "4.5");
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("Caption fade-out time: \"4.5s\" is not a number; it stays 4.5"),
              std::string::npos);

    // A distinct fourth component shows that choosing a colour replaces the first three and leaves
    // this one.
    caption.Color()[3] = 0.5f;
    // Replaces the colour picker, so no window opens. The packed value has red in the low byte:
    // red 0x00, green 0x80 and blue 0xFF give 0xFF8000.
    d.chooseColour = [](const QColor&) { return QColor(0x00, 0x80, 0xFF); };
    d.ColourButton()->click();
    EXPECT_EQ(caption.GetColor(), 0xFF8000u);
    EXPECT_FLOAT_EQ(caption.Color()[3], 0.5f);
    EXPECT_EQ(d.ColourButton()->m_clrNormalBackground, 0xFF8000u);
    // An invalid QColor is what Qt's colour dialog returns on cancel; the old colour must stay.
    d.chooseColour = [](const QColor&) { return QColor(); };
    d.OnTextColor();
    EXPECT_EQ(caption.GetColor(), 0xFF8000u);
}

TEST_F(CaptionDialogs, UnknownFontRevertsToArial)
{
    CPlaybackCaptionDlg d(&caption);
    d.FontBox()->addItem(QStringLiteral("No Such Face Tovrek"));
    // The new item is last, and selecting it fires the font change under test.
    d.FontBox()->setCurrentIndex(d.FontBox()->count() - 1);
    // Stops the test here if no box appeared, since back() on an empty vector is undefined.
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "Unable to find font file: No Such Face Tovrek\nReverting to Arial.");
    EXPECT_EQ(caption.FontName(), "arial.ttf");
    EXPECT_NE(d.FontBox()->currentText(), "No Such Face Tovrek");
}

TEST_F(CaptionDialogs, NetworkDialogHasNoTextOrTimes)
{
    CNetworkCaptionDlg d(&caption);
    // The four edits leave no room for a text field or the four times.
    EXPECT_EQ(d.findChildren<QLineEdit*>().size(), 4);  // positions, scale, size
    Type(d.VerticalEdit(), "150");
    EXPECT_EQ(caption.VerticalPosition(), 100);
    EXPECT_EQ(caption.Text(), "Lead");
}

// The playback dialog's caption button with the real caption dialog: Cancel keeps the entity's
// caption, OK takes the edits.
TEST_F(CaptionDialogs, CancelLeavesTheCallersCaption)
{
    zephro_global_clear();
    G.n_user_data = 2;
    std::vector<CPlaybackEntity> entities;
    entities.emplace_back(1);
    CPlaybackConfigDlg config(&entities);
    ASSERT_TRUE(config.OnInitDialog());
    // Cancel goes first, while the entity still has its initial 0 and "#1"; after OK the accepted
    // values would hide whether Cancel kept anything.
    for (bool accept : {false, true}) {
        // The answer is set up before OnCaption, which returns once the dialog has been closed.
        // Both passes make the same edits and differ in how they close.
        testsupport::AnswerModal<CPlaybackCaptionDlg>([accept](CPlaybackCaptionDlg& dialog) {
            CPlaybackCaptionDlg* d = &dialog;
            Type(d->HorizontalEdit(), "77");
            Type(d->TextEdit(), "Wingman");
            if (accept) d->accept();
            else d->reject();
        });
        config.OnCaption();
        EXPECT_EQ(entities[0].Caption.HorizantalPosition(), accept ? 77 : 0);
        EXPECT_EQ(entities[0].Caption.Text(), accept ? "Wingman" : "#1");
    }
}
