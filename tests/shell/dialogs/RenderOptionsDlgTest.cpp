// The rendering options dialog: what it shows, what it stores as the controls move, and that a
// cancelled run keeps those stores.
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include "manager/CodeBlocks.h"
#include "shell/dialogs/RenderOptionsDlg.h"
#include "support/OffscreenQtApp.h"
#include "world/GlobalState.h"

namespace {

// Each test resets the global state, fills the dialog's m_n members and, where one is used, a
// CCodeBlocks manager, then drives the controls by object name. Tests that only look at the
// controls call OnInitDialog directly, while those that need a result code run DoModal and act
// from a zero-delay timer. The settings travel two ways: smoothing, antialiasing and frame rate
// come back in the dialog's members, the dynamics period in the manager.
class RenderOptionsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::OffscreenQtApp();
        zephro_global_clear();
        zephro_init_defaults();
    }
    template <class T>
    T* Find(QDialog& dlg, const char* name)
    {
        // A name that matches no child of type T records a failure carrying that name, and the
        // null pointer goes back to the caller.
        T* w = dlg.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(QDialog& dlg, const char* name) { return Find<QLabel>(dlg, name)->text(); }
};

TEST(DynamicsLabels, PeriodAndRate)
{
    struct Case {
        int period;
        // The rate is 1000 divided by the period, to one decimal: 1000 / 3 gives 333.3. A period
        // of 0 reads 1.0 instead of dividing by zero, while its period text stays "0".
        const char* rate;
    } cases[] = {{0, "1.0"}, {20, "50.0"}, {3, "333.3"}, {1000, "1.0"}, {1, "1000.0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(DynamicsRateText(c.period), c.rate) << c.period;
        EXPECT_EQ(DynamicsPeriodText(c.period), std::to_string(c.period));
    }
}

TEST_F(RenderOptionsDlgTest, ShowsTheViewSettingsAndTheManagersPeriod)
{
    CCodeBlocks blocks(nullptr);
    blocks.SetUpdatePeriod(20);
    CRenderOptionsDlg dlg(nullptr, &blocks);
    dlg.m_nVehicleSmoothing = 1;
    dlg.m_nAntialiasing = 0;
    dlg.m_nMaxFrameRate = 60;
    dlg.OnInitDialog();
    EXPECT_TRUE(Find<QCheckBox>(dlg, "smoothing")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(dlg, "antialiasing")->isChecked());
    EXPECT_EQ(Find<QSlider>(dlg, "maxFrameRate")->value(), 60);
    EXPECT_EQ(Text(dlg, "maxFrameRateText"), "60");
    EXPECT_EQ(Find<QSlider>(dlg, "dynamicsPeriod")->value(), 20);
    EXPECT_EQ(Text(dlg, "dynamicsPeriodText"), "20");
    EXPECT_EQ(Text(dlg, "dynamicsRateText"), "50.0");

    // The second OnInitDialog loads the manager's period afresh. Placing the slider for 0 must not
    // write the slider's own position back into the manager.
    blocks.SetUpdatePeriod(0);
    dlg.OnInitDialog();
    EXPECT_EQ(Text(dlg, "dynamicsRateText"), "1.0");
    EXPECT_EQ(blocks.GetUpdatePeriod(), 0) << "opening stores nothing";
}

TEST_F(RenderOptionsDlgTest, CancelKeepsWhatTheControlsStored)
{
    CCodeBlocks blocks(nullptr);
    blocks.SetUpdatePeriod(20);
    CRenderOptionsDlg dlg(nullptr, &blocks);
    dlg.m_nVehicleSmoothing = 1;
    dlg.m_nAntialiasing = 0;
    dlg.m_nMaxFrameRate = 60;
    // Queued before DoModal blocks, so it runs inside the modal loop. The captured locals outlive
    // it because DoModal returns before they go out of scope.
    QTimer::singleShot(0, &dlg, [&] {
        Find<QSlider>(dlg, "maxFrameRate")->setValue(30);
        Find<QCheckBox>(dlg, "antialiasing")->click();
        Find<QCheckBox>(dlg, "smoothing")->click();
        Find<QSlider>(dlg, "dynamicsPeriod")->setValue(40);
        // 1000 / 40 = 25.0, so the label follows the slider while the dialog is still open.
        EXPECT_EQ(Text(dlg, "dynamicsRateText"), "25.0");
        dlg.reject();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dlg.m_nMaxFrameRate, 30);
    EXPECT_EQ(dlg.m_nAntialiasing, 1);
    EXPECT_EQ(dlg.m_nVehicleSmoothing, 0);
    EXPECT_EQ(blocks.GetUpdatePeriod(), 40);
}

TEST_F(RenderOptionsDlgTest, CloseTakesTheControls)
{
    CCodeBlocks blocks(nullptr);
    CRenderOptionsDlg dlg(nullptr, &blocks);
    dlg.m_nMaxFrameRate = 0;  // below the slider: Close takes where the slider stands
    dlg.m_nAntialiasing = 1;
    QTimer::singleShot(0, &dlg, [&] { dlg.accept(); });
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    // The member held 0, but the slider stands at 1, and accepting reads the slider.
    EXPECT_EQ(dlg.m_nMaxFrameRate, 1);
    EXPECT_EQ(dlg.m_nAntialiasing, 1);
    EXPECT_EQ(dlg.m_nVehicleSmoothing, 0);
}

TEST_F(RenderOptionsDlgTest, WithoutAViewThePeriodGoesNowhere)
{
    QWidget notAView;
    // A plain widget as parent and no manager: the period slider still updates its label, and the
    // frame rate member keeps its 25.
    CRenderOptionsDlg dlg(&notAView);
    dlg.m_nMaxFrameRate = 25;
    dlg.OnInitDialog();
    Find<QSlider>(dlg, "dynamicsPeriod")->setValue(50);
    EXPECT_EQ(Text(dlg, "dynamicsPeriodText"), "50");
    EXPECT_EQ(dlg.m_nMaxFrameRate, 25);
}

}  // namespace
