/*
 * Runs the caption dialogs as two views of one caption, an edit field and a slider for each
 * number, which must show the same value. A finished edit is parsed, clamped where it has a range,
 * pushed to the slider and its field, and stored in the caption; a moved slider goes the other way
 * through OnHScroll. The base constructor only builds and connects the controls; the derived
 * constructors then call OnInitDialog to fill them. The caption is held by plain pointer, so it
 * must outlive the dialog.
 */
#include "shell/dialogs/CaptionDlgs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <FTGL/ftgl.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/MessageReporter.h"
#include "engine/UiPort.h"
#include "platform/TypedNumber.h"
#include "shell/dialogs/ColourButton.h"
#include "shell/dialogs/FontSampleCombo.h"

namespace {

QString FormatInt(int v) { return QString::number(v); }

// Six significant digits without trailing zeros: 2.5 gives "2.5" and 1234.5678 gives "1234.57". It
// also hides the binary remainder of a slider step, so 3 * 0.1 reads "0.3".
QString FormatG(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return QString::fromLatin1(buf);
}

// Needs lo <= hi. With 0 and 100, a typed 150 becomes 100 and -5 becomes 0.
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The whole number typed into edit, or current when it holds none (the refusal is logged).
int TypedWhole(const QLineEdit* edit, const char* field, int current)
{
    const std::string text = edit->text().toStdString();
    // The parsed number comes back without a range check, so callers clamp it themselves. The
    // fallback passes through the same clamp.
    if (const std::optional<int> typed = platform::ParseTypedWholeNumber(text)) return *typed;
    LogLine(platform::RefusedEntryText(field, text, std::to_string(current), true));
    return current;
}

// The number typed into edit, or current when it holds none (the refusal is logged).
double TypedNumber(const QLineEdit* edit, const char* field, double current)
{
    const std::string text = edit->text().toStdString();
    if (const std::optional<double> typed = platform::ParseTypedNumber(text)) return *typed;
    LogLine(platform::RefusedEntryText(field, text, FormatG(current).toStdString()));
    return current;
}

// The slider starts without a parent; it gets one when the grid that holds it joins the dialog's
// layout.
QSlider* MakeSlider(int lo, int hi)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(lo, hi);
    return slider;
}

// Moves a slider without running OnHScroll. Otherwise a typed scale of 2.57, shown at slider
// position 25, would come straight back into the caption as 2.5. A position outside the slider's
// range is held at its nearer end.
void SetSlider(QSlider* slider, int position)
{
    const QSignalBlocker block(slider);
    slider->setValue(position);
}

}  // namespace

CCaptionDlgBase::CCaptionDlgBase(CEntityCaption* caption, QWidget* parent, bool withTextAndTimes)
    : QDialog(parent), m_pCaption(caption)
{
    setWindowTitle(QStringLiteral("Entity Caption"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    // With false, m_textEdit and m_timeEdits stay null, so only the playback dialog may touch
    // them.
    if (withTextAndTimes) {
        auto* row = new QFormLayout;
        m_textEdit = new QLineEdit;
        row->addRow(QStringLiteral("Caption"), m_textEdit);
        layout->addLayout(row);
    } else {
        layout->addWidget(new QLabel(QStringLiteral("The caption for a network object is its \"Simulation ID\".")));
    }

    auto* grid = new QGridLayout;
    int r = 0;
    // The slider and edit are references to the member pointers, so each call fills in two members
    // as well as the next grid row.
    auto addRow = [&](const char* label, QSlider*& slider, QLineEdit*& edit, int lo, int hi) {
        slider = MakeSlider(lo, hi);
        edit = new QLineEdit;
        edit->setMaximumWidth(70);
        grid->addWidget(new QLabel(QString::fromLatin1(label)), r, 0);
        grid->addWidget(slider, r, 1);
        grid->addWidget(edit, r, 2);
        ++r;
    };
    addRow("Position Horizantal", m_horizontalSlider, m_horizontalEdit, 0, 100);
    addRow("Position Vertical", m_verticalSlider, m_verticalEdit, 0, 100);
    // The slider counts tenths: 1 to 100 stands for a scale of 0.1 to 10.
    addRow("Scale", m_scaleSlider, m_scaleEdit, 1, 100);
    addRow("Character Size", m_sizeSlider, m_sizeEdit, 1, 200);
    m_fontBox = new CFontSampleCombo;
    m_fontBox->SetSampleText(QStringLiteral("A"));
    m_fontBox->SetFontHeight(19, false);
    m_fontBox->SetPreviewStyle(2, false);
    grid->addWidget(new QLabel(QStringLiteral("Font")), r, 0);
    grid->addWidget(m_fontBox, r, 1, 1, 2);
    ++r;
    m_colourButton = new CColorButton;
    m_colourButton->setMinimumWidth(40);
    grid->addWidget(new QLabel(QStringLiteral("Text Color")), r, 0);
    grid->addWidget(m_colourButton, r, 1);
    layout->addLayout(grid);

    if (withTextAndTimes) {
        auto* times = new QFormLayout;
        // The order here fixes the indexes into m_timeEdits that InitTextAndTimes and the playback
        // handlers rely on.
        const char* labels[4] = {"Time Appear", "Time Disappear", "Fade-In Length", "Fade-Out Length"};
        for (int i = 0; i < 4; ++i) {
            m_timeEdits[i] = new QLineEdit;
            times->addRow(QString::fromLatin1(labels[i]), m_timeEdits[i]);
        }
        layout->addLayout(times);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // editingFinished comes on Return or on loss of focus, not on setText, so the handlers can
    // rewrite their own field without being called again.
    connect(m_horizontalEdit, &QLineEdit::editingFinished, this, [this] { OnKillFocusHorizontal(); });
    connect(m_verticalEdit, &QLineEdit::editingFinished, this, [this] { OnKillFocusVertical(); });
    connect(m_scaleEdit, &QLineEdit::editingFinished, this, [this] { OnKillFocusScale(); });
    connect(m_sizeEdit, &QLineEdit::editingFinished, this, [this] { OnKillFocusCharacterSize(); });
    // The lambda copies the slider pointer, so each connection keeps telling OnHScroll which of
    // the four has moved.
    for (QSlider* slider : {m_horizontalSlider, m_verticalSlider, m_scaleSlider, m_sizeSlider})
        connect(slider, &QSlider::valueChanged, this, [this, slider](int v) { OnHScroll(slider, v); });
    connect(m_colourButton, &QPushButton::clicked, this, [this] { OnTextColor(); });
    connect(m_fontBox, &QComboBox::currentIndexChanged, this, [this](int line) { OnSelChangeFont(line); });
}

void CCaptionDlgBase::OnInitDialog()
{
    CEntityCaption& c = *m_pCaption;
    {
        // Filling the list and choosing a line both change the current index. Unblocked, that
        // would run OnSelChangeFont and create a font merely because the dialog opened.
        const QSignalBlocker block(m_fontBox);
        m_fontBox->FillFonts();
        m_fontBox->setCurrentIndex(FindFontLine(QString::fromStdString(c.FontName())));
    }
    // Virtual: the playback dialog fills its text and times here, the network dialog does nothing.
    InitTextAndTimes();
    m_sizeEdit->setText(FormatInt(c.FontSize()));
    SetSlider(m_sizeSlider, c.FontSize());
    m_verticalEdit->setText(FormatInt(c.VerticalPosition()));
    SetSlider(m_verticalSlider, c.VerticalPosition());
    m_horizontalEdit->setText(FormatInt(c.HorizantalPosition()));
    SetSlider(m_horizontalSlider, c.HorizantalPosition());
    m_scaleEdit->setText(FormatG(c.Scale()));
    // Truncated to whole tenths: 2.57 puts the slider at 25 while the edit still shows 2.57. A
    // scale above 10 leaves the slider at its end, 100.
    SetSlider(m_scaleSlider, static_cast<int>(c.Scale() * 10));
    ShowColour();
}

// The first line that starts with the name, without regard to case, searching from line 1 to the
// end and then line 0; -1 when none does.
int CCaptionDlgBase::FindFontLine(const QString& name) const
{
    const int n = m_fontBox->count();
    if (n == 0) return -1;
    for (int k = 1; k <= n; ++k) {
        const int line = k % n;
        if (m_fontBox->itemText(line).startsWith(name, Qt::CaseInsensitive)) return line;
    }
    return -1;
}

// The disabled colours are set as well, so the button shows the caption's colour whether or not it
// is enabled. The button's setters only store values; update() asks for the repaint.
void CCaptionDlgBase::ShowColour()
{
    const uint32_t colour = m_pCaption->GetColor();
    m_colourButton->SetBackgroundColor(colour);
    m_colourButton->SetDisabledColors(colour, colour);
    m_colourButton->update();
}

void CCaptionDlgBase::ApplyFontSize(int size)
{
    m_pCaption->FontSize() = size;
    // At 72 dots per inch one point is one pixel, so the size is in effect a pixel height. Without
    // a font the size is just stored. Both callers keep it within 1 to 200, so the cast to
    // unsigned loses nothing.
    if (FTFont* font = m_pCaption->GetFont()) font->FaceSize(static_cast<unsigned>(size), 72);
}

void CCaptionDlgBase::OnKillFocusHorizontal()
{
    // A refused entry falls back to the caption's present position, so the slider and field return
    // to what they showed for it.
    const int v = ClampInt(TypedWhole(m_horizontalEdit, "Caption horizontal position", m_pCaption->HorizantalPosition()), 0, 100);
    SetSlider(m_horizontalSlider, v);
    m_horizontalEdit->setText(FormatInt(v));
    m_pCaption->HorizantalPosition() = v;
}

void CCaptionDlgBase::OnKillFocusVertical()
{
    const int v = ClampInt(TypedWhole(m_verticalEdit, "Caption vertical position", m_pCaption->VerticalPosition()), 0, 100);
    SetSlider(m_verticalSlider, v);
    m_verticalEdit->setText(FormatInt(v));
    m_pCaption->VerticalPosition() = v;
}

void CCaptionDlgBase::OnKillFocusScale()
{
    double v = TypedNumber(m_scaleEdit, "Caption scale", m_pCaption->Scale());
    // Written as a negated comparison because NaN fails every ordering test; "v < 0" would let it
    // through.
    if (!(v >= 0)) v = 0;  // also NaN
    if (v > 10) v = 10;
    // The slider stops at 1, so a typed 0 shows there while the caption and the field keep 0.
    SetSlider(m_scaleSlider, static_cast<int>(v * 10));
    m_scaleEdit->setText(FormatG(v));
    m_pCaption->Scale() = v;
}

void CCaptionDlgBase::OnKillFocusCharacterSize()
{
    const int v = ClampInt(TypedWhole(m_sizeEdit, "Caption character size", m_pCaption->FontSize()), 1, 200);
    SetSlider(m_sizeSlider, v);
    m_sizeEdit->setText(FormatInt(v));
    // Goes through ApplyFontSize rather than storing the size alone, so that a font already
    // created is resized too.
    ApplyFontSize(v);
}

// No clamping is needed, since the slider's own range bounds the position. The edit is updated
// with setText, which does not start its OnKillFocus handler.
void CCaptionDlgBase::OnHScroll(QSlider* slider, int position)
{
    if (slider == m_horizontalSlider) {
        m_pCaption->HorizantalPosition() = position;
        m_horizontalEdit->setText(FormatInt(position));
    } else if (slider == m_verticalSlider) {
        m_pCaption->VerticalPosition() = position;
        m_verticalEdit->setText(FormatInt(position));
    } else if (slider == m_scaleSlider) {
        // Position 37 gives a scale of 3.7, the reverse of the times-ten step in OnInitDialog and
        // OnKillFocusScale.
        m_pCaption->Scale() = position * 0.1;
        m_scaleEdit->setText(FormatG(m_pCaption->Scale()));
    } else if (slider == m_sizeSlider) {
        m_sizeEdit->setText(FormatInt(position));
        ApplyFontSize(position);
    }
}

void CCaptionDlgBase::OnTextColor()
{
    const QColor initial = ColorFromColorRef(m_pCaption->GetColor());
    const QColor picked = chooseColour ? chooseColour(initial)
                                       : QColorDialog::getColor(initial, nullptr, QStringLiteral("Color"));
    // Cancelling leaves both the caption's colour and the button as they were.
    if (!picked.isValid()) return;
    m_pCaption->SetColor(ColorRefFromColor(picked));
    ShowColour();
}

void CCaptionDlgBase::OnSelChangeFont(int line)
{
    // An emptied list or a cleared selection reports line -1, which names no font.
    if (line < 0) return;
    const std::string name = m_fontBox->itemText(line).toStdString();
    std::string message;
    // A result of 0 means the font could not be created; any other result needs no further step
    // here.
    if (m_pCaption->CreateFont(name, message, CEntityCaption::kPolygonFont) == 0) {
        const std::string text = "Unable to find font file: " + name + "\nReverting to Arial.";
        if (UiPort* ui = GetUiPort()) ui->MessageBox(text, kMbOk);
        // The "arial" line, or no selection when the list has none.
        const QSignalBlocker block(m_fontBox);
        // Blocked so that the line is only shown. Otherwise the new selection would call this
        // method again and start another CreateFont.
        m_fontBox->setCurrentIndex(FindFontLine(QStringLiteral("arial")));
    }
}

CPlaybackCaptionDlg::CPlaybackCaptionDlg(CEntityCaption* caption, QWidget* parent)
    : CCaptionDlgBase(caption, parent, true)
{
    connect(m_timeEdits[0], &QLineEdit::editingFinished, this, [this] { OnKillFocusTimeAppear(); });
    connect(m_timeEdits[1], &QLineEdit::editingFinished, this, [this] { OnKillFocusTimeDisappear(); });
    connect(m_timeEdits[2], &QLineEdit::editingFinished, this, [this] { OnKillFocusFadeIn(); });
    connect(m_timeEdits[3], &QLineEdit::editingFinished, this, [this] { OnKillFocusFadeOut(); });
    connect(m_textEdit, &QLineEdit::editingFinished, this, [this] { OnKillFocusText(); });
    connect(FontBox(), &QComboBox::currentTextChanged, this,
            [this](const QString& name) { m_strFontName = name.toStdString(); });
    // Called here and not in the base constructor: while the base is being built, the virtual
    // InitTextAndTimes would still resolve to the empty base version, leaving the text and times
    // blank.
    OnInitDialog();
    // OnInitDialog blocks the font box's signals, so the connection above has not seen the
    // starting font; it is read once by hand.
    m_strFontName = FontBox()->currentText().toStdString();
}

void CPlaybackCaptionDlg::InitTextAndTimes()
{
    CEntityCaption& c = *m_pCaption;
    m_textEdit->setText(QString::fromStdString(c.Text()));
    const double times[4] = {c.TimeAppear(), c.TimeDisappear(), c.TimeFadeIn(), c.TimeFadeOut()};
    for (int i = 0; i < 4; ++i) m_timeEdits[i]->setText(FormatG(times[i]));
}

void CPlaybackCaptionDlg::OnKillFocusTimeAppear()
{
    // Unlike positions and sizes, the four times have no range: a number that parses is stored as
    // it is, and a refused one leaves the time unchanged. The field is then rewritten from the
    // caption, which also replaces refused text.
    m_pCaption->TimeAppear() = TypedNumber(m_timeEdits[0], "Caption time to appear", m_pCaption->TimeAppear());
    m_timeEdits[0]->setText(FormatG(m_pCaption->TimeAppear()));
}
void CPlaybackCaptionDlg::OnKillFocusTimeDisappear()
{
    m_pCaption->TimeDisappear() = TypedNumber(m_timeEdits[1], "Caption time to disappear", m_pCaption->TimeDisappear());
    m_timeEdits[1]->setText(FormatG(m_pCaption->TimeDisappear()));
}
void CPlaybackCaptionDlg::OnKillFocusFadeIn()
{
    m_pCaption->TimeFadeIn() = TypedNumber(m_timeEdits[2], "Caption fade-in time", m_pCaption->TimeFadeIn());
    m_timeEdits[2]->setText(FormatG(m_pCaption->TimeFadeIn()));
}
void CPlaybackCaptionDlg::OnKillFocusFadeOut()
{
    m_pCaption->TimeFadeOut() = TypedNumber(m_timeEdits[3], "Caption fade-out time", m_pCaption->TimeFadeOut());
    m_timeEdits[3]->setText(FormatG(m_pCaption->TimeFadeOut()));
}

void CPlaybackCaptionDlg::OnKillFocusText()
{
    // Only the first line counts, as a single-line edit would hold it.
    const QString text = m_textEdit->text();
    // Cuts at the first carriage return or line feed, so "one\ntwo" is stored as "one". The edit
    // itself is not rewritten.
    m_pCaption->Text() = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).toStdString();
}

CNetworkCaptionDlg::CNetworkCaptionDlg(CEntityCaption* caption, QWidget* parent)
    : CCaptionDlgBase(caption, parent, false)
{
    // Everything OnInitDialog fills for this dialog exists once the base constructor has run; the
    // text and time fields are skipped through the empty base hook.
    OnInitDialog();
}
