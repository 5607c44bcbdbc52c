#pragma once
// "Aircraft State Initialization": edits a working copy of the initial state from which the
// simulation blocks start the own craft (G.init_state); OK copies it into G, Cancel leaves G
// alone. The "Add Altitude To Z Positions" flag is the caller's to read back whatever the result.
#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "world/GlobalState.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QSlider;

// The sliders of the dialog, in the order they stand. Sliders whose range starts at 0 measure
// from their top end (top − value); the others show the value negated.
struct AircraftStateSlider {
    const char* title;
    int minimum;
    int maximum;
};
int AircraftStateSliderCount();
AircraftStateSlider AircraftStateSliderAt(int i);
// The whole number a slider shows of the state (the throttle in percent).
int AircraftStateValue(const init_state_rec& state, int i);
int AircraftStateSliderPosition(int i, int value);
int AircraftStateValueFromSlider(int i, int position);
// Stores a slider's value into the state (the throttle as a fraction).
void AircraftStateStore(init_state_rec& state, int i, int value);
// Latitude and longitude edits: shown with "%10.8lf", read back as a number with "." or "," as
// its decimal mark; nothing for text that is not wholly a number.
std::string AircraftStateAngleText(double degrees);
std::optional<double> AircraftStateAngleFromText(const std::string& text);

class CAircraftStateDlg : public QDialog {
public:
    explicit CAircraftStateDlg(QWidget* parent = nullptr);

    // Copies G.init_state into the working copy, fills the controls and runs modally; the
    // QDialog result.
    int DoModal();
    void OnInitDialog();
    // OK: the working copy into G.init_state.
    void accept() override;

    int m_bAddInitialAltitude = 1;
    init_state_rec m_initState{};

private:
    std::vector<QSlider*> m_sliders;
    std::vector<QLabel*> m_texts;
    QAbstractButton* m_pApply;
    QAbstractButton* m_pApplyLatLong;
    QAbstractButton* m_pAddAltitude;
    QLineEdit* m_pLatitude;
    QLineEdit* m_pLongitude;
};
