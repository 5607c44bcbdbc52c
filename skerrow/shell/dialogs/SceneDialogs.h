#pragma once
// The six small modeless scene settings dialogs (terrain detail, height exaggeration, lighting,
// visibility, near clipping, object scale) and the terrain memory warning. Every control writes
// G the moment it changes, so the next frame shows the effect; there is no OK or Cancel, and
// closing keeps what was set. The rules live in SceneSettingsModel.
#include <QDialog>

#include <cstdint>
#include <functional>

#include "shell/dialogs/ModelessDialog.h"

class QLabel;
class QLineEdit;
class QSlider;

// The modal warning before the terrain memory is re-allocated: Run() answers 1 for "Proceed",
// 0 for "Cancel" or Escape.
class CTerrainMemoryDlg : public QDialog {
public:
    CTerrainMemoryDlg(int level, float megabytes, QWidget* parent = nullptr);
    int Run();
    int Result() const { return m_nResult; }

    int m_nLevel;
    float m_fMegabytes;

private:
    int m_nResult = 0;
};

class CTerrainDetailDlg : public CModelessDialog {
public:
    explicit CTerrainDetailDlg(QWidget* parent = nullptr);

    // The level buttons are enabled only while no run goes on (the view passes FALSE at START
    // and TRUE at STOP); the flag also applies to a window opened later.
    void EnableDetailLevels(int enable);
    int DetailLevelsEnabled() const { return m_bDetailEnabled; }

    // Level button k pressed: warning, then the level change when accepted.
    void OnLevel(int level);

    // The warning; replaced in tests. Answers true to go on.
    std::function<bool(int level, float megabytes)> confirmLevel;
    // Runs OpenGL state changes in the view's rendering context; without it the check boxes
    // change only G.
    std::function<void(const std::function<void()>&)> inViewContext;

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;

private:
    void CheckCurrentLevel();
    void ApplyLevel(int level, int attempts);

    int m_bDetailEnabled = 1;
};

class CExaggerationDlg : public CModelessDialog {
public:
    explicit CExaggerationDlg(QWidget* parent = nullptr);

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;
};

class CLightingDlg : public CModelessDialog {
public:
    explicit CLightingDlg(QWidget* parent = nullptr);

    // "Light Color": the colour chooser; replaced in tests. Given the current colour (COLORREF),
    // answers true and the chosen one on OK.
    std::function<bool(uint32_t& colorRef)> chooseColor;
    void OnLightColor();
    // The colour the swatch shows (COLORREF).
    uint32_t SwatchColor() const { return m_swatch; }

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;

private:
    void PaintSwatch();

    uint32_t m_swatch = 0;
};

class CVisibilityDlg : public CModelessDialog {
public:
    explicit CVisibilityDlg(QWidget* parent = nullptr);

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;
};

class CClipNearDlg : public CModelessDialog {
public:
    explicit CClipNearDlg(QWidget* parent = nullptr);

    // The edit's text was taken (it lost the focus).
    void OnEditTaken();
    void OnAutomatic(bool checked);

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;

private:
    void ShowNearPlane();
};

class CObjectScaleDlg : public CModelessDialog {
public:
    explicit CObjectScaleDlg(QWidget* parent = nullptr);

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;
};
