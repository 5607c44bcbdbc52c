#pragma once
// The "Networking Configuration" dialog's state and logic: the multicast group entries, the
// simulation ID, the entity time-out and the network caption, their settings in the program
// configuration file, and the multicast session it owns. The shell's widget shows it and calls
// the On* operations; the Network Block opens, closes, sends and polls through it.
#include "world/MulticastSession.h"

#include <memory>
#include <string>
#include <vector>

class CNetworkConfigDlg {
public:
    static constexpr const char* kSection = "NetworkAddressesMulticast";

    CNetworkConfigDlg();
    virtual ~CNetworkConfigDlg();
    CNetworkConfigDlg(const CNetworkConfigDlg&) = delete;
    CNetworkConfigDlg& operator=(const CNetworkConfigDlg&) = delete;

    // The session over the current entries: 1 when opened, else 0 after the error box.
    int Open();
    // 1 when closed cleanly, else 0 after the error box; the network is closed either way.
    int Close();
    // Sends one image to every group: 1, or 0 when a send failed. Only the first failure of a run
    // shows its box (the step runs 200 times a second, off the window thread).
    int Send(const unsigned char* image);
    // Starts a new run: the next send failure is shown again.
    void ResetSendReport() { m_sendFailureShown = false; }
    int PollReceive(const CMulticastSession::ReceiveCallback& callback);

    // "Tovrek.ini"-style program settings (section "NetworkAddressesMulticast").
    void ReadSettings(const std::string& file);
    void WriteSettings(const std::string& file);
    void SetFile(const std::string& file) { m_file = file; }
    const std::string& GetFile() const { return m_file; }

    bool IsOpen() const { return m_open; }
    const std::string& GetSimulationId() const { return m_simulationId; }
    // The simulation ID becomes the station name in use (the settings' "Network Handle"), so that
    // a run or the dialog keeps the user's name; the ID made up at construction stays only while
    // there is none.
    void TakeStationName();
    CMulticastSession& GetSession() { return *m_session; }
    bool WasSaved() const { return m_saved; }
    const std::vector<std::string>& GetEntries() const { return m_entries; }

    // The error box for a session result code.
    void ShowError(int code);

    // -- the widget's side --
    // On opening: clears the saved flag and takes the station name (TakeStationName), so that
    // opening the dialog, or saving it unchanged, keeps the name.
    void OnInitDialog();
    // The simulation ID edit (at most 32 characters kept); its first 31 become the station's
    // network handle and the settings are written.
    void ExchangeSimulationId(const std::string& text);
    // "Add": true when the text became a new entry (the widget then clears its edit); otherwise a
    // box said which part could not be parsed.
    bool OnAdd(const std::string& text);
    // "Remove": the entry at index (-1 = none selected).
    void OnRemove(int index);
    // "Enable": the caption's rendering switch.
    void OnEnable(bool on);
    bool IsCaptionEnabled() const;
    // The time-out edit: its text when shown, and the value it gives when it loses focus.
    std::string ExpirationText() const;
    void OnExpirationEdited(const std::string& text);
    // After the "Entity Caption" dialog closed with OK.
    void ReplaceCaptionStyle(const NetworkCaptionStyle& style);
    // "Save": the saved flag; the widget then closes as with OK.
    void OnSave() { m_saved = true; }

    // Checks an entry as "Add" does: 0 when valid, else kNetBadGroup or kNetBadInterface with
    // *part the text that failed.
    static int CheckEntry(const std::string& text, std::string* part);

private:
    std::vector<std::string> m_entries;
    std::string m_simulationId;
    bool m_saved = false;
    bool m_open = false;
    bool m_sendFailureShown = false;
    std::string m_file;
    std::unique_ptr<CMulticastSession> m_session;
};
