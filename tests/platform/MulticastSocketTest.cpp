/*
 * Checks the reading of IPv4 endpoints and the traffic of multicast sockets that share a port. The
 * parser hands back address and port in network byte order, the form in which the tests pass them
 * to Open, so they are converted for comparison. In the socket tests a group member sends and a
 * polling helper waits for the arrival; a failed Open is examined by its stage and error number.
 */
#include "platform/MulticastSocket.h"

#include "support/NetworkNamespace.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using platform::MulticastSocket;
using platform::ParseIpv4Endpoint;

TEST(MulticastSocket, ParsesDottedAddressesWithOptionalPort)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t host;
        uint16_t port;
    };
    const Case cases[] = {
        {"239.255.255.255:5000", true, 0xefffffff, 5000},
        {"224.0.1.0", true, 0xe0000100, 0},
        {"0.0.0.0:0", true, 0, 0},
        {"10.1.2.3:65535", true, 0x0a010203, 65535},
        {"256.1.1.1:5000", false, 0, 0},
        {"1.2.3:5000", false, 0, 0},
        {"1.2.3.4:65536", false, 0, 0},
        {"1.2.3.4:", false, 0, 0},
        {"1.2.3.4:12x", false, 0, 0},
        {" 1.2.3.4", false, 0, 0},
        {"1.2.3.4.5", false, 0, 0},
        {"0001.2.3.4", false, 0, 0},
        {"", false, 0, 0},
        {"host:5000", false, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        uint16_t port = 0;
        bool ok = ParseIpv4Endpoint(c.text, address, port);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok) {
            EXPECT_EQ(ntohl(address), c.host) << c.text;
            EXPECT_EQ(ntohs(port), c.port) << c.text;
        }
    }
    EXPECT_TRUE(platform::IsMulticastAddress(htonl(0xe0000000)));
    EXPECT_TRUE(platform::IsMulticastAddress(htonl(0xefffffff)));
    EXPECT_FALSE(platform::IsMulticastAddress(htonl(0xf0000001)));
}

namespace {

// Polls because a datagram may not be there at once: up to 400 tries with 5 ms pauses, about 2
// seconds. A nonzero result ends the wait and is passed on; 0 means that nothing came.
int ReceiveWithin(MulticastSocket& socket, unsigned char* buffer, std::size_t size, MulticastSocket::Datagram& out)
{
    for (int i = 0; i < 400; ++i) {
        int n = socket.Receive(buffer, size, 1, &out);
        if (n != 0) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

uint32_t Address(const char* text)
{
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_TRUE(ParseIpv4Endpoint(text, address, port));
    return address;
}

}  // namespace

TEST(MulticastSocket, SharesThePortAndHearsOnlyItsOwnGroup)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    const uint16_t port = htons(47001);
    MulticastSocket a, b, other;
    ASSERT_TRUE(a.Open(Address("239.1.2.3"), port, 0, 1)) << a.LastErrno();
    ASSERT_TRUE(b.Open(Address("239.1.2.3"), port, 0, 0)) << b.LastErrno();
    ASSERT_TRUE(other.Open(Address("239.1.2.4"), port, 0, 0)) << other.LastErrno();

    unsigned char payload[304];
    // The cast keeps the low 8 bits, so byte 37 is 259 - 256 = 3; the changing values let memcmp
    // notice shifted or lost bytes.
    for (int i = 0; i < 304; ++i) payload[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(a.Send(payload, sizeof payload));

    unsigned char buffer[304];
    MulticastSocket::Datagram datagram{};
    for (MulticastSocket* s : {&a, &b}) {
        ASSERT_EQ(ReceiveWithin(*s, buffer, sizeof buffer, datagram), 1);
        EXPECT_EQ(datagram.length, 304u);
        EXPECT_FALSE(datagram.truncated);
        EXPECT_EQ(std::memcmp(buffer, payload, sizeof payload), 0);
    }
    // Same port, other group: nothing arrives there. The system hands a datagram to every socket
    // of its port at once (b has it), so had other been given it, it would wait ahead of other's
    // own datagram, heard back now.
    const unsigned char own[5] = {'o', 't', 'h', 'e', 'r'};
    ASSERT_TRUE(other.Send(own, sizeof own));
    ASSERT_EQ(ReceiveWithin(other, buffer, sizeof buffer, datagram), 1) << "other hears nothing, not even itself";
    EXPECT_EQ(datagram.length, sizeof own) << "other heard the datagram of another group";
    EXPECT_EQ(std::memcmp(buffer, own, sizeof own), 0);

    // An overlong datagram is reported with its real length.
    unsigned char big[400] = {};
    // The buffer holds 304 bytes, so 96 of these 400 do not fit; length must still say 400 and
    // truncated must be set.
    ASSERT_TRUE(a.Send(big, sizeof big));
    ASSERT_EQ(ReceiveWithin(b, buffer, sizeof buffer, datagram), 1);
    EXPECT_EQ(datagram.length, 400u);
    EXPECT_TRUE(datagram.truncated);
}

TEST(MulticastSocket, ReportsTheFailingStep)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    MulticastSocket socket;
    // Not a group: joining fails.
    EXPECT_FALSE(socket.Open(Address("10.0.0.1"), htons(47002), 0, 0));
    EXPECT_EQ(socket.FailedStage(), MulticastSocket::Stage::Join);
    EXPECT_NE(socket.LastErrno(), 0);
    EXPECT_FALSE(socket.IsOpen());
    // An interface address this namespace does not have.
    EXPECT_FALSE(socket.Open(Address("239.1.2.3"), htons(47002), Address("192.0.2.1"), 0));
    // The same object failed once before, so this must be the second attempt's stage and not the
    // Join left from the first.
    EXPECT_EQ(socket.FailedStage(), MulticastSocket::Stage::Interface);
    EXPECT_FALSE(socket.Send("x", 1));
}
