#pragma once
// One UDP socket joined to one IPv4 multicast group. The socket is bound to the group's port on
// every address (several programs on one host may share the port), joined on the configured
// interface, receives only the groups it joined, hears its own host's sends, and never blocks.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Parses "a.b.c.d" or "a.b.c.d:port" (dotted decimal, each part 0..255; port 0..65535, no sign or
// blanks). Address and port come back in network byte order; a missing port reads 0.
bool ParseIpv4Endpoint(const std::string& text, uint32_t& addressNet, uint16_t& portNet);

// True for 224.0.0.0 .. 239.255.255.255 (address in network byte order).
bool IsMulticastAddress(uint32_t addressNet);

class MulticastSocket {
public:
    // The step of Open that failed.
    enum class Stage { None, Create, ReuseAddress, Bind, ReadName, TimeToLive, Interface, Join };

    // One received datagram as Receive reports it.
    struct Datagram {
        std::size_t length;  // the datagram's real length, also when it did not fit the buffer
        bool truncated;      // longer than the buffer
    };

    MulticastSocket() = default;
    ~MulticastSocket();
    MulticastSocket(const MulticastSocket&) = delete;
    MulticastSocket& operator=(const MulticastSocket&) = delete;

    // Opens the socket for group:port, joined on the interface address (0 = the system's choice).
    // ttl 0 leaves the system's time-to-live. On failure the socket is closed again and
    // FailedStage and LastErrno say what went wrong.
    bool Open(uint32_t groupNet, uint16_t portNet, uint32_t interfaceNet, int ttl);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Sends one datagram to the group and port. False on failure (LastErrno).
    bool Send(const void* data, std::size_t length);

    // Collects up to count datagrams that have already arrived, each into its own buffer of
    // bufferSize bytes (buffer i starts at buffers + i * bufferSize). Never waits. Returns the
    // number collected (0 when none is waiting), or -1 on a receive error (LastErrno); the socket
    // stays usable after an error.
    int Receive(unsigned char* buffers, std::size_t bufferSize, std::size_t count, Datagram* out);

    Stage FailedStage() const { return m_stage; }
    int LastErrno() const { return m_errno; }
    int Handle() const { return m_fd; }

private:
    bool Fail(Stage stage);

    int m_fd = -1;
    uint32_t m_group = 0;
    uint16_t m_port = 0;
    Stage m_stage = Stage::None;
    int m_errno = 0;
};

}  // namespace platform
