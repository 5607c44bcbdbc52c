#pragma once
// The playback block: plays recorded or outside time histories back as local craft. Each entity
// is one data file; the block advances a playback time at its rate, interpolates every entity at
// it once per rendered frame, feeds the craft records, drives the scripted camera and publishes
// the time and speed in G. The view's transport commands (0 to 9) reach it by code.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datablocks/CameraScript.h"
#include "datablocks/PlaybackEntity.h"
#include "engine/ChartData.h"
#include "engine/CodeBlock.h"
#include "engine/PlaybackTimeBar.h"

class CCollisionManager;
class CVehicleGeometryManager;

class CBPlayBack : public CCodeBlock {
public:
    CBPlayBack(CCollisionManager* collisions, CSimClock* clock);
    ~CBPlayBack() override;

    void PlaybackCommand(int code) override;
    int IsWindowVisible() override;
    int ShowWindow(int show) override;
    int IsReady() override;
    int ReadConfiguration(const std::string& section, const std::string& file, int force) override;
    void ClearData(int flag) override;
    void LoadData() override;
    void WriteConfiguration(const std::string& section, const std::string& file) override;
    int Configure(void* parentWindow) override;
    int Terminate() override;
    int FrameUpdate() override;
    int FrameDraw() override;
    int Initialize() override;
    int Compute() override;

    int LoadEntities();
    // The chart sampling step after an entity with row interval s joins the ones giving minStep.
    static double NextMinStep(double minStep, double s);
    void BuildOutputNames();
    static std::string OutputName(const std::string& name);
    void UpdateOutputs(double t, int firstOutput, bool requireLoaded);
    void LoadSingleFile(const std::string& path);
    void StartEntities();
    void SetLastRecordedFile(const std::string& path) { m_strLastRecordedFile = path; }
    CCollisionManager* GetCollisionManager() const { return m_pCollisionManager; }
    // Where the id-code match finds the vehicle geometries (none: every entity takes the default type).
    void SetGeometryManager(const CVehicleGeometryManager* geometry) { m_pGeometry = geometry; }
    // Starts the crash of a craft whose explode item fired.
    void CrashCraft(craft* rec);

    // Chart series: one chart signal per column of every loaded entity, and the charted columns
    // resampled every 10 ms over the playback time.
    CPlaybackChartData& GetChartData() { return m_chartData; }
    void BuildChartData();
    void AddChartColumns();
    static double InterpolateSample(double t0, double t1, double t, double y0, double y1);
    static constexpr double kChartSampleInterval = 0.01;
    // Two hours of samples: a time axis read from a file (absolute times of day, say) cannot
    // take more memory than that.
    static constexpr double kMaxChartSamples = 720000.0;

    // Camera script.
    void LoadCameraScript(const std::string& name) { m_script.Load(name); }
    void ApplyCameraScript(double t) { m_script.Apply(t, m_cameraActions); }
    void RewindCameraScript() { m_script.Rewind(); }
    void ClearCameraScript() { m_script.Clear(); }
    CCameraScript& CameraScript() { return m_script; }
    CCameraScriptActions& CameraActions() { return m_cameraActions; }

    // The playback configuration dialog, installed by the shell: edits the entities, script file
    // and scripted-camera switch in place and returns 1 save, 2 save as, anything else cancel.
    static int (*s_pfnConfigureDialog)(CBPlayBack* block, void* parentWindow);

    // The playback time, end time and speed are shared with the time bar and the transport
    // commands on the window thread while the tick runs elsewhere: every access is atomic.
    double PlayTime() const { return Load(m_dPlayTime); }
    void SetPlayTime(double t) { Store(m_dPlayTime, t); }
    double EndTime() const { return Load(m_dEndTime); }
    float Speed() const { return Load(m_fSpeed); }
    double MinStep() const { return m_dMinStep; }

    std::string m_strScriptFile = "no file";
    int m_bScriptedCamera = 0;
    std::vector<CPlaybackEntity> m_entities;
    int m_bEntitiesLoaded = 0;
    int m_bDataLoaded = 0;
    int m_bResetPending = 0;
    std::string m_strLastRecordedFile;

private:
    template <class T>
    static T Load(const T& v)
    {
        return std::atomic_ref<T>(const_cast<T&>(v)).load(std::memory_order_relaxed);
    }
    template <class T>
    static void Store(T& v, T value)
    {
        std::atomic_ref<T>(v).store(value, std::memory_order_relaxed);
    }
    void SetEndTime(double t) { Store(m_dEndTime, t); }
    void SetSpeed(float s) { Store(m_fSpeed, s); }
    // Runs fn with the bar on the window thread: at once when called there, else posted.
    void WithTimeBar(std::function<void(PlaybackTimeBar&)> fn);

    void Publish();
    std::vector<double> MakeChartTimeAxis() const;
    void SampleChartColumn(CPlaybackChartSignal& signal, const std::vector<double>& axis);
    void MapLastRecording(CPlaybackEntity& entity, const std::string& path);

    CPlaybackChartData m_chartData;
    CCameraScript m_script;
    CCameraScriptActions m_cameraActions;
    alignas(std::atomic_ref<double>::required_alignment) double m_dPlayTime = 0.0;
    alignas(std::atomic_ref<double>::required_alignment) double m_dEndTime = 10.0;
    double m_dMinStep;
    alignas(std::atomic_ref<float>::required_alignment) float m_fSpeed = 0.0f;
    float m_fPausedSpeed = 0.0f;
    int m_nLastReload = 0;
    CCollisionManager* m_pCollisionManager;
    const CVehicleGeometryManager* m_pGeometry = nullptr;
    // Shared so that work posted to the window thread finds out the block and its bar are gone.
    std::shared_ptr<PlaybackTimeBar> m_pTimeBar;
};
