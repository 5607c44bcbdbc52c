#pragma once
// The station network's multicast session: one UDP socket per configured group entry
// ("group:port" or "group:port,interface"), every craft image sent to every group, and received
// datagrams collected without waiting.
//
// Received datagrams of any length but 304 bytes are dropped and counted. Each accepted image has
// its strings cut and terminated and its local bit cleared, and an image with a non-finite or
// out-of-range number is refused (see TdSanitizeReceived); the first drop of each kind after an
// open is written to the log.
#include "world/NetworkCaption.h"
#include "world/TdPacket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class MulticastSocket;
}

// Result codes of Open, Close and Send, as ErrorText words them.
enum : int {
    kNetOk = 0,
    kNetNoSocket = 3,
    kNetBadVersion = 4,
    kNetBadInterface = 5,
    kNetBadGroup = 6,
    kNetReuseFailed = 7,
    kNetBindFailed = 8,
    kNetNameFailed = 9,
    kNetTtlFailed = 10,
    kNetJoinFailed = 11,
    kNetInterfaceFailed = 12,
    kNetCreateFailed = 13,
    kNetReceiveFailed = 14,
    kNetSendFailed = 15,
    kNetNotOpen = 16,
};

class CMulticastSession {
public:
    // Called for every accepted image (304 bytes, valid during the call) with the session's caption.
    using ReceiveCallback = std::function<void(const unsigned char* image, CEntityCaption* caption)>;

    // The entry a new session starts with.
    static const char* const kDefaultEntry;

    struct Counters {
        uint64_t accepted = 0;       // images handed to the callback
        uint64_t wrong_length = 0;   // datagrams not exactly 304 bytes long
        uint64_t refused = 0;        // images with numbers that cannot be used
        uint64_t receive_errors = 0;
        uint64_t send_errors = 0;
    };

    CMulticastSession();
    virtual ~CMulticastSession();
    CMulticastSession(const CMulticastSession&) = delete;
    CMulticastSession& operator=(const CMulticastSession&) = delete;

    // Takes the entries and opens one socket per entry; an open session is closed first. 0 on
    // success, else a code: 3 without entries, 6 or 5 for an entry (or its interface part) that is
    // not an IPv4 address with a port, 7..13 for a socket step that failed (GetFailingEntry and
    // GetLastError say where and why). On failure every socket is closed again.
    int Open(const std::vector<std::string>& entries);
    // Closes every socket; 0 (also when the session was not open).
    int Close();
    // Sends the image (304 bytes) to every group: 0, or 15 when a send failed (the last error and
    // the failing entry are kept).
    int Send(const unsigned char* image);
    // Collects the datagrams that have arrived. Returns 1 when the groups were walked, 0 when
    // another poll was running.
    int Poll(const ReceiveCallback& callback);
    // One received datagram of length bytes, from the group entry named: dropped and counted
    // unless it is a 304-byte image that passes TdSanitizeReceived, else handed to callback. Poll
    // takes every datagram through here.
    void Accept(const unsigned char* datagram, std::size_t length, const std::string& entry,
                const ReceiveCallback& callback);

    bool IsOpen() const { return m_open; }
    const std::vector<std::string>& Entries() const { return m_entries; }
    void SetEntries(const std::vector<std::string>& entries) { m_entries = entries; }

    // The multicast time-to-live given to every socket (0 = the system's default).
    void SetScope(int ttl) { m_scope = ttl; }
    int GetScope() const { return m_scope; }

    // The caption received craft draw their names with (null when the scene installed no caption
    // hooks); its style is CaptionStyle, pushed into the caption by ApplyCaptionStyle.
    CEntityCaption* GetCaption();
    NetworkCaptionStyle& CaptionStyle() { return m_captionStyle; }
    void ApplyCaptionStyle();
    void ReloadCaptionFont();

    int GetLastError() const { return m_lastError; }
    const std::string& GetFailingEntry() const { return m_failingEntry; }
    Counters GetCounters() const;

    // The message shown for a result code.
    static std::string ErrorText(int code, const std::string& failingEntry, int lastError);

private:
    struct Node;

    int ParseEntry(const std::string& entry, Node& node);
    void NoteDrop(int kind, const std::string& text);

    std::vector<std::string> m_entries;
    std::vector<std::unique_ptr<Node>> m_nodes;
    int m_scope = 0;
    bool m_open = false;
    std::atomic<bool> m_polling{false};
    int m_lastError = 0;
    std::string m_failingEntry;

    NetworkCaptionStyle m_captionStyle;
    CEntityCaption* m_caption = nullptr;
    // How the caption is released: by the hooks that made it, whatever is installed later.
    void (*m_destroyCaption)(CEntityCaption*) = nullptr;

    std::atomic<uint64_t> m_accepted{0}, m_wrongLength{0}, m_refused{0}, m_receiveErrors{0}, m_sendErrors{0};
    bool m_dropLogged[4] = {};
    std::vector<unsigned char> m_buffers;  // receive buffers, one batch
};
