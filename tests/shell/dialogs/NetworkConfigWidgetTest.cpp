// The "Networking Configuration" window as the Network Block's Configure shows it through the
// program's own assembly: entries added and removed, a bad address refused, the caption edited in
// its own dialog, Save keeping it all and Cancel keeping nothing.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "manager/ProgramAssembly.h"
#include "manager/ProgramHooks.h"
#include "shell/ShellAssembly.h"
#include "shell/dialogs/CaptionDlgs.h"
#include "shell/dialogs/NetworkConfigWidget.h"
#include "support/FakeUiPort.h"
#include "support/FreshWorld.h"
#include "support/OffscreenQtApp.h"
#include "support/ScratchDir.h"
#include "world/NetworkBlock.h"
#include "support/ModalAnswer.h"

namespace {

// Each test runs on a freshly assembled program. Members are built in declaration order before the
// constructor body runs, so the fake port is installed before AssembleProgram is called, and the
// body then adds the shell services and moves the network dialog's file into the scratch folder.
class NetworkConfigWindow : public ::testing::Test {
protected:
    NetworkConfigWindow()
    {
        testsupport::OffscreenQtApp();
        testsupport::FreshWorld();
        InstallShellServices();
        network().GetDialog().SetFile(dir.File("Tovrek.ini"));
    }
    ~NetworkConfigWindow() override
    {
        // The parts are released here by hand because members are destroyed after this body ends.
        // Without the assignment the hooks would be reset while the program still existed.
        program = {};
        ResetProgramHooks();
    }

    CBNetwork& network() { return *static_cast<CBNetwork*>(program.blocks->GetNetworkBlock()); }

    // Configure with the user's actions played on the window once it is shown.
    int Configure(std::function<void(CNetworkConfigWidget&)> user)
    {
        // The user's actions are registered first because Configure returns its result after the
        // window has closed. The actions must therefore end with OnSave or reject.
        testsupport::AnswerModal<CNetworkConfigWidget>(user);
        return network().Configure(nullptr);
    }

    static void Type(QLineEdit* edit, const char* text)
    {
        edit->setText(QString::fromLatin1(text));
        // QLineEdit::setText does not emit editingFinished, so the signal a real user causes by
        // leaving the field is sent by hand.
        emit edit->editingFinished();
    }

    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    testsupport::ScratchDir dir;
    ProgramParts program = AssembleProgram(nullptr);
};

}  // namespace

TEST_F(NetworkConfigWindow, SaveKeepsTheEditedEntries)
{
    const int result = Configure([](CNetworkConfigWidget& w) {
        EXPECT_EQ(w.windowTitle(), "Networking Configuration");
        ASSERT_EQ(w.AddressList()->count(), 1);
        w.NewAddressEdit()->setText(QStringLiteral("239.1.2.3:5000"));
        // Adding before removing takes the list from one entry to two. Removing row 0 then drops
        // the original entry and leaves the new one, which is what the saved list must hold.
        w.OnAdd();
        EXPECT_TRUE(w.NewAddressEdit()->text().isEmpty());
        w.AddressList()->setCurrentRow(0);
        w.OnRemove();
        Type(w.TimeOutEdit(), "4.5");
        w.SimulationIdEdit()->setText(QStringLiteral("Lead"));
        w.OnSave();
    });
    EXPECT_EQ(result, 1);
    const CNetworkConfigDlg& d = network().GetDialog();
    ASSERT_EQ(d.GetEntries().size(), 1u);
    EXPECT_EQ(d.GetEntries()[0], "239.1.2.3:5000");
    // The time-out is typed as 4.5 and stored multiplied by 1000, giving 4500.
    EXPECT_EQ(G.expiration_time, 4500);
    EXPECT_EQ(d.GetSimulationId(), "Lead");
    EXPECT_STREQ(G.network_handle, "Lead");
}

TEST_F(NetworkConfigWindow, BadAddressesAreRefusedWithTheirPart)
{
    const int result = Configure([](CNetworkConfigWidget& w) {
        for (const char* text : {"10.0.0.1:5000", "239.1.2.3:5000,300.1.1.1"}) {
            w.NewAddressEdit()->setText(QString::fromLatin1(text));
            w.OnAdd();
        }
        EXPECT_EQ(w.AddressList()->count(), 1);
        w.reject();
    });
    EXPECT_EQ(result, 3);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Could not parse multicast address: 10.0.0.1:5000");
    EXPECT_EQ(ui.boxes[1].text, "Could not parse interface address: 300.1.1.1");
    EXPECT_EQ(network().GetDialog().GetEntries().size(), 1u);
}

TEST_F(NetworkConfigWindow, TheCaptionDialogEditsACopyKeptOnOk)
{
    const auto editSize = [](const char* size, bool ok) {
        return [size, ok](CNetworkConfigWidget& w) {
            // The inner answer is registered before OnConfigureCaption opens the caption dialog on
            // top of this window. Size and ok are captured by value because the returned action
            // outlives the call to editSize.
            testsupport::AnswerModal<CNetworkCaptionDlg>([size, ok](CNetworkCaptionDlg& dialog) {
                CNetworkCaptionDlg* caption = &dialog;
                Type(caption->SizeEdit(), size);
                ok ? caption->accept() : caption->reject();
            });
            w.OnConfigureCaption();
            w.OnSave();
        };
    };
    Configure(editSize("44", true));
    EXPECT_EQ(network().GetDialog().GetSession().CaptionStyle().font_size, 44);
    // The window is saved in this run too, so the size staying at 44 shows that cancelling the
    // caption dialog alone discards the 12.
    Configure(editSize("12", false));
    EXPECT_EQ(network().GetDialog().GetSession().CaptionStyle().font_size, 44);
}
