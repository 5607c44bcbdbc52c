/*
 * Sends craft images to a set of multicast groups and gathers what arrives from them, with one
 * socket per group entry. Open turns the entry strings into nodes, and Send, Poll and Close then
 * work on that list. Poll reads batches into one shared buffer and passes each datagram to Accept,
 * which filters it and calls the receiver with a caption created on demand. Failures leave an
 * error number and an entry text behind, which a caller can hand to ErrorText.
 */
#include "world/MulticastSession.h"

#include "engine/MessageReporter.h"
#include "platform/MulticastSocket.h"

#include <cstdio>
#include <cstring>

const char* const CMulticastSession::kDefaultEntry = "239.255.77.1:14200";

namespace {

NetworkCaptionHooks& Hooks()
{
    // A function-local static is built on first use, so hooks can be installed even from another
    // file's static initialiser.
    static NetworkCaptionHooks hooks;
    return hooks;
}

// Datagrams collected per socket in one poll at most, so a flood cannot hold the caller.
constexpr int kMaxBatchesPerPoll = 64;
// Sizes both m_buffers (64 * 304 = 19456 bytes) and Poll's datagram array. With the limit above,
// one poll takes at most 64 * 64 = 4096 datagrams from a socket.
constexpr std::size_t kBatch = 64;

// The values before kDropKinds index m_dropLogged, so a new kind must still fit that array of
// four.
enum DropKind { kDropLength, kDropRefused, kDropReceiveError, kDropKinds };

}  // namespace

void SetNetworkCaptionHooks(const NetworkCaptionHooks& hooks)
{
    Hooks() = hooks;
}

const NetworkCaptionHooks& GetNetworkCaptionHooks()
{
    return Hooks();
}

struct CMulticastSession::Node {
    int entry_index = 0;
    std::string entry;
    std::string interface_text;
    uint32_t group = 0;       // network order
    uint16_t port = 0;        // network order
    uint32_t interface = 0;   // network order, 0 = any
    platform::MulticastSocket socket;
};

CMulticastSession::CMulticastSession()
    : m_entries{kDefaultEntry}, m_buffers(kBatch * kTdSize)
{
}

CMulticastSession::~CMulticastSession()
{
    Close();
    if (m_caption && m_destroyCaption) m_destroyCaption(m_caption);
}

int CMulticastSession::ParseEntry(const std::string& entry, Node& node)
{
    std::size_t comma = entry.find(',');
    // Without a comma, find gives npos and substr takes the whole entry as the group.
    std::string group = entry.substr(0, comma);
    if (!platform::ParseIpv4Endpoint(group, node.group, node.port)) {
        m_failingEntry = entry;
        return kNetBadGroup;
    }
    node.interface = 0;
    // A comma with nothing after it counts as no interface: "group:port," leaves the interface at
    // 0.
    if (comma != std::string::npos && comma + 1 < entry.size()) {
        node.interface_text = entry.substr(comma + 1);
        uint16_t unusedPort = 0;
        if (!platform::ParseIpv4Endpoint(node.interface_text, node.interface, unusedPort)) {
            m_failingEntry = node.interface_text;
            return kNetBadInterface;
        }
    }
    node.entry = entry;
    return kNetOk;
}

int CMulticastSession::Open(const std::vector<std::string>& entries)
{
    // A second open starts from scratch: the old sockets would otherwise keep the old groups.
    Close();
    m_entries = entries;
    m_failingEntry.clear();
    if (m_entries.empty()) return kNetNoSocket;

    // Every entry is parsed before a socket is opened, so a bad third entry fails without the
    // first two having joined their groups.
    std::vector<std::unique_ptr<Node>> nodes;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto node = std::make_unique<Node>();
        node->entry_index = static_cast<int>(i);
        int code = ParseEntry(m_entries[i], *node);
        if (code != kNetOk) {
            LogLine("Network: entry " + std::to_string(i) + " \"" + m_entries[i] + "\" is not a valid address entry");
            return code;
        }
        nodes.push_back(std::move(node));
    }

    for (auto& node : nodes) {
        // The scope is handed over only here, so SetScope on an open session takes effect at the
        // next Open.
        if (node->socket.Open(node->group, node->port, node->interface, m_scope)) continue;
        using Stage = platform::MulticastSocket::Stage;
        int code = kNetCreateFailed;
        switch (node->socket.FailedStage()) {
        case Stage::Create: code = kNetCreateFailed; break;
        case Stage::ReuseAddress: code = kNetReuseFailed; break;
        case Stage::Bind: code = kNetBindFailed; break;
        case Stage::ReadName: code = kNetNameFailed; break;
        case Stage::TimeToLive: code = kNetTtlFailed; break;
        case Stage::Interface: code = kNetInterfaceFailed; break;
        case Stage::Join: code = kNetJoinFailed; break;
        case Stage::None: break;
        }
        // Copied now, because the node and its socket are destroyed on return.
        m_lastError = node->socket.LastErrno();
        m_failingEntry = node->entry;
        return code;  // the nodes opened so far close with the vector
    }
    // The nodes become the session's own only once all sockets are open, so Send and Poll never
    // see a partly opened set.
    m_nodes = std::move(nodes);
    m_open = true;
    // The log limit starts anew with each successful open, while the counters run on for the life
    // of the session.
    for (bool& logged : m_dropLogged) logged = false;
    return kNetOk;
}

int CMulticastSession::Close()
{
    m_nodes.clear();
    m_open = false;
    return kNetOk;
}

int CMulticastSession::Send(const unsigned char* image)
{
    td_packet packet;
    TdPacketFromImage(image, packet);
    int result = kNetOk;
    // A failing group does not stop the rest. If two of three groups fail, the third still gets
    // the image, m_sendErrors grows by 2, and the later failure's error and entry are the ones
    // kept.
    for (auto& node : m_nodes) {
        if (node->socket.Send(packet.bytes, kTdSize)) continue;
        m_lastError = node->socket.LastErrno();
        m_failingEntry = node->entry;
        m_sendErrors.fetch_add(1, std::memory_order_relaxed);
        result = kNetSendFailed;
    }
    return result;
}

void CMulticastSession::NoteDrop(int kind, const std::string& text)
{
    // The callers raise their counters before coming here, so this early return loses no count.
    if (m_dropLogged[kind]) return;
    m_dropLogged[kind] = true;
    LogLine("Network: " + text + " (further ones are counted, not logged)");
}

void CMulticastSession::Accept(const unsigned char* datagram, std::size_t length, const std::string& entry,
                               const ReceiveCallback& callback)
{
    // This check must come first, since the copy below reads exactly kTdSize bytes.
    if (length != kTdSize) {
        m_wrongLength.fetch_add(1, std::memory_order_relaxed);
        NoteDrop(kDropLength, "dropped a datagram of " + std::to_string(length) + " bytes on \"" + entry +
                                  "\" (a craft image has 304)");
        return;
    }
    td_packet packet;
    std::memcpy(packet.bytes, datagram, kTdSize);
    unsigned char image[kTdSize];
    TdImageFromPacket(packet, image);
    // Works on the image in place, so it has to run before the name goes into the log text or the
    // callback sees the image.
    TdRefusal refusal = TdSanitizeReceived(image);
    if (refusal != TdRefusal::None) {
        m_refused.fetch_add(1, std::memory_order_relaxed);
        NoteDrop(kDropRefused, std::string("refused a craft image from \"") + TdGetName(image) + "\" with " +
                                   TdRefusalText(refusal));
        return;
    }
    m_accepted.fetch_add(1, std::memory_order_relaxed);
    if (callback) callback(image, GetCaption());
}

int CMulticastSession::Poll(const ReceiveCallback& callback)
{
    // The exchange claims the poll in one atomic step, so a second thread, or a callback that
    // calls Poll again, gets 0 instead of overwriting m_buffers while it is in use. The flag
    // guards only Poll: Open and Close change m_nodes and must not run during the walk, not even
    // from the callback.
    if (m_polling.exchange(true)) return 0;
    platform::MulticastSocket::Datagram datagrams[kBatch];
    for (auto& node : m_nodes) {
        for (int batch = 0; batch < kMaxBatchesPerPoll; ++batch) {
            int received = node->socket.Receive(m_buffers.data(), kTdSize, kBatch, datagrams);
            if (received < 0) {
                // The socket stays armed: the next poll simply tries again.
                m_receiveErrors.fetch_add(1, std::memory_order_relaxed);
                NoteDrop(kDropReceiveError, "receive failed on \"" + node->entry + "\": " +
                                                std::strerror(node->socket.LastErrno()));
                // Ends only this socket's turn; the groups after it are still read.
                break;
            }
            for (int i = 0; i < received; ++i)
                Accept(m_buffers.data() + i * kTdSize, datagrams[i].length, node->entry, callback);
            // A short batch is taken to mean that the socket is drained. With 100 datagrams
            // waiting, the first pass takes 64, the second 36, and there is no third.
            if (received < static_cast<int>(kBatch)) break;
        }
    }
    m_polling.store(false);
    return 1;
}

CEntityCaption* CMulticastSession::GetCaption()
{
    // A create that returns null is tried again on the next call. A new caption gets the current
    // style at once, so settings made before it existed still count.
    if (!m_caption && Hooks().create) {
        m_caption = Hooks().create();
        m_destroyCaption = Hooks().destroy;
        if (m_caption && Hooks().apply) Hooks().apply(m_caption, m_captionStyle);
    }
    return m_caption;
}

void CMulticastSession::ApplyCaptionStyle()
{
    // Changes made through CaptionStyle() reach an existing caption only by this call.
    CEntityCaption* caption = GetCaption();
    if (caption && Hooks().apply) Hooks().apply(caption, m_captionStyle);
}

void CMulticastSession::ReloadCaptionFont()
{
    CEntityCaption* caption = GetCaption();
    if (caption && Hooks().reload_font) Hooks().reload_font(caption);
}

CMulticastSession::Counters CMulticastSession::GetCounters() const
{
    // Each value is loaded on its own, so while another thread polls or sends, the five may stem
    // from slightly different moments.
    Counters counters;
    counters.accepted = m_accepted.load(std::memory_order_relaxed);
    counters.wrong_length = m_wrongLength.load(std::memory_order_relaxed);
    counters.refused = m_refused.load(std::memory_order_relaxed);
    counters.receive_errors = m_receiveErrors.load(std::memory_order_relaxed);
    counters.send_errors = m_sendErrors.load(std::memory_order_relaxed);
    return counters;
}

std::string CMulticastSession::ErrorText(int code, const std::string& failingEntry, int lastError)
{
    // Shared tail of the socket messages: error 98 gives the entry followed by ". Error#98".
    const std::string withError = failingEntry + ". Error#" + std::to_string(lastError);
    switch (code) {
    case 3: return "Could not open Multicast network socket.";
    case 4: return "WinSock DLL does not support requested 2.0 version.";
    case 5: return "Could not parse interface address: " + failingEntry + ".";
    case 6: return "Could not parse multicast address: " + failingEntry + ".";
    case 7: return "Could not set reuse address option for " + withError;
    case 8: return "Could not bind to interface address " + withError;
    case 9: return "Could not recover actual socket address for " + withError;
    case 10: return "Could not set multicast time-to-live " + withError;
    case 11: return "Unable to join multicast session on: " + withError;
    case 12: return "Could not set default multicast interface " + withError;
    case 13: return "Could not create socket for " + withError;
    case 14: return "Could not start receive for " + withError;
    case 15: return "An error has occured while sending packets on: " + withError;
    case 16: return "Trying to close the multicast connection when the connection was not open.";
    default: return "An error has occured with the networing functions.";
    }
}
