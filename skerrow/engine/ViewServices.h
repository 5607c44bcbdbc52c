#pragma once
// What the block manager reads and writes of the view that owns it: the render settings kept in
// the global settings file, the texture directory and the window that parents block dialogs. The
// shell's view implements it; tests use a plain object.
#include <string>

class CViewServices {
public:
    virtual ~CViewServices() = default;

    virtual int& GetMaxFrameRate() = 0;
    virtual int GetVehicleSmoothing() = 0;
    // Both setters store 1 for a value above 0, else 0.
    virtual void SetVehicleSmoothing(int v) = 0;
    virtual int GetAntialiasing() = 0;
    virtual void SetAntialiasing(int v) = 0;
    // The vehicle geometry manager's texture directory.
    virtual std::string& GetTextureDirectory() = 0;
    // The parent of every block settings dialog (null: none).
    virtual void* GetWindowHandle() = 0;
};

// The values on their own, for a manager without a view and for tests.
class CViewSettingsRecord : public CViewServices {
public:
    int& GetMaxFrameRate() override { return maxFrameRate; }
    int GetVehicleSmoothing() override { return vehicleSmoothing; }
    void SetVehicleSmoothing(int v) override { vehicleSmoothing = v > 0 ? 1 : 0; }
    int GetAntialiasing() override { return antialiasing; }
    void SetAntialiasing(int v) override { antialiasing = v > 0 ? 1 : 0; }
    std::string& GetTextureDirectory() override { return textureDirectory; }
    void* GetWindowHandle() override { return nullptr; }

    int maxFrameRate = 0;
    int vehicleSmoothing = 0;
    int antialiasing = 0;
    std::string textureDirectory;
};
