/*
 * Follows the network settings between the settings file, the dialog and the global G.
 * ReadSettings and WriteSettings carry the address entries and caption style of the dialog, while
 * the expiration time and the craft limit live in G, so the fixture resets G before each test.
 * Text typed into the dialog passes through OnAdd or OnExpirationEdited, which check it and show a
 * box or log a line when it is not taken as it stands. The last test opens the dialog's session
 * and makes its sends fail.
 */
#include "world/NetworkConfigDlg.h"

#include "engine/MessageReporter.h"
#include "engine/UiPort.h"
#include "support/FakeUiPort.h"
#include "platform/ProfileFile.h"
#include "support/NetworkNamespace.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Owns a fresh directory and the path of a settings file in it, which does not exist until
// something writes it. The directory goes with the object. The profile functions cache what they
// read, so the cache is cleared when the file changes behind them.
class ScratchFile {
public:
    ScratchFile()
    {
        // mkdtemp replaces the X characters in place, so it needs a string it may write to.
        std::string pattern = (std::filesystem::temp_directory_path() / "tovrek-net-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        path = dir + "/Tovrek.ini";
    }
    ~ScratchFile()
    {
        platform::ProfileClearCache();
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the cache is cleared.
        std::ofstream(path) << text;
        platform::ProfileClearCache();
    }
    std::string Read() const
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir, path;
};

class NetworkConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
    }
};

}  // namespace

TEST_F(NetworkConfigDlgTest, WritesEveryKeyWithTheFirstEntryUnnumbered)
{
    ScratchFile file;
    CNetworkConfigDlg dialog;
    ASSERT_TRUE(dialog.OnAdd("239.1.2.3:5001,127.0.0.1"));
    // Milliseconds here, seconds in the file: 2500 is written as 2.5.
    G.expiration_time = 2500;
    NetworkCaptionStyle style;
    style.color[0] = 1.0f;
    // 0.5 * 255 is 127.5, which is cut to 127 in the file.
    style.color[1] = 0.5f;
    style.scale = 0.75;
    style.font_name = "DejaVu Sans";
    style.rendering_enabled = 1;
    dialog.ReplaceCaptionStyle(style);
    dialog.WriteSettings(file.path);

    const std::string text = file.Read();
    for (const char* line :
         {"[NetworkAddressesMulticast]", "MultiCastInterface =239.255.77.1:14200", "MultiCastInterface1=239.1.2.3:5001,127.0.0.1",
          "Network:ExpirationTime=2.5", "NetworkCaption:ColorText=255:127:0", "NetworkCaption:Scale=0.75",
          "NetworkCaption:FontSize=30", "NetworkCaption:FontName=DejaVu Sans", "NetworkCaption:HorizantalPosition=0",
          "NetworkCaption:SpacingVertical=1", "NetworkCaption:VerticalPosition=0", "NetworkCaption:RenderingEnabled=1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("MultiCastInterface0"), std::string::npos);

    // Read back by a fresh dialog.
    G.expiration_time = 1;
    CNetworkConfigDlg other;
    other.ReadSettings(file.path);
    EXPECT_EQ(other.GetEntries(), dialog.GetEntries());
    // G held 1 before the read, so 2500 can only come from the file.
    EXPECT_EQ(G.expiration_time, 2500);
    EXPECT_EQ(other.GetSession().CaptionStyle().font_name, "DejaVu Sans");
    EXPECT_TRUE(other.IsCaptionEnabled());

    // A removed entry stays removed after the next write and read.
    other.OnRemove(1);
    other.OnRemove(5);   // nothing there
    other.OnRemove(-1);  // nothing selected
    // Writing has to take out the MultiCastInterface1 key of the earlier write; left there, it
    // would be read back as an entry.
    other.WriteSettings(file.path);
    CNetworkConfigDlg third;
    third.ReadSettings(file.path);
    EXPECT_EQ(third.GetEntries(), std::vector<std::string>{CMulticastSession::kDefaultEntry});
}

TEST_F(NetworkConfigDlgTest, ReadsEntriesUpToTheFirstGapAndKeepsSettingsWithoutTheFirstKey)
{
    ScratchFile file;
    // MultiCastInterface2 is missing, so reading stops there and the entry under 3 is not taken.
    // The colour has two parts only; the third becomes 0.
    file.Write("[NetworkAddressesMulticast]\n"
               "MultiCastInterface=239.0.0.1:1\n"
               "MultiCastInterface1=239.0.0.2:2\n"
               "MultiCastInterface3=239.0.0.4:4\n"
               "Network:ExpirationTime=0.25\n"
               "NetworkCaption:ColorText=10:20\n"
               "NetworkCaption:FontSize=12\n");
    CNetworkConfigDlg dialog;
    dialog.ReadSettings(file.path);
    EXPECT_EQ(dialog.GetEntries(), (std::vector<std::string>{"239.0.0.1:1", "239.0.0.2:2"}));
    EXPECT_EQ(G.expiration_time, 250);
    const auto& style = dialog.GetSession().CaptionStyle();
    EXPECT_FLOAT_EQ(style.color[0], 10 / 255.0f);
    EXPECT_FLOAT_EQ(style.color[1], 20 / 255.0f);
    EXPECT_FLOAT_EQ(style.color[2], 0.0f);
    EXPECT_EQ(style.font_size, 12);
    EXPECT_EQ(style.font_name, "arial");  // missing key: kept

    // Without the unnumbered first key the rest is passed over too: the entry under
    // MultiCastInterface1 and the time of 9 s have no effect.
    file.Write("[NetworkAddressesMulticast]\nMultiCastInterface1=239.0.0.2:2\nNetwork:ExpirationTime=9\n");
    G.expiration_time = 1500;
    CNetworkConfigDlg untouched;
    untouched.ReadSettings(file.path);
    EXPECT_EQ(untouched.GetEntries(), std::vector<std::string>{CMulticastSession::kDefaultEntry});
    EXPECT_EQ(G.expiration_time, 1500);
}

// An entry the network could never be opened on is said when it is read, networking on or off,
// once however often the file is read; the entry stays for the dialog to mend.
TEST_F(NetworkConfigDlgTest, AnEntryThatCannotBeOpenedIsSaidOnceARun)
{
    ScratchFile file;
    // The first entry fails on its interface, the second on its group; the third is good, as an
    // interface needs no port.
    file.Write("[NetworkAddressesMulticast]\n"
               "MultiCastInterface=239.0.0.1:1,999.1.1.1:99999\n"
               "MultiCastInterface1=240.0.0.1:5\n"
               "MultiCastInterface2=239.0.0.3:3,10.0.0.1\n");
    CMessageWindowHistory::Instance().Clear();
    ASSERT_EQ(G.networking, 0);
    // Two dialogs read the same file, so what was already said is remembered outside the dialog.
    // It is remembered for the run, so no earlier test may read these bad entries.
    for (int read = 0; read < 2; ++read) {
        CNetworkConfigDlg dialog;
        dialog.ReadSettings(file.path);
        EXPECT_EQ(dialog.GetEntries(), (std::vector<std::string>{"239.0.0.1:1,999.1.1.1:99999", "240.0.0.1:5",
                                                                 "239.0.0.3:3,10.0.0.1"}));
        EXPECT_FALSE(dialog.IsOpen());
    }
    const std::string history = CMessageWindowHistory::Instance().Text();
    const std::string said[] = {
        "Network settings: \"MultiCastInterface\" is \"239.0.0.1:1,999.1.1.1:99999\": \"999.1.1.1:99999\" is no "
        "interface address and port; the network cannot be opened on it",
        "Network settings: \"MultiCastInterface1\" is \"240.0.0.1:5\": \"240.0.0.1:5\" is no multicast group "
        "address and port; the network cannot be opened on it",
    };
    for (const std::string& line : said) {
        const size_t at = history.find(line);
        ASSERT_NE(at, std::string::npos) << history;
        EXPECT_EQ(history.find(line, at + 1), std::string::npos) << "said twice: " << line;
    }
    EXPECT_EQ(history.find("MultiCastInterface2"), std::string::npos) << history;
}

TEST_F(NetworkConfigDlgTest, TheRemoteCraftLimitIsASettingWithinBounds)
{
    ScratchFile file;
    EXPECT_EQ(G.remote_craft_limit, kMaxRemoteCraft) << "the default";
    CNetworkConfigDlg dialog;
    G.remote_craft_limit = 2500;
    dialog.WriteSettings(file.path);
    EXPECT_NE(file.Read().find("Network:RemoteCraftLimit=2500"), std::string::npos) << file.Read();
    G.remote_craft_limit = kMaxRemoteCraft;
    dialog.ReadSettings(file.path);
    EXPECT_EQ(G.remote_craft_limit, 2500);

    // The largest limit keeps what craft of other stations can cost within the budget.
    EXPECT_LE(static_cast<size_t>(kLargestRemoteCraftLimit) * (sizeof(craft) + sizeof(craft_trails)),
              kRemoteCraftMemoryBudget);
    EXPECT_GE(kLargestRemoteCraftLimit, kMaxRemoteCraft);

    // Values that are no whole number in range leave the limit as it was.
    const std::string tooMany = std::to_string(kLargestRemoteCraftLimit + 1);
    // Besides zero, a negative and text, these try one above the limit, 65536, which would wrap to
    // 0 in 16 bits, and a number too large for 64 bits.
    for (const char* bad : {"0", "-5", "lots", "12x", tooMany.c_str(), "65536", "99999999999999999999"}) {
        file.Write(std::string("[NetworkAddressesMulticast]\nMultiCastInterface=239.0.0.1:1\nNetwork:RemoteCraftLimit=") +
                   bad + "\n");
        G.remote_craft_limit = 2000;
        dialog.ReadSettings(file.path);
        EXPECT_EQ(G.remote_craft_limit, 2000) << bad;
    }
}

// The expiration time, from the settings file or typed into the dialog, stays within 0.1 s to an
// hour (0 would keep silent craft for ever); a value out of range is brought into it, one that is
// no number leaves the time as it was; either is logged. A decimal comma is a decimal mark.
TEST_F(NetworkConfigDlgTest, TheExpirationTimeStaysInRange)
{
    ScratchFile file;
    CNetworkConfigDlg dialog;
    struct Case {
        const char* value;
        int32_t kept;  // ms, from 1500 before
        bool logged;
    };
    // 0 and -3 are raised to 100 ms and 1e9 s is lowered to 3600000 ms. inf is handled as no
    // number, not as a very large one, so the 1500 stays, as it does with two decimal marks or a
    // trailing letter.
    const Case cases[] = {
        {"2.5", 2500, false}, {"2,5", 2500, false}, {"0", 100, true},    {"-3", 100, true},
        {"1e9", 3600000, true}, {"nan", 1500, true}, {"inf", 1500, true}, {"soon", 1500, true},
        {"2,5.1", 1500, true}, {"3s", 1500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Both ways in must give the same time; the wording of the log differs, so each is
        // searched for its own text.
        for (const bool typed : {false, true}) {
            CMessageWindowHistory::Instance().Clear();
            G.expiration_time = 1500;
            if (typed) {
                dialog.OnExpirationEdited(c.value);
            } else {
                file.Write(std::string("[NetworkAddressesMulticast]\nMultiCastInterface=239.0.0.1:1\n"
                                       "Network:ExpirationTime=") + c.value + "\n");
                dialog.ReadSettings(file.path);
            }
            EXPECT_EQ(G.expiration_time, c.kept) << (typed ? "typed" : "read");
            const std::string log = CMessageWindowHistory::Instance().Text();
            EXPECT_EQ(log.find(typed ? "Network time-out: " : "\"Network:ExpirationTime\" is ") != std::string::npos,
                      c.logged)
                << log;
        }
    }
}

TEST_F(NetworkConfigDlgTest, AddChecksTheGroupRangeAndTheInterface)
{
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    port.runPostedAtOnce = true;
    struct Case {
        const char* text;
        const char* box;  // null: accepted
    };
    const Case cases[] = {
        {"239.255.255.255:5000", nullptr},
        {"224.0.1.0", nullptr},
        {"230.1.1.1:7000,10.0.0.2:0", nullptr},
        {"230.1.1.1:7000,", nullptr},
        {"224.0.0.255:5000", "Could not parse multicast address: 224.0.0.255:5000"},
        {"240.0.0.1:5000", "Could not parse multicast address: 240.0.0.1:5000"},
        {"10.0.0.1:5000,1.2.3.4", "Could not parse multicast address: 10.0.0.1:5000"},
        {"230.1.1.1:99999", "Could not parse multicast address: 230.1.1.1:99999"},
        {"230.1.1.1:7000,eth0", "Could not parse interface address: eth0"},
    };
    CNetworkConfigDlg dialog;
    std::size_t expected = dialog.GetEntries().size();
    for (const auto& c : cases) {
        port.boxes.clear();
        bool added = dialog.OnAdd(c.text);
        EXPECT_EQ(added, c.box == nullptr) << c.text;
        if (c.box) {
            ASSERT_EQ(port.BoxTexts().size(), 1u) << c.text;
            EXPECT_EQ(port.BoxTexts()[0], c.box);
        } else {
            ++expected;
            EXPECT_EQ(dialog.GetEntries().back(), c.text);
        }
    }
    EXPECT_EQ(dialog.GetEntries().size(), expected);
}

TEST_F(NetworkConfigDlgTest, SimulationIdBecomesTheNetworkHandle)
{
    ScratchFile file;
    CNetworkConfigDlg dialog;
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(dialog.GetSimulationId().rfind("PC:", 0), 0u) << dialog.GetSimulationId();
    // The file is named first because the exchange saves the settings to it, which the check of
    // its text below relies on.
    dialog.SetFile(file.path);
    // Of 40 characters the dialog keeps 32, but G.network_handle holds 31 and the terminator.
    dialog.ExchangeSimulationId(std::string(40, 'x'));
    EXPECT_EQ(dialog.GetSimulationId(), std::string(32, 'x'));
    EXPECT_EQ(std::string(G.network_handle), std::string(31, 'x'));
    EXPECT_NE(file.Read().find("MultiCastInterface ="), std::string::npos);

    // 2.0009 s is 2000.9 ms, cut to 2000, and shown as 2.
    dialog.OnExpirationEdited("2.0009");
    EXPECT_EQ(G.expiration_time, 2000);
    EXPECT_EQ(dialog.ExpirationText(), "2");
}

TEST_F(NetworkConfigDlgTest, OpenFailuresAndSendFailuresAreShown)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    port.runPostedAtOnce = true;
    CNetworkConfigDlg dialog;
    // Takes out the default entry, so there is nothing to open.
    dialog.OnRemove(0);
    EXPECT_EQ(dialog.Open(), 0);
    ASSERT_EQ(port.BoxTexts().size(), 1u);
    EXPECT_EQ(port.BoxTexts()[0], "Could not open Multicast network socket.");
    EXPECT_FALSE(dialog.IsOpen());

    ASSERT_TRUE(dialog.OnAdd("239.8.0.1:47800"));
    ASSERT_EQ(dialog.Open(), 1);
    // Without a route to the group every send fails: one box per run, not one per step.
    ASSERT_EQ(support::RunProcess({"ip", "route", "del", "224.0.0.0/4", "dev", "lo"}), 0);
    unsigned char image[kTdSize] = {};
    port.boxes.clear();
    for (int step = 0; step < 5; ++step) EXPECT_EQ(dialog.Send(image), 0);
    ASSERT_EQ(port.BoxTexts().size(), 1u);
    EXPECT_EQ(port.BoxTexts()[0].rfind("An error has occured while sending packets on: 239.8.0.1:47800. Error#", 0), 0u)
        << port.BoxTexts()[0];
    // Lets the next failure show its box again; the boxes were not cleared since the first one, so
    // there are two.
    dialog.ResetSendReport();
    EXPECT_EQ(dialog.Send(image), 0);
    EXPECT_EQ(port.BoxTexts().size(), 2u);
    EXPECT_EQ(dialog.Close(), 1);
}
