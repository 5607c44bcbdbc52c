#pragma once
// The built-in "Network Block": while the station network is open it sends the image of every
// local craft at each step, merges the images other stations send, keeps remote craft moving
// smoothly between images and runs the entity-database upkeep. In observer mode the view polls
// it to watch other stations without a run. Its settings and its multicast session belong to its
// networking configuration dialog, which lives as long as the block.
#include "engine/CodeBlock.h"
#include "world/NetworkConfigDlg.h"

#include <functional>
#include <memory>

class CBNetwork : public CCodeBlock {
public:
    // Shows the dialog modally for Configure; the shell installs its widget here. Returns the
    // dialog's result (the block reads WasSaved afterwards).
    static std::function<int(CNetworkConfigDlg& dialog, void* parent)> s_showDialog;

    CBNetwork(CCodeBlocks* owner, CSimClock* clock);
    ~CBNetwork() override;

    void ReadProgramSettings(const std::string& file) override;
    void WriteProgramSettings(const std::string& file) override;
    // Poll (0) while the network is open: one receive pass (observer mode's timer).
    void Poll(int arg) override;
    int IsActive() override;
    void SetActive(int on) override;
    int Configure(void* parentWindow) override;
    int Terminate() override;
    int FrameUpdate() override;
    int Initialize() override;
    int Compute() override;

    CNetworkConfigDlg& GetDialog() { return *m_dialog; }

private:
    std::unique_ptr<CNetworkConfigDlg> m_dialog;
};
