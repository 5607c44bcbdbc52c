#pragma once
// The font box of the caption dialogs: the TrueType faces of the display by name, each line with
// a TrueType mark and, by preview style, the face name and a sample in that face.
#include <QComboBox>
#include <QFont>
#include <QString>

#include <map>

class CFontSampleCombo : public QComboBox {
public:
    // Preview styles: 0 the name in its own face, 1 the name only, 2 the name then the sample,
    // 3 the sample then the name, 4 the sample only.
    explicit CFontSampleCombo(QWidget* parent = nullptr);
    ~CFontSampleCombo() override;

    // Empties the box and lists the display's TrueType faces; the first line is selected.
    void FillFonts();
    // Each does nothing for an unchanged value; otherwise it stores it and refills on request.
    void SetFontHeight(int height, bool refill);
    void SetPreviewStyle(int style, bool refill);
    void SetSampleText(const QString& text) { m_sampleText = text; }

    // The dialog exchange: the selected face ("" when none), and selecting the first line that
    // begins with a name (without regard to case; line 0 when none does).
    QString SelectedFace() const;
    void SelectFace(const QString& name);

    int PreviewStyle() const { return m_style; }
    int FontHeight() const { return m_fontHeight; }
    const QString& SampleText() const { return m_sampleText; }
    // The preview face of a line (the box's own font in style 1).
    QFont SampleFont(const QString& face) const;
    int MaxNameWidth() const { return m_maxNameWidth; }
    int MaxSampleWidth() const { return m_maxSampleWidth; }
    // Widens the widest-text figures for one line (the item measure).
    void Measure(const QString& face);

    // The drop-down list is widened to show names and samples whole.
    void showPopup() override;

private:
    QString m_sampleText = QStringLiteral("abcdeABCDE");
    std::map<QString, QFont> m_fonts;
    int m_style = 2;
    int m_fontHeight = 16;
    int m_maxNameWidth = 0;
    int m_maxSampleWidth = 0;
};
