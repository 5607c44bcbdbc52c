/*
 * Fills a combo box with font faces and draws its lines through a delegate that asks the box for
 * style, sample text, fonts and column widths at paint time. FillFonts builds the list, one
 * preview font per face and the widest text widths, which painting and the popup width then use. A
 * changed height or style therefore needs a refill before the stored fonts and widths match it.
 */
#include "shell/dialogs/FontSampleCombo.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

#include "scene/FontFileLookup.h"

namespace {

// Item data of a TrueType face (the font-type bit the mark is drawn for).
constexpr int kTrueTypeFace = 4;
constexpr int kMarkColumn = 25;   // the mark's 15 pixels, then 10
constexpr int kSecondGap = 35;

// The TrueType mark: two overlapping T's in a 15 x 13 cell.
void DrawTrueTypeMark(QPainter* painter, int left, int top, const QColor& colour)
{
    // The painter's font and pen stay changed on return; paint() sets both again before it draws
    // the text.
    QFont mark = painter->font();
    mark.setPixelSize(9);
    mark.setBold(true);
    painter->setFont(mark);
    painter->setPen(colour);
    painter->drawText(QRect(left, top, 9, 10), Qt::AlignCenter, QStringLiteral("T"));
    painter->drawText(QRect(left + 5, top + 3, 9, 10), Qt::AlignCenter, QStringLiteral("T"));
}

// Holds a plain pointer back to the box, which is also its parent and so outlives it in normal
// use.
class SampleDelegate : public QStyledItemDelegate {
public:
    explicit SampleDelegate(CFontSampleCombo* box) : QStyledItemDelegate(box), m_box(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const QColor colour = selected ? option.palette.highlightedText().color() : option.palette.text().color();
        const QRect r = option.rect;
        if (index.data(Qt::UserRole).toInt() & kTrueTypeFace) DrawTrueTypeMark(painter, r.left() + 5, r.top() + 2, colour);

        const QString face = index.data(Qt::DisplayRole).toString();
        const QString& sample = m_box->SampleText();
        const QFont own = m_box->font();
        const QFont preview = m_box->SampleFont(face);
        QString first = face, second;
        QFont firstFont = own, secondFont = own;
        int secondOffset = 0;
        // In style 2 with a widest name of 120 pixels, names start at 25 and end by 145, and the
        // samples line up at 35 + 120 = 155. Style 3 swaps the two parts and offsets by the widest
        // sample instead.
        switch (m_box->PreviewStyle()) {
        case 0: firstFont = preview; break;
        case 2:
            second = sample;
            secondFont = preview;
            secondOffset = m_box->MaxNameWidth();
            break;
        case 3:
            first = sample;
            firstFont = preview;
            second = face;
            secondOffset = m_box->MaxSampleWidth();
            break;
        case 4:
            first = sample;
            firstFont = preview;
            break;
        // Style 1 lands here and keeps the face name in the box's own font.
        default: break;
        }
        painter->setPen(colour);
        painter->setFont(firstFont);
        painter->drawText(QRect(r.left() + kMarkColumn, r.top(), r.width(), r.height()), Qt::AlignVCenter, first);
        if (!second.isEmpty()) {
            painter->setFont(secondFont);
            const int left = r.left() + kSecondGap + secondOffset;
            painter->drawText(QRect(left, r.top(), r.width(), r.height()), Qt::AlignVCenter, second);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row height follows the preview font, so a face with tall glyphs gets a taller line
        // than its neighbours.
        const QFontMetrics metrics(m_box->SampleFont(index.data(Qt::DisplayRole).toString()));
        return {option.rect.width(), metrics.height() + 4};
    }

private:
    CFontSampleCombo* m_box;
};

}  // namespace

CFontSampleCombo::CFontSampleCombo(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new SampleDelegate(this));
}

CFontSampleCombo::~CFontSampleCombo() = default;

void CFontSampleCombo::FillFonts()
{
    // Clearing and adding lines would otherwise emit index changes for each intermediate state.
    // Listeners are not told of the final selection either.
    const QSignalBlocker block(this);
    clear();
    m_fonts.clear();
    // Measure only ever widens these in styles 2 and 3, so they must start from zero or faces from
    // an earlier fill would still count.
    m_maxNameWidth = m_maxSampleWidth = 0;
    for (const std::string& family : TrueTypeFamilies()) {
        const QString face = QString::fromStdString(family);
        addItem(face, kTrueTypeFace);
        // Style 1 stores no preview fonts, which makes SampleFont fall back to the box's own font.
        if (m_style != 1) {
            QFont sample(face);
            sample.setPixelSize(m_fontHeight);
            m_fonts[face] = sample;
        }
        // This must follow the storing of the font, because Measure looks it up through
        // SampleFont.
        Measure(face);
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
}

void CFontSampleCombo::SetFontHeight(int height, bool refill)
{
    if (height == m_fontHeight) return;
    m_fontHeight = height;
    // Without a refill the stored preview fonts keep their old pixel size until the next
    // FillFonts.
    if (refill) FillFonts();
}

void CFontSampleCombo::SetPreviewStyle(int style, bool refill)
{
    if (style == m_style) return;
    m_style = style;
    if (refill) FillFonts();
}

QString CFontSampleCombo::SelectedFace() const { return currentIndex() < 0 ? QString() : currentText(); }

void CFontSampleCombo::SelectFace(const QString& name)
{
    for (int line = 0; line < count(); ++line) {
        if (itemText(line).startsWith(name, Qt::CaseInsensitive)) {
            setCurrentIndex(line);
            return;
        }
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
}

QFont CFontSampleCombo::SampleFont(const QString& face) const
{
    const auto found = m_fonts.find(face);
    return found != m_fonts.end() ? found->second : font();
}

void CFontSampleCombo::Measure(const QString& face)
{
    // Only styles 2 and 3 place a second text by these widths; the other styles hold both at 0.
    if (m_style != 2 && m_style != 3) {
        m_maxNameWidth = m_maxSampleWidth = 0;
        return;
    }
    m_maxNameWidth = std::max(m_maxNameWidth, fontMetrics().horizontalAdvance(face));
    m_maxSampleWidth = std::max(m_maxSampleWidth, QFontMetrics(SampleFont(face)).horizontalAdvance(m_sampleText));
}

void CFontSampleCombo::showPopup()
{
    int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 15;
    if (m_style == 0 || m_style == 1) width += m_maxNameWidth;
    if (m_style == 4) width += m_maxSampleWidth;
    // The 15 added at the start is taken off again because kSecondGap already covers the mark and
    // the gaps. With a scroll bar of 16, a name of 120 and a sample of 90 the result is 16 + 120 +
    // 90 + 35 = 261.
    if (m_style == 2 || m_style == 3) width += m_maxSampleWidth + m_maxNameWidth + kSecondGap - 15;
    // The list is never asked to be narrower than the box itself.
    view()->setMinimumWidth(std::max(width, this->width()));
    QComboBox::showPopup();
}
