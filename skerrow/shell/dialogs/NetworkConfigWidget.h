#pragma once
// The "Networking Configuration" dialog window: the multicast group entries with Add and Remove,
// the simulation ID, the entity time-out and the caption that other stations' craft carry. Its
// rules live in CNetworkConfigDlg, which the Network Block owns; this window binds controls to it.
#include <QDialog>

class CNetworkConfigDlg;
class QCheckBox;
class QLineEdit;
class QListWidget;

class CNetworkConfigWidget : public QDialog {
public:
    CNetworkConfigWidget(CNetworkConfigDlg& dialog, QWidget* parent = nullptr);

    // Fills the controls from the dialog's state (the constructor calls it).
    void OnInitDialog();
    void OnAdd();
    void OnRemove();
    // "Configure": the network "Entity Caption" dialog on a copy of the caption; OK keeps it.
    void OnConfigureCaption();
    void OnSave();

    QLineEdit* SimulationIdEdit() const { return m_simulationId; }
    QLineEdit* NewAddressEdit() const { return m_newAddress; }
    QListWidget* AddressList() const { return m_addresses; }
    QLineEdit* TimeOutEdit() const { return m_timeOut; }
    QCheckBox* EnableBox() const { return m_enable; }

private:
    CNetworkConfigDlg& m_dialog;
    QLineEdit* m_simulationId;
    QLineEdit* m_newAddress;
    QListWidget* m_addresses;
    QLineEdit* m_timeOut;
    QCheckBox* m_enable;
};

// Shows the window modally for the Network Block's Configure.
int RunNetworkConfigDialog(CNetworkConfigDlg& dialog, void* parentWindow);
