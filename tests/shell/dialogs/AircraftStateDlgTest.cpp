// The aircraft state dialog: what it shows of G.init_state, that only OK writes it back, and that
// the add-altitude flag follows its button whatever the result.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include "engine/MessageReporter.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "shell/dialogs/AircraftStateDlg.h"
#include "support/OffscreenQtApp.h"
#include "world/GlobalState.h"

namespace {

// Fills G.init_state with awkward values, opens the dialog, moves its widgets by object name, then
// compares labels, slider positions and G. The enum values are the numbers that end the slider and
// label object names, so their order must match the dialog's. Sliders run upside down: a larger
// value gives a smaller position. Modal tests queue their edits before DoModal, which blocks until
// the dialog closes.
enum { kAltitude, kU, kV, kW, kPsi, kTheta, kPhi, kThrottle, kX, kY };

class AircraftStateDlgTest : public ::testing::Test {
protected:
    // G is shared by the whole program, so each test starts by resetting it. The Qt application
    // must exist before any widget is built, and the clear and defaults must come before the
    // values below or they would wipe them.
    void SetUp() override
    {
        testsupport::OffscreenQtApp();
        zephro_global_clear();
        zephro_init_defaults();
        init_state_rec& s = G.init_state;
        s.altitude = 5000.9f;
        // The fraction tells a truncated label from a rounded one: 300.7 must show as 300.
        s.u = 300.7f;
        s.v = -20.0f;
        s.w = 5.0f;
        s.psi = 90.0f;
        s.theta = -10.0f;
        s.phi = 30.0f;
        s.engine = 0.45f;
        s.x_offset = 1000;
        s.y_offset = -250000;  // beyond its slider
        s.use = 1;
        s.use_latlon = 0;
        s.latitude = 37.5;
        s.longitude = -122.25;
    }
    QSlider* Slider(QDialog& dlg, int i) { return dlg.findChild<QSlider*>(QStringLiteral("stateSlider%1").arg(i)); }
    QString Text(QDialog& dlg, int i) { return dlg.findChild<QLabel*>(QStringLiteral("stateText%1").arg(i))->text(); }
    template <class T>
    T* Find(QDialog& dlg, const char* name)
    {
        T* w = dlg.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Compares bytes, so padding counts too; it suits structs copied whole.
    static bool SameState(const init_state_rec& a, const init_state_rec& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

TEST_F(AircraftStateDlgTest, OpeningShowsTheInitialState)
{
    CAircraftStateDlg dlg;
    // Set before OnInitDialog, which passes the flag on to the button; a new dialog starts with 1.
    dlg.m_bAddInitialAltitude = 0;
    dlg.OnInitDialog();
    // The position is an offset minus the value: 100000 - 5000 = 95000 for altitude, 2000 - 300 =
    // 1700 for u, 359 - 90 = 269 for psi. The kY label keeps the true -250000 while its slider
    // stops at 200000.
    struct Case {
        int slider;
        const char* label;
        int position;
    } cases[] = {
        {kAltitude, "5000", 95000}, {kU, "300", 1700},   {kV, "-20", 20},     {kW, "5", -5},
        {kPsi, "90", 269},          {kTheta, "-10", 10}, {kPhi, "30", -30},   {kThrottle, "45", 55},
        {kX, "1000", -1000},        {kY, "-250000", 200000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(dlg, c.slider), c.label) << c.slider;
        EXPECT_EQ(Slider(dlg, c.slider)->value(), c.position) << c.slider;
    }
    EXPECT_TRUE(Find<QAbstractButton>(dlg, "applySettings")->isChecked());
    EXPECT_FALSE(Find<QAbstractButton>(dlg, "applyLatLong")->isChecked());
    EXPECT_FALSE(Find<QAbstractButton>(dlg, "addAltitude")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dlg, "initLat")->text(), "37.50000000");
    EXPECT_EQ(Find<QLineEdit>(dlg, "initLong")->text(), "-122.25000000");
    // Opening must not write the slider's limited 200000 back, nor cut the fractions off the
    // working copy.
    EXPECT_TRUE(SameState(dlg.m_initState, G.init_state));
}

TEST_F(AircraftStateDlgTest, SliderValuesHeldAtTheirEnds)
{
    // Large values stop at the low end of the position: 2000 for kV gives -1000. The other end is
    // not cut here, so -5 gives 100005. INT32_MIN has no positive counterpart in 32 bits, so its
    // negation stops at INT32_MAX.
    struct Case {
        int slider;
        int value;
        int position;
    } cases[] = {
        {kAltitude, 150000, 0}, {kAltitude, -5, 100005}, {kV, 2000, -1000},
        {kX, INT32_MIN, INT32_MAX}, {kX, INT32_MAX, -200000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AircraftStateSliderPosition(c.slider, c.value), c.position) << c.slider << " " << c.value;

    init_state_rec s{};
    s.altitude = 1e20f;  // a wild settings value converts without overflow
    s.engine = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(AircraftStateValue(s, kAltitude), INT32_MAX);
    EXPECT_EQ(AircraftStateValue(s, kThrottle), 0);
}

TEST_F(AircraftStateDlgTest, OkWritesTheWorkingCopy)
{
    CAircraftStateDlg dlg;
    // Runs once DoModal's event loop starts, so it has to be queued before that call blocks.
    QTimer::singleShot(0, &dlg, [&] {
        Slider(dlg, kAltitude)->setValue(90000);
        EXPECT_EQ(Text(dlg, kAltitude), "10000");
        Slider(dlg, kThrottle)->setValue(20);
        Slider(dlg, kTheta)->setValue(-15);
        Slider(dlg, kY)->setValue(3000);
        // Clicks toggle: use goes from 1 to 0 and use_latlon from 0 to 1.
        Find<QAbstractButton>(dlg, "applySettings")->click();
        Find<QAbstractButton>(dlg, "applyLatLong")->click();
        QLineEdit* lat = Find<QLineEdit>(dlg, "initLat");
        lat->selectAll();
        lat->insert("no number");  // typed: an insert counts as an edit
        QLineEdit* lon = Find<QLineEdit>(dlg, "initLong");
        lon->selectAll();
        lon->insert("8.125");
        EXPECT_EQ(G.init_state.altitude, 5000.9f) << "nothing reaches G before OK";
        // OK refuses an angle that is no number, with a word, and stores nothing.
        CMessageWindowHistory::Instance().Clear();
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(CMessageWindowHistory::Instance().Text().find("Init Lat: \"no number\" is not a number."),
                  std::string::npos);
        // The refusal is all or nothing: the valid altitude edit is held back too.
        EXPECT_EQ(G.init_state.altitude, 5000.9f);
        // A decimal comma is a decimal mark: never 2 for "2,25".
        lat->selectAll();
        lat->insert("-2,25");
        // Both angles now read as numbers, so this accept closes the dialog and DoModal returns.
        dlg.accept();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    const init_state_rec& s = G.init_state;
    EXPECT_EQ(s.altitude, 10000.0f);
    // Position 20 means 100 - 20 = 80, stored as a fraction of 100.
    EXPECT_EQ(s.engine, 0.8f);
    EXPECT_EQ(s.theta, 15.0f);
    EXPECT_EQ(s.y_offset, -3000);
    EXPECT_EQ(s.u, 300.7f) << "untouched sliders keep the fraction";
    EXPECT_EQ(s.use, 0);
    EXPECT_EQ(s.use_latlon, 1);
    EXPECT_EQ(s.latitude, -2.25);
    EXPECT_EQ(s.longitude, 8.125);
}

TEST_F(AircraftStateDlgTest, CancelLeavesGButTheFlagFollowsItsButton)
{
    const init_state_rec before = G.init_state;
    CAircraftStateDlg dlg;
    EXPECT_EQ(dlg.m_bAddInitialAltitude, 1);
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(Find<QAbstractButton>(dlg, "addAltitude")->isChecked());
        // Position 0 means altitude 100000, so a leak into G would show in the comparison.
        Slider(dlg, kAltitude)->setValue(0);
        Find<QAbstractButton>(dlg, "addAltitude")->click();
        dlg.reject();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(SameState(G.init_state, before));
    EXPECT_EQ(dlg.m_bAddInitialAltitude, 0);

    // The next run starts from the flag the caller hands back.
    CAircraftStateDlg again;
    again.m_bAddInitialAltitude = dlg.m_bAddInitialAltitude;
    again.OnInitDialog();
    EXPECT_FALSE(Find<QAbstractButton>(again, "addAltitude")->isChecked());
}

}  // namespace
