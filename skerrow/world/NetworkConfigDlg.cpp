/*
 * Holds what the networking dialog edits, moves it to and from the settings file, and stands
 * between the network passes and the session. The entry list belongs to this object and reaches
 * the session when Open runs, so an added or removed entry counts from the next opening. The
 * time-out, the remote craft limit and the station name in use live in G and the caption style
 * lives in the session, so edits to those change shared state at once.
 */
#include "world/NetworkConfigDlg.h"

#include "engine/MessageReporter.h"
#include "engine/SettingNumber.h"
#include "platform/MulticastSocket.h"
#include "platform/ProfileFile.h"
#include "platform/TypedNumber.h"
#include "platform/WorldUnits.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kMissing = "KEY NOT FOUND";
constexpr std::size_t kEntryLength = 43;
constexpr std::size_t kSimulationIdLength = 32;

// Width 1 turns the unprinted 0 into a blank, so index 0 gives "MultiCastInterface " with a blank
// at its end and index 1 gives "MultiCastInterface1". Reading, writing and deleting all build the
// key here and so agree on that blank.
std::string EntryKey(int index)
{
    char key[64];
    // "%1.0d" prints nothing for 0: the first entry's key has no number.
    std::snprintf(key, sizeof key, "MultiCastInterface%1.0d", index);
    return key;
}

// The key as messages name it: the first one without the blank its format leaves.
std::string KeyName(int index)
{
    std::string key = EntryKey(index);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

std::string NetworkKey(const char* name)
{
    return std::string("Network:") + name;
}

std::string CaptionKey(const char* name)
{
    return std::string("NetworkCaption:") + name;
}

std::string FormatG(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// How long a remote craft may stay silent before it is dropped, in seconds: never 0 (craft would
// never expire) and never longer than an hour.
constexpr double kShortestExpiration = 0.1;
constexpr double kLongestExpiration = 3600.0;

// Seconds as typed -> G.expiration_time in milliseconds, kept within range. A value that
// is no number leaves the time as it was; both it and a value out of range are logged.
void TakeExpirationTime(const std::string& field, const std::string& text)
{
    const std::optional<double> seconds = platform::ParseTypedNumber(text);
    if (!seconds) {
        LogLine(platform::RefusedEntryText(field, text, FormatG(G.expiration_time / 1000.0) + " s"));
        return;
    }
    const double kept = std::clamp(*seconds, kShortestExpiration, kLongestExpiration);
    // The cast drops part milliseconds, so 1.2345 s is kept as 1234. The clamp above bounds the
    // product at 3600000, well inside int32_t.
    G.expiration_time = static_cast<int32_t>(kept * 1000.0);
    if (kept != *seconds)
        LogLine(field + ": " + FormatG(*seconds) + " s is outside " + FormatG(kShortestExpiration) + " to " +
                FormatG(kLongestExpiration) + " s; it is " + FormatG(kept) + " s");
}

// Copies at most one byte less than the array holds, so the terminator fits and a longer name is
// cut. An empty name leaves an empty handle, which TakeStationName reads as no name.
void CopyNetworkHandle(const std::string& id)
{
    std::size_t length = id.size() < sizeof G.network_handle - 1 ? id.size() : sizeof G.network_handle - 1;
    std::memcpy(G.network_handle, id.data(), length);
    G.network_handle[length] = 0;
}

}  // namespace

CNetworkConfigDlg::CNetworkConfigDlg()
    : m_entries{CMulticastSession::kDefaultEntry}, m_session(std::make_unique<CMulticastSession>())
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[32];
    std::strftime(clock, sizeof clock, "%H:%M.%S", &local);
    // The remainder is 0 to 32767, so the number runs from 0 to 1000: 16384 gives 500. At a clock
    // of 14:05.09 the ID is then "PC:14:05.09:#500".
    int number = static_cast<int>((std::rand() % 32768) / 32767.0 * 1000.0);
    char id[64];
    std::snprintf(id, sizeof id, "PC:%s:#%1.0d", clock, number);
    m_simulationId = id;
}

CNetworkConfigDlg::~CNetworkConfigDlg() = default;

void CNetworkConfigDlg::TakeStationName()
{
    const std::size_t length = strnlen(G.network_handle, sizeof G.network_handle);
    if (length > 0) m_simulationId.assign(G.network_handle, length);
}

void CNetworkConfigDlg::OnInitDialog()
{
    m_saved = false;
    TakeStationName();
}

// Call it before the session is used again: the failing entry and the last error are asked of the
// session now, not carried by the code.
void CNetworkConfigDlg::ShowError(int code)
{
    CMessageReporter().Report(1, 3, 0,
                              CMulticastSession::ErrorText(code, m_session->GetFailingEntry(),
                                                           m_session->GetLastError()),
                              "");
}

int CNetworkConfigDlg::Open()
{
    int code = m_session->Open(m_entries);
    m_sendFailureShown = false;
    if (code != kNetOk) {
        ShowError(code);
        m_open = false;
        return 0;
    }
    m_open = true;
    return 1;
}

int CNetworkConfigDlg::Close()
{
    int code = m_session->Close();
    // Cleared before the result is looked at, so that the step and frame passes, which test
    // IsOpen, stop even when closing failed.
    m_open = false;
    if (code != kNetOk) {
        ShowError(code);
        return 0;
    }
    return 1;
}

int CNetworkConfigDlg::Send(const unsigned char* image)
{
    int code = m_session->Send(image);
    if (code == kNetOk) return 1;
    if (!m_sendFailureShown) {
        // Stays set until Open or ResetSendReport clears it; failures in between only return 0.
        m_sendFailureShown = true;
        ShowError(code);
    }
    return 0;
}

int CNetworkConfigDlg::PollReceive(const CMulticastSession::ReceiveCallback& callback)
{
    return m_session->Poll(callback);
}

void CNetworkConfigDlg::ReadSettings(const std::string& file)
{
    auto read = [&](const std::string& key) {
        return platform::ProfileGetString(kSection, key, kMissing, file);
    };
    // The first entry's key stands for the whole section: without it nothing below is read, and
    // the entries, time-out, craft limit and caption keep their present values.
    std::string first = read(EntryKey(0));
    if (first == kMissing) return;

    const char* const where = "Network settings:";
    m_entries.clear();
    // The numbers must run without a gap: with keys for 0, 1 and 3, reading ends at the missing 2
    // and the last entry is not taken.
    for (int index = 0;; ++index) {
        std::string value = index == 0 ? first : read(EntryKey(index));
        if (value == kMissing) break;
        // Cut before it is checked. Two dotted addresses of 15 characters, each with a colon and a
        // five-digit port, and the comma between them make 21 + 1 + 21 = 43, so a full entry just
        // fits.
        m_entries.push_back(value.substr(0, kEntryLength));
        // Said while networking is off too: opening it later would only fail.
        std::string part;
        const int code = CheckEntry(m_entries.back(), &part);
        if (code != kNetOk)
            LogSettingOnce(std::string(where) + " \"" + KeyName(index) + "\" is \"" + m_entries.back() + "\": " +
                           (code == kNetBadGroup ? "\"" + part + "\" is no multicast group address and port"
                                                 : "\"" + part + "\" is no interface address and port") +
                           "; the network cannot be opened on it");
    }

    // The file holds seconds and G holds milliseconds, so the present time is divided by 1000 to
    // serve as the fallback. The result is rounded, not cut, so a product just under a whole
    // millisecond does not lose one.
    const std::string expiration = read(NetworkKey("ExpirationTime"));
    if (expiration != kMissing)
        G.expiration_time = static_cast<int32_t>(std::lround(
            ReadSettingNumber(where, NetworkKey("ExpirationTime"), expiration,
                              {kShortestExpiration, kLongestExpiration}, G.expiration_time / 1000.0) * 1000.0));
    // A limit beyond the budget is refused rather than brought to it: the station keeps its own.
    const std::string limit = read(NetworkKey("RemoteCraftLimit"));
    if (limit != kMissing)
        G.remote_craft_limit = ReadSettingWholeNumber(where, NetworkKey("RemoteCraftLimit"), limit, 1,
                                                      kLargestRemoteCraftLimit, G.remote_craft_limit, true);

    NetworkCaptionStyle& style = m_session->CaptionStyle();
    // The caption dialog's ranges.
    std::string color = read(CaptionKey("ColorText"));
    if (color != kMissing) {
        // "r:g:b", each 0 to 255; a missing part reads 0.
        int parts[3] = {0, 0, 0};
        // "255:128" gives 255, 128 and 0, because the loop stops at the part with no colon after
        // it. After a colon at the very end, start equals the size, where substr gives an empty
        // part instead of throwing.
        std::size_t start = 0;
        for (int i = 0; i < 3 && start <= color.size(); ++i) {
            std::size_t colon = color.find(':', start);
            const std::string part = color.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            const int kept = platform::WrapToInt32(style.color[i] * 255.0);
            parts[i] = ReadSettingWholeNumber(where, CaptionKey("ColorText") + " part " + std::to_string(i + 1), part, 0,
                                              255, kept);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        // The file carries no alpha, so color[3] stays as it was. A part of 51 becomes 0.2.
        for (int i = 0; i < 3; ++i) style.color[i] = static_cast<float>(parts[i]) / 255.0f;
    }
    auto whole = [&](const char* name, int& field, int low, int high) {
        const std::string value = read(CaptionKey(name));
        if (value != kMissing) field = ReadSettingWholeNumber(where, CaptionKey(name), value, low, high, field);
    };
    const std::string scale = read(CaptionKey("Scale"));
    if (scale != kMissing) style.scale = ReadSettingNumber(where, CaptionKey("Scale"), scale, {0, 10}, style.scale);
    whole("FontSize", style.font_size, 1, 200);
    std::string value;
    if ((value = read(CaptionKey("FontName"))) != kMissing) style.font_name = value;
    // WriteSettings uses this same spelling of the key; changing it in one place, or in both,
    // would leave positions in existing files unread.
    whole("HorizantalPosition", style.horizontal_position, 0, 100);
    whole("SpacingVertical", style.spacing_vertical, INT32_MIN, INT32_MAX);
    whole("VerticalPosition", style.vertical_position, 0, 100);
    whole("RenderingEnabled", style.rendering_enabled, INT32_MIN, INT32_MAX);
    m_session->ApplyCaptionStyle();
}

void CNetworkConfigDlg::WriteSettings(const std::string& file)
{
    // Without a path there is nowhere to write. ExchangeSimulationId passes m_file as it stands,
    // which is empty until SetFile is called.
    if (file.empty()) return;
    auto write = [&](const std::string& key, const std::string& value) {
        platform::ProfileWriteString(kSection, key, value, file);
    };
    // Kept outside the loop because the clean-up below goes on from the first unused number. If
    // the file held three entries and one is left, key 0 is written, keys 1 and 2 are deleted, and
    // the search ends at key 3.
    int index = 0;
    for (; index < static_cast<int>(m_entries.size()); ++index) write(EntryKey(index), m_entries[index]);
    // Entries removed since the last write must not come back at the next read.
    while (platform::ProfileGetString(kSection, EntryKey(index), kMissing, file) != kMissing) {
        platform::ProfileWriteString(kSection, EntryKey(index).c_str(), nullptr, file);
        ++index;
    }
    write(NetworkKey("ExpirationTime"), FormatG(G.expiration_time / 1000.0));
    write(NetworkKey("RemoteCraftLimit"), std::to_string(G.remote_craft_limit));

    const NetworkCaptionStyle& style = m_session->CaptionStyle();
    char color[64];
    std::snprintf(color, sizeof color, "%d:%d:%d", platform::WrapToInt32(style.color[0] * 255.0),
                  platform::WrapToInt32(style.color[1] * 255.0), platform::WrapToInt32(style.color[2] * 255.0));
    write(CaptionKey("ColorText"), color);
    write(CaptionKey("Scale"), FormatG(style.scale));
    write(CaptionKey("FontSize"), std::to_string(style.font_size));
    write(CaptionKey("FontName"), style.font_name);
    write(CaptionKey("HorizantalPosition"), std::to_string(style.horizontal_position));
    write(CaptionKey("SpacingVertical"), std::to_string(style.spacing_vertical));
    write(CaptionKey("VerticalPosition"), std::to_string(style.vertical_position));
    write(CaptionKey("RenderingEnabled"), std::to_string(style.rendering_enabled));
}

void CNetworkConfigDlg::ExchangeSimulationId(const std::string& text)
{
    m_simulationId = text.substr(0, kSimulationIdLength);
    // The handle has to change along with the ID: OnInitDialog and the run start take the name
    // back from it, and would otherwise bring the old name back.
    CopyNetworkHandle(m_simulationId);
    WriteSettings(m_file);
}

int CNetworkConfigDlg::CheckEntry(const std::string& text, std::string* part)
{
    std::size_t comma = text.find(',');
    std::string group = text.substr(0, comma);
    uint32_t address = 0;
    uint16_t port = 0;
    bool ok = platform::ParseIpv4Endpoint(group, address, port);
    uint32_t host = ntohl(address);
    if (!ok || host < 0xe0000100u || host > 0xefffffffu) {
        if (part) *part = group;
        return kNetBadGroup;
    }
    // The interface is optional, and a comma with nothing after it counts as none. Here address
    // and port are only scratch; the question is whether the text parses.
    if (comma != std::string::npos && comma + 1 < text.size()) {
        std::string interface = text.substr(comma + 1);
        if (!platform::ParseIpv4Endpoint(interface, address, port)) {
            if (part) *part = interface;
            return kNetBadInterface;
        }
    }
    return kNetOk;
}

// Applies the same check as ReadSettings, but a failing entry is refused here, while one from the
// file is logged and kept. Duplicates are not looked for, so the same text added twice gives two
// entries.
bool CNetworkConfigDlg::OnAdd(const std::string& text)
{
    std::string part;
    int code = CheckEntry(text, &part);
    if (code == kNetBadGroup) {
        CMessageReporter().Report(1, 3, 0, "Could not parse multicast address: " + part, "");
        return false;
    }
    if (code == kNetBadInterface) {
        CMessageReporter().Report(1, 3, 0, "Could not parse interface address: " + part, "");
        return false;
    }
    m_entries.push_back(text);
    return true;
}

void CNetworkConfigDlg::OnRemove(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
    // Later entries move down by one, so the next WriteSettings gives them new key numbers.
    m_entries.erase(m_entries.begin() + index);
}

void CNetworkConfigDlg::OnEnable(bool on)
{
    m_session->CaptionStyle().rendering_enabled = on ? 1 : 0;
    m_session->ApplyCaptionStyle();
}

bool CNetworkConfigDlg::IsCaptionEnabled() const
{
    return m_session->CaptionStyle().rendering_enabled != 0;
}

std::string CNetworkConfigDlg::ExpirationText() const
{
    return FormatG(G.expiration_time / 1000.0);
}

void CNetworkConfigDlg::OnExpirationEdited(const std::string& text)
{
    TakeExpirationTime("Network time-out", text);
}

void CNetworkConfigDlg::ReplaceCaptionStyle(const NetworkCaptionStyle& style)
{
    // Replaces every field, rendering_enabled included, so the incoming style also overrides what
    // OnEnable set.
    m_session->CaptionStyle() = style;
    m_session->ApplyCaptionStyle();
}
