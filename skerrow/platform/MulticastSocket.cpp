/*
 * Parses IPv4 endpoints and runs a non-blocking UDP socket on one multicast group. Open sets the
 * options, binds, then joins; a step that fails goes through Fail, which records the stage and
 * errno and closes the descriptor. Send uses the group and port that Open stored, and Receive
 * drains waiting datagrams in batches. Addresses and ports stay in network byte order throughout,
 * apart from the arithmetic in the parser and the range test.
 */
#include "platform/MulticastSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// Reads a decimal number of at most maxDigits digits from text[pos...]; advances pos.
bool ReadNumber(const std::string& text, std::size_t& pos, int maxDigits, unsigned long maxValue,
                unsigned long& value)
{
    std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // One digit too many fails at once, which also keeps value from overflowing: five digits
        // reach at most 99999. Leading zeros are plain decimal, so "010" is ten.
        if (static_cast<int>(pos - start) >= maxDigits) return false;
        value = value * 10 + static_cast<unsigned long>(text[pos] - '0');
        ++pos;
    }
    return pos > start && value <= maxValue;
}

}  // namespace

bool ParseIpv4Endpoint(const std::string& text, uint32_t& addressNet, uint16_t& portNet)
{
    std::size_t pos = 0;
    uint32_t host = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        unsigned long value = 0;
        if (!ReadNumber(text, pos, 3, 255, value)) return false;
        host = (host << 8) | static_cast<uint32_t>(value);
    }
    unsigned long port = 0;
    if (pos < text.size()) {
        if (text[pos] != ':') return false;
        ++pos;
        if (!ReadNumber(text, pos, 5, 65535, port)) return false;
        if (pos != text.size()) return false;
    }
    addressNet = htonl(host);
    portNet = htons(static_cast<uint16_t>(port));
    return true;
}

bool IsMulticastAddress(uint32_t addressNet)
{
    // Multicast addresses have 1110 as their top four bits: 224 is 0xE0 and 239 is 0xEF, while 240
    // is 0xF0 and fails the test.
    return (ntohl(addressNet) & 0xf0000000u) == 0xe0000000u;
}

MulticastSocket::~MulticastSocket()
{
    Close();
}

bool MulticastSocket::Fail(Stage stage)
{
    m_stage = stage;
    // Taken before Close, whose system call may change errno. Close leaves m_stage and m_errno
    // alone, so both can be read afterwards.
    m_errno = errno;
    Close();
    return false;
}

bool MulticastSocket::Open(uint32_t groupNet, uint16_t portNet, uint32_t interfaceNet, int ttl)
{
    // Opening again drops the previous socket and its membership first, so no descriptor leaks.
    Close();
    m_stage = Stage::None;
    m_errno = 0;
    m_group = groupNet;
    m_port = portNet;

    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_fd < 0) return Fail(Stage::Create);

    // Both options must be set before bind, since they decide whether the port can be shared with
    // other sockets already on it.
    int on = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return Fail(Stage::ReuseAddress);
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) return Fail(Stage::ReuseAddress);

    // Room for a busy network between two polls (a few hundred craft images); best effort, the
    // system caps the size.
    int bufferSize = 4 << 20;
    // The forced variant can exceed the system's cap but needs a privilege; without it the
    // ordinary request follows, and its result is ignored.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &bufferSize, sizeof bufferSize) != 0)
        (void)::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);

    // Bound to the port on every address: a socket bound to an interface address would not see
    // the group's datagrams on Linux.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = portNet;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return Fail(Stage::Bind);

    sockaddr_in bound{};
    socklen_t boundLength = sizeof bound;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) return Fail(Stage::ReadName);

    if (ttl != 0) {
        int value = ttl;
        if (::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) != 0) return Fail(Stage::TimeToLive);
    }

    // This picks the interface for sends; the membership below picks the one for receives. With 0
    // the system chooses in both cases.
    in_addr outgoing{};
    outgoing.s_addr = interfaceNet;
    if (interfaceNet != 0 &&
        ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing) != 0)
        return Fail(Stage::Interface);
    // Without loopback, programs on this host would not hear what this socket sends. Having joined
    // the group, the socket hears its own sends too.
    int loop = 1;
    if (::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) return Fail(Stage::Interface);
    // Only the groups this socket joined, not every group another socket on the port joined.
    int all = 0;
    if (::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_ALL, &all, sizeof all) != 0) return Fail(Stage::Interface);

    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = groupNet;
    membership.imr_interface.s_addr = interfaceNet;
    // The kernel drops the membership when the socket is closed, so Close needs no separate leave.
    if (::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return Fail(Stage::Join);
    return true;
}

void MulticastSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marks the socket closed, so a second Close, such as the destructor's, does not close a
        // number that may since belong to another file.
        m_fd = -1;
    }
}

bool MulticastSocket::Send(const void* data, std::size_t length)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = m_group;
    to.sin_port = m_port;
    for (;;) {
        // The socket is non-blocking, so a full send buffer fails here with EAGAIN instead of
        // waiting.
        ssize_t sent = ::sendto(m_fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent == static_cast<ssize_t>(length)) return true;
        if (sent < 0 && errno == EINTR) continue;
        // A short send sets no errno, so EMSGSIZE stands in for it.
        m_errno = sent < 0 ? errno : EMSGSIZE;
        return false;
    }
}

int MulticastSocket::Receive(unsigned char* buffers, std::size_t bufferSize, std::size_t count, Datagram* out)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return -1;
    }
    constexpr std::size_t kBatch = 64;
    // One call collects at most 64 datagrams however large count is, which bounds the arrays on
    // the stack; a caller with more waiting must call again.
    if (count > kBatch) count = kBatch;
    mmsghdr messages[kBatch];
    iovec vectors[kBatch];
    for (std::size_t i = 0; i < count; ++i) {
        vectors[i].iov_base = buffers + i * bufferSize;
        vectors[i].iov_len = bufferSize;
        messages[i] = mmsghdr{};
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    int received;
    do {
        // MSG_TRUNC: the length reported is the datagram's own, so an overlong one is seen.
        received = ::recvmmsg(m_fd, messages, static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC, nullptr);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        // Nothing waiting is not an error: m_errno keeps its earlier value.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        m_errno = errno;
        return -1;
    }
    for (int i = 0; i < received; ++i) {
        // Only the first received entries of out are filled. length may exceed the buffer: a
        // 2000-byte datagram in a 1500-byte buffer reports 2000 and truncated, with just 1500
        // bytes stored, so readers must limit themselves to bufferSize.
        out[i].length = messages[i].msg_len;
        out[i].truncated = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0 || messages[i].msg_len > bufferSize;
    }
    return received;
}

}  // namespace platform
