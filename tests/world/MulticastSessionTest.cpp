/*
 * Opens sessions on multicast groups inside a network namespace and checks what passes between
 * them. An image built by MakeImage goes out through Send, or through a raw socket where odd
 * lengths and contents are wanted, and comes back through Poll, which hands each accepted image to
 * a callback. Arrival takes time, so tests that wait for images poll in a loop with a limit and
 * then check what was collected.
 */
#include "world/MulticastSession.h"

#include "platform/MulticastSocket.h"
#include "support/NetworkNamespace.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// The image starts as zeros and at most kTdNameSize - 1 characters of the name are copied, so the
// name stays terminated however long it is. Status 0x14 has its lowest bit clear, the one that
// marks a craft as local.
std::vector<unsigned char> MakeImage(int32_t hostid, int32_t craftid, const char* name)
{
    std::vector<unsigned char> image(kTdSize, 0);
    TdSetInt32(image.data(), kTdVersion, kTdVersion1);
    TdSetInt32(image.data(), kTdHostId, hostid);
    TdSetInt32(image.data(), kTdCraftId, craftid);
    TdSetInt16(image.data(), kTdStatus, 0x14);
    // Four different bytes, so a byte order changed on one side only would show.
    TdSetInt32(image.data(), kTdPosition + 8, 0x01020304);
    TdSetFloat(image.data(), kTdVelocity + 8, 250.0f);
    std::strncpy(reinterpret_cast<char*>(image.data() + kTdName), name, kTdNameSize - 1);
    std::memcpy(image.data() + kTdSiteCode, "KAB", 4);
    return image;
}

struct Collected {
    std::vector<std::vector<unsigned char>> images;
    // Copies the bytes, so the images outlive the callback; the caption is not used.
    void Add(const unsigned char* image, CEntityCaption*) { images.emplace_back(image, image + kTdSize); }
};

// Polls until at least count images arrived or a second passed.
void PollFor(CMulticastSession& session, Collected& collected, std::size_t count)
{
    // 200 rounds of 5 ms make the second. Running out is not an error here, so callers check how
    // many images they got.
    for (int i = 0; i < 200 && collected.images.size() < count; ++i) {
        session.Poll([&](const unsigned char* image, CEntityCaption* caption) { collected.Add(image, caption); });
        if (collected.images.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

TEST(MulticastSession, OpenReportsBadEntriesAndFailedSteps)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    struct Case {
        std::vector<std::string> entries;
        int code;
        const char* failing;
    };
    // One bad entry leaves the whole session closed, even after good ones. A missing port and an
    // empty interface after the comma are accepted. The failing text is the whole entry, except
    // for a bad interface, where it is just the part after the comma.
    const std::vector<Case> cases = {
        {{}, kNetNoSocket, ""},
        {{"not-an-address:5000", "239.1.1.1:47100"}, kNetBadGroup, "not-an-address:5000"},
        {{"239.1.1.1:47100", "239.1.1.2"}, kNetOk, ""},
        {{"239.1.1.1:47100", "239.1.1.2:99999"}, kNetBadGroup, "239.1.1.2:99999"},
        {{"239.1.1.1:47100,1.2.3"}, kNetBadInterface, "1.2.3"},
        {{"239.1.1.1:47100,"}, kNetOk, ""},
        {{"239.1.1.1:47100,127.0.0.1"}, kNetOk, ""},
        {{"10.0.0.1:47100"}, kNetJoinFailed, "10.0.0.1:47100"},
        {{"239.1.1.1:47100", "239.1.1.1:47101,192.0.2.1"}, kNetInterfaceFailed, "239.1.1.1:47101,192.0.2.1"},
    };
    for (const auto& c : cases) {
        CMulticastSession session;
        int code = session.Open(c.entries);
        EXPECT_EQ(code, c.code) << (c.entries.empty() ? "(none)" : c.entries.back());
        EXPECT_EQ(session.IsOpen(), c.code == kNetOk);
        EXPECT_EQ(session.Entries(), c.entries);
        if (c.code != kNetOk && c.code != kNetNoSocket) {
            EXPECT_EQ(session.GetFailingEntry(), c.failing);
        }
        // Close has to succeed when nothing was opened and when called twice.
        EXPECT_EQ(session.Close(), kNetOk);
        EXPECT_EQ(session.Close(), kNetOk);
    }
    EXPECT_EQ(CMulticastSession::ErrorText(kNetBadGroup, "x:1", 0), "Could not parse multicast address: x:1.");
    EXPECT_EQ(CMulticastSession::ErrorText(kNetJoinFailed, "10.0.0.1:5", 19),
              "Unable to join multicast session on: 10.0.0.1:5. Error#19");
    // A code without a text of its own gives the general one.
    EXPECT_EQ(CMulticastSession::ErrorText(-1, "", 0), "An error has occured with the networing functions.");
}

TEST(MulticastSession, SendsAndReceivesImagesAndReopensOnNewGroups)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    CMulticastSession a, b;
    ASSERT_EQ(a.Open({"239.2.0.1:47110"}), kNetOk);
    ASSERT_EQ(b.Open({"239.2.0.1:47110"}), kNetOk);

    auto image = MakeImage(0x1234, 7, "ABCDEF");
    ASSERT_EQ(a.Send(image.data()), kNetOk);
    Collected got;
    PollFor(b, got, 1);
    ASSERT_EQ(got.images.size(), 1u);
    const unsigned char* received = got.images[0].data();
    EXPECT_EQ(TdGetInt32(received, kTdHostId), 0x1234);
    EXPECT_EQ(TdGetInt32(received, kTdCraftId), 7);
    EXPECT_EQ(TdGetInt32(received, kTdPosition + 8), 0x01020304);
    EXPECT_EQ(TdGetName(received), "ABCDEF");
    EXPECT_EQ(std::memcmp(received + kTdVersion, "DCBA", 4), 0);
    // The sender hears itself too (the entity database recognises its own craft).
    Collected echo;
    PollFor(a, echo, 1);
    EXPECT_EQ(echo.images.size(), 1u);

    // A second open moves to the new group; the old one is no longer heard. The system hands a
    // datagram to every socket of its port at once: once a hears its own, one for b would wait in
    // b's queue ahead of the image sent to the new group after it.
    ASSERT_EQ(b.Open({"239.2.0.2:47110"}), kNetOk);
    ASSERT_EQ(a.Send(image.data()), kNetOk);
    Collected echoed;
    PollFor(a, echoed, 1);
    ASSERT_EQ(echoed.images.size(), 1u) << "the image to the old group went nowhere";
    CMulticastSession c;
    ASSERT_EQ(c.Open({"239.2.0.2:47110"}), kNetOk);
    ASSERT_EQ(c.Send(MakeImage(0x5678, 8, "NEW").data()), kNetOk);
    Collected heard;
    PollFor(b, heard, 1);
    ASSERT_FALSE(heard.images.empty()) << "nothing heard on the new group";
    // PollFor stops at the first image; this extra poll would bring in one from the old group
    // still waiting in the queue.
    b.Poll([&](const unsigned char* i, CEntityCaption* caption) { heard.Add(i, caption); });
    EXPECT_EQ(heard.images.size(), 1u) << "the old group was still heard";
    EXPECT_EQ(TdGetInt32(heard.images[0].data(), kTdCraftId), 8) << "the old group was still heard";
}

TEST(MulticastSession, HostileDatagramsAreDroppedOrCleaned)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    CMulticastSession session;
    ASSERT_EQ(session.Open({"239.3.0.1:47120"}), kNetOk);
    // A plain socket on the same group and port, since it can send lengths and contents that a
    // session's Send does not offer.
    platform::MulticastSocket raw;
    uint32_t group = 0;
    uint16_t port = 0;
    ASSERT_TRUE(platform::ParseIpv4Endpoint("239.3.0.1:47120", group, port));
    ASSERT_TRUE(raw.Open(group, port, 0, 0));

    // Turns the image into its packet form before sending. A failed ASSERT in here returns from
    // the lambda only, not from the test.
    auto sendImage = [&](std::vector<unsigned char> image) {
        td_packet packet;
        TdPacketFromImage(image.data(), packet);
        ASSERT_TRUE(raw.Send(packet.bytes, kTdSize));
    };
    unsigned char junk[600] = {};
    // Five wrong lengths, from empty to far too long; 303 and 305 check that the length must match
    // exactly.
    ASSERT_TRUE(raw.Send(junk, 0));
    ASSERT_TRUE(raw.Send(junk, 10));
    ASSERT_TRUE(raw.Send(junk, 303));
    ASSERT_TRUE(raw.Send(junk, 305));
    ASSERT_TRUE(raw.Send(junk, 600));
    // A velocity that is no number and a blend of 7.0 each get the datagram refused; the name
    // without an end and the local bit are put right instead.
    auto nan = MakeImage(1, 1, "nan");
    TdSetFloat(nan.data(), kTdVelocity, std::numeric_limits<float>::quiet_NaN());
    sendImage(nan);
    auto blend = MakeImage(1, 2, "blend");
    TdSetDouble(blend.data(), kTdBlend, 7.0);
    sendImage(blend);
    auto unterminated = MakeImage(1, 3, "");
    std::memset(unterminated.data() + kTdName, 'Z', kTdNameSize);
    TdSetInt16(unterminated.data(), kTdStatus, 0x15);  // claims to be local
    sendImage(unterminated);

    // Eight datagrams went out: poll until all eight were taken in or dropped.
    Collected got;
    // Up to 10 s: the loop ends when the counters add up to 5 wrong lengths + 2 refused + 1
    // accepted = 8.
    for (int i = 0; i < 2000; ++i) {
        session.Poll([&](const unsigned char* image, CEntityCaption* c) { got.Add(image, c); });
        auto c = session.GetCounters();
        if (c.accepted + c.wrong_length + c.refused >= 8) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got.images.size(), 1u);
    EXPECT_EQ(TdGetInt32(got.images[0].data(), kTdCraftId), 3);
    // All kTdNameSize bytes were Z; the last gives way to the terminator, which leaves 31.
    EXPECT_EQ(TdGetName(got.images[0].data()), std::string(31, 'Z'));
    EXPECT_EQ(TdGetInt16(got.images[0].data(), kTdStatus) & 1, 0);
    auto counters = session.GetCounters();
    EXPECT_EQ(counters.wrong_length, 5u);
    EXPECT_EQ(counters.refused, 2u);
    EXPECT_EQ(counters.accepted, 1u);
}

TEST(MulticastSession, PollsExcludeEachOther)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    CMulticastSession a;
    ASSERT_EQ(a.Open({"239.4.0.1:47130"}), kNetOk);
    auto image = MakeImage(5, 5, "poll");
    ASSERT_EQ(a.Send(image.data()), kNetOk);
    // Starts at -1 so that a 0 can only come from the nested poll.
    int inner = -1;
    int calls = 0;
    for (int i = 0; i < 200 && calls == 0; ++i) {
        // Poll returns 1 even in rounds where nothing has arrived; called again from its own
        // callback it returns 0.
        EXPECT_EQ(a.Poll([&](const unsigned char*, CEntityCaption*) {
                      ++calls;
                      inner = a.Poll(nullptr);
                  }),
                  1);
        if (calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(inner, 0);
}
