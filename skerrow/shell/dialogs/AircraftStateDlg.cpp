/*
 * Edits a copy of the initial aircraft state and writes it back to G only when the dialog is
 * accepted. DoModal loads the copy and the widgets from G and then runs the dialog; the slider,
 * button and text handlers change the copy, and accept checks the typed angles before storing it.
 * Slider positions run against the values they stand for, so free functions convert between the
 * two. The add-altitude flag is a member of the dialog and not part of the copied record.
 */
#include "shell/dialogs/AircraftStateDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/MessageReporter.h"
#include "platform/TypedNumber.h"
#include "shell/dialogs/ModelessDialog.h"
#include "world/SettingLimits.h"

namespace {

// The order is shared by kSliders, the group headings and the switches on the index, so a new
// slider has to be entered in each of them at the same place.
enum Slider : int { kAltitude, kU, kV, kW, kPsi, kTheta, kPhi, kThrottle, kX, kY, kSliderCount };

const AircraftStateSlider kSliders[kSliderCount] = {
    {"Altitude", 0, kMaxInitialAltitude},
    {"u", 0, kMaxInitialU},
    {"v", -kMaxInitialVW, kMaxInitialVW},
    {"w", -kMaxInitialVW, kMaxInitialVW},
    {"psi", 0, 359},
    {"theta", -90, 90},
    {"phi", -180, 180},
    {"Throttle (%)", 0, 100},
    {"X", -kMaxInitialOffset, kMaxInitialOffset},
    {"Y", -kMaxInitialOffset, kMaxInitialOffset},
};

bool FromTop(int i)
{
    // A range that starts at 0 is counted down from its maximum; the others are mirrored about 0
    // by changing the sign. A new range must fit one of these two forms.
    return kSliders[i].minimum == 0;
}

int ToInt(int64_t v)
{
    // Callers subtract or negate in 64 bits, where extreme int values cannot overflow, and the
    // result is brought back into int range here.
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int AircraftStateSliderCount()
{
    return kSliderCount;
}

AircraftStateSlider AircraftStateSliderAt(int i)
{
    return kSliders[i];
}

int AircraftStateValue(const init_state_rec& s, int i)
{
    switch (i) {
    case kAltitude: return TruncateToIntClamped(s.altitude);
    case kU: return TruncateToIntClamped(s.u);
    case kV: return TruncateToIntClamped(s.v);
    case kW: return TruncateToIntClamped(s.w);
    case kPsi: return TruncateToIntClamped(s.psi);
    case kTheta: return TruncateToIntClamped(s.theta);
    case kPhi: return TruncateToIntClamped(s.phi);
    // The margin keeps a throttle such as 0.45 (just under in float) at 45 percent.
    case kThrottle: return TruncateToIntClamped(static_cast<double>(s.engine) * 100.0001);
    case kX: return s.x_offset;
    default: return s.y_offset;
    }
}

int AircraftStateSliderPosition(int i, int value)
{
    // For psi, 90 becomes 359 - 90 = 269, and 400 is held at 0. A value below the range passes the
    // far end, as -10 gives 369, and QSlider then limits it to its own maximum.
    if (FromTop(i)) return ToInt(std::max<int64_t>(0, int64_t{kSliders[i].maximum} - value));
    // For theta, 30 becomes -30, and 100 would give -100 but is held at -90.
    return ToInt(std::max<int64_t>(kSliders[i].minimum, -int64_t{value}));
}

int AircraftStateValueFromSlider(int i, int position)
{
    // Both directions have the same form: top − position, or −position held at the lower end.
    return AircraftStateSliderPosition(i, position);
}

void AircraftStateStore(init_state_rec& s, int i, int value)
{
    const float f = static_cast<float>(value);
    switch (i) {
    case kAltitude: s.altitude = f; break;
    case kU: s.u = f; break;
    case kV: s.v = f; break;
    case kW: s.w = f; break;
    case kPsi: s.psi = f; break;
    case kTheta: s.theta = f; break;
    case kPhi: s.phi = f; break;
    // The slider works in percent and the record in fractions, so 45 is stored as 0.45 and
    // AircraftStateValue multiplies it back.
    case kThrottle: s.engine = f / 100.0f; break;
    case kX: s.x_offset = value; break;
    default: s.y_offset = value; break;
    }
}

std::string AircraftStateAngleText(double degrees)
{
    // The first call only measures the text. The buffer has one more place for the terminating
    // zero, which the final resize removes; a negative answer, meaning failure, ends as an empty
    // string.
    const int n = std::snprintf(nullptr, 0, "%10.8lf", degrees);
    std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%10.8lf", degrees);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

std::optional<double> AircraftStateAngleFromText(const std::string& text)
{
    return platform::ParseTypedNumber(text);
}

CAircraftStateDlg::CAircraftStateDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Aircraft State Initialization"));
    auto* layout = new QVBoxLayout(this);

    auto* latLong = new QGroupBox(QStringLiteral("Latitude/Longitude"), this);
    auto* latLongGrid = new QGridLayout(latLong);
    m_pApplyLatLong = new QCheckBox(QStringLiteral("Apply Init Lat/Long"), latLong);
    m_pLatitude = new QLineEdit(latLong);
    m_pLongitude = new QLineEdit(latLong);
    latLongGrid->addWidget(m_pApplyLatLong, 0, 0, 1, 2);
    latLongGrid->addWidget(new QLabel(QStringLiteral("Init Lat:"), latLong), 1, 0);
    latLongGrid->addWidget(m_pLatitude, 1, 1);
    latLongGrid->addWidget(new QLabel(QStringLiteral("Init Long:"), latLong), 2, 0);
    latLongGrid->addWidget(m_pLongitude, 2, 1);
    layout->addWidget(latLong);

    auto* settings = new QGroupBox(QStringLiteral("Aircraft State Settings"), this);
    auto* grid = new QGridLayout(settings);
    // A heading stands over the first column of its group, and the empty entries keep the columns
    // aligned with kSliders.
    const char* groups[kSliderCount] = {"", "Velocity", "", "", "Rotation", "", "", "", "Position Offset", ""};
    for (int i = 0; i < kSliderCount; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(groups[i]), settings), 0, i);
        grid->addWidget(new QLabel(QString::fromUtf8(kSliders[i].title), settings), 1, i);
        QSlider* slider = NewTopMinimumSlider(kSliders[i].minimum, kSliders[i].maximum, settings);
        auto* text = new QLabel(settings);
        grid->addWidget(slider, 2, i, Qt::AlignHCenter);
        grid->addWidget(text, 3, i, Qt::AlignHCenter);
        slider->setObjectName(QStringLiteral("stateSlider%1").arg(i));
        text->setObjectName(QStringLiteral("stateText%1").arg(i));
        m_sliders.push_back(slider);
        m_texts.push_back(text);
        // The index is captured by value, since the loop variable is gone when the slider moves.
        // Label and copy are updated together, so the number shown is the one stored.
        connect(slider, &QSlider::valueChanged, this, [this, i](int position) {
            const int v = AircraftStateValueFromSlider(i, position);
            SetLabelNumber(m_texts[static_cast<size_t>(i)], v);
            AircraftStateStore(m_initState, i, v);
        });
    }
    layout->addWidget(settings);

    auto* note = new QHBoxLayout;
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    auto* up = new QLabel(this);
    up->setPixmap(style()->standardIcon(QStyle::SP_ArrowUp).pixmap(iconSize, iconSize));
    auto* down = new QLabel(this);
    down->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(iconSize, iconSize));
    note->addWidget(new QLabel(QStringLiteral("note: select the slider and use the"), this));
    note->addWidget(up);
    note->addWidget(new QLabel(QStringLiteral("and"), this));
    note->addWidget(down);
    note->addWidget(new QLabel(QStringLiteral("keys to make precise adjustments."), this));
    note->addStretch();
    layout->addLayout(note);

    auto* row = new QHBoxLayout;
    auto* apply = new QPushButton(QStringLiteral("Apply Settings"), this);
    auto* addAltitude = new QPushButton(QStringLiteral("Add Altitude To Z Positions"), this);
    for (QPushButton* b : {apply, addAltitude}) {
        // Checkable buttons stay pressed and act as on/off settings, which is why their toggled
        // signal is used below.
        b->setCheckable(true);
        // Without this, Enter could press one of these buttons and flip its setting.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    m_pApply = apply;
    m_pAddAltitude = addAltitude;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    row->addWidget(buttons);
    layout->addLayout(row);

    m_pApplyLatLong->setObjectName(QStringLiteral("applyLatLong"));
    m_pLatitude->setObjectName(QStringLiteral("initLat"));
    m_pLongitude->setObjectName(QStringLiteral("initLong"));
    m_pApply->setObjectName(QStringLiteral("applySettings"));
    m_pAddAltitude->setObjectName(QStringLiteral("addAltitude"));

    // QDialog::accept is virtual, so OK arrives at the override below, which can keep the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pApply, &QAbstractButton::toggled, this, [this](bool on) { m_initState.use = on ? 1 : 0; });
    connect(m_pApplyLatLong, &QAbstractButton::toggled, this, [this](bool on) { m_initState.use_latlon = on ? 1 : 0; });
    connect(m_pAddAltitude, &QAbstractButton::toggled, this, [this](bool on) { m_bAddInitialAltitude = on ? 1 : 0; });
    // Only typing changes the values: the text written at opening is rounded to 8 places.
    // Text that is not (yet) a number leaves the value as it was; OK refuses it.
    connect(m_pLatitude, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const std::optional<double> degrees = AircraftStateAngleFromText(text.toStdString()))
            m_initState.latitude = *degrees;
    });
    connect(m_pLongitude, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const std::optional<double> degrees = AircraftStateAngleFromText(text.toStdString()))
            m_initState.longitude = *degrees;
    });
}

int CAircraftStateDlg::DoModal()
{
    // The widgets are filled before exec shows them, so each opening through here starts from the
    // current G and not from edits that were cancelled.
    OnInitDialog();
    return exec();
}

void CAircraftStateDlg::OnInitDialog()
{
    m_initState = G.init_state;
    for (int i = 0; i < kSliderCount; ++i) {
        QSlider* slider = m_sliders[static_cast<size_t>(i)];
        // Without the blocker, setValue would run the slider's handler and replace the loaded
        // value with a whole number, although the user had touched nothing.
        const QSignalBlocker block(slider);
        const int v = AircraftStateValue(m_initState, i);
        SetLabelNumber(m_texts[static_cast<size_t>(i)], v);
        slider->setValue(AircraftStateSliderPosition(i, v));
    }
    // Keeps setChecked from running the toggled handlers while the stored flags are being shown.
    const QSignalBlocker b1(m_pApply), b2(m_pApplyLatLong), b3(m_pAddAltitude);
    m_pApply->setChecked(m_initState.use != 0);
    m_pApplyLatLong->setChecked(m_initState.use_latlon != 0);
    m_pAddAltitude->setChecked(m_bAddInitialAltitude != 0);
    // setText emits no textEdited and clears the modified mark, so an angle nobody types in keeps
    // its full precision and accept does not check its text.
    m_pLongitude->setText(QString::fromStdString(AircraftStateAngleText(m_initState.longitude)));
    m_pLatitude->setText(QString::fromStdString(AircraftStateAngleText(m_initState.latitude)));
}

void CAircraftStateDlg::accept()
{
    // A typed angle that is not a number is refused with a word, never stored cut: the dialog stays.
    for (QLineEdit* edit : {m_pLatitude, m_pLongitude}) {
        // Passes a field that was never typed in, or whose text can be read as a number. The first
        // one that fails, latitude before longitude, is reported and ends the attempt with G
        // unchanged.
        if (!edit->isModified() || AircraftStateAngleFromText(edit->text().toStdString())) continue;
        CMessageReporter().Report(1, 3, 0,
                                  std::string(edit == m_pLatitude ? "Init Lat" : "Init Long") + ": \"" +
                                      edit->text().toStdString() +
                                      "\" is not a number. Type the angle in degrees, such as 37.5 or 37,5.",
                                  "");
        // Focus and selection let the next keystroke replace the refused text.
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // Reached only when both fields have passed, so the record is stored as a whole; the base
    // class then closes the dialog with the accepted result.
    G.init_state = m_initState;
    QDialog::accept();
}
