/*
 * Wraps the network code as a code block. It owns one configuration dialog object, which holds the
 * connection and is handed to the zephro_net functions for start-up, steps, frames and receiving.
 * SetActive opens or closes the connection through that object and records the outcome in
 * G.networking.
 */
#include "world/NetworkBlock.h"

#include "world/GlobalState.h"
#include "world/NetworkStep.h"

std::function<int(CNetworkConfigDlg& dialog, void* parent)> CBNetwork::s_showDialog;

CBNetwork::CBNetwork(CCodeBlocks* owner, CSimClock* clock)
    : CCodeBlock(owner, clock), m_dialog(std::make_unique<CNetworkConfigDlg>())
{
    SetLabel("Network Block");
    SetType(6);
    SetRate(200);
    SetDataFile("Not_Used");
    SetConfigured(1);
    SetDataReady(1);
    for (int mode = 0; mode < 7; ++mode) EnableInMode(1, mode);
    m_bPausable = 0;
}

CBNetwork::~CBNetwork() = default;

void CBNetwork::ReadProgramSettings(const std::string& file)
{
    m_dialog->SetFile(file);
    m_dialog->ReadSettings(file);
}

void CBNetwork::WriteProgramSettings(const std::string& file)
{
    m_dialog->SetFile(file);
    m_dialog->WriteSettings(file);
}

void CBNetwork::Poll(int arg)
{
    if (arg == 0 && m_dialog->IsOpen()) zephro_net_receive_pass(*m_dialog);
}

int CBNetwork::IsActive()
{
    return m_dialog->IsOpen() ? 1 : 0;
}

void CBNetwork::SetActive(int on)
{
    if (!on) {
        if (!m_dialog->Close()) Report(2, 3, 0, "Errors encountered while closing the network connection.", "");
        // Cleared even when closing reported errors, so the flag never stays set after a
        // switch-off.
        G.networking = 0;
        return;
    }
    if (m_dialog->Open()) {
        G.networking = 1;
    } else {
        G.networking = 0;
        Report(2, 3, 0, "Unable to open network connection.", "");
    }
}

int CBNetwork::Configure(void* parentWindow)
{
    // Without an installed dialog function the result is 3, the same as for a dialog that ends
    // without saving.
    if (!s_showDialog) return 3;
    m_dialog->OnInitDialog();
    s_showDialog(*m_dialog, parentWindow);
    return m_dialog->WasSaved() ? 1 : 3;
}

int CBNetwork::Terminate()
{
    return 1;
}

int CBNetwork::Initialize()
{
    return zephro_net_initialize(*m_dialog);
}

int CBNetwork::Compute()
{
    // At the constructor's rate of 200 the last argument is 1 / 200 = 0.005.
    zephro_net_step(*m_dialog, m_dTime, 1.0 / GetRate());
    return 1;
}

int CBNetwork::FrameUpdate()
{
    zephro_net_frame(*m_dialog, 1.0 / GetRate());
    return 1;
}
