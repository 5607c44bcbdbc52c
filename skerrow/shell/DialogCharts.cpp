/*
 * Draws up to ten strip charts inside a dock bar from either live simulation samples or a stored
 * recording. SetupCharts rebuilds everything from the current mode's data: settings, series, axes,
 * layout, and the refresh timer when a chart is in use and the bar is shown. After that the timer
 * calls Refresh, which moves queued samples into the history or redraws the playback window.
 * Producers touch just the shared feed (queue, shown flag, redraw flag), while the widgets belong
 * to the window thread. DockedChartBar forwards to the widget while that exists and sends per-step
 * calls straight to the feed.
 */
#include "shell/DialogCharts.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Room around the charts inside the bar: the first chart starts 6 pixels in.
constexpr int kBorderLeft = 6, kBorderRight = 6, kBorderTop = 0, kBorderBottom = 4;
// Beyond this many points a series is drawn from the smallest and largest value of each stretch:
// a whole recording shown at once stays quick to draw and keeps its peaks.
constexpr long long kMaxDrawnPoints = 4000;

// Points k = 0, 1, ... count - 1 at x(k) with value(k), thinned as above.
template <class XOf, class ValueOf>
QList<QPointF> SeriesPoints(long long count, XOf xOf, ValueOf valueOf)
{
    QList<QPointF> points;
    if (count <= 0) return points;
    if (count <= kMaxDrawnPoints) {
        points.reserve(count);
        for (long long k = 0; k < count; ++k) points.append({xOf(k), valueOf(k)});
        return points;
    }
    // Rounded up, so that at most 4000 stretches result, each adding one or two points. With 10000
    // points the stretch is 3, which makes 3334 stretches and at most 6668 drawn points.
    const long long stretch = (count + kMaxDrawnPoints - 1) / kMaxDrawnPoints;
    points.reserve(2 * (count / stretch + 1));
    for (long long start = 0; start < count; start += stretch) {
        const long long end = std::min(count, start + stretch);
        long long lo = start, hi = start;
        for (long long k = start + 1; k < end; ++k) {
            if (valueOf(k) < valueOf(lo)) lo = k;
            if (valueOf(k) > valueOf(hi)) hi = k;
        }
        // The two extremes are added in the order they occur, so x never runs backwards and the
        // line is not drawn across itself. In a flat stretch both indexes stay at its start, and
        // one point is enough.
        const long long first = std::min(lo, hi), second = std::max(lo, hi);
        points.append({xOf(first), valueOf(first)});
        if (second != first) points.append({xOf(second), valueOf(second)});
    }
    return points;
}

// Reads 0.0 for a missing series or an index before the start or past the end. The playback charts
// count on this: their window can be longer than a series or reach beyond the recording.
double ValueAt(const std::vector<double>* values, long long k)
{
    return values && k >= 0 && k < static_cast<long long>(values->size()) ? (*values)[static_cast<size_t>(k)] : 0.0;
}

}  // namespace

DialogCharts::DialogCharts(QWidget* parent) : QDockWidget(QStringLiteral("Charts"), parent)
{
    setObjectName(QStringLiteral("ChartBar"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_pBody = new QWidget(this);
    m_pBody->setMinimumSize(120, 80);
    setWidget(m_pBody);
    // The charts are placed by hand, without a Qt layout, so eventFilter has to see each resize of
    // the body.
    m_pBody->installEventFilter(this);
    for (int c = 0; c < kCharts; ++c) {
        auto* chart = new ChartControl(m_pBody);
        chart->setObjectName(QStringLiteral("Chart%1").arg(c + 1));
        chart->hide();
        m_charts[static_cast<size_t>(c)] = chart;
        // The array starts out as zeros, which would read as slot 0. ApplySettings could then take
        // a chart that was never set up for one showing slot 0 and copy its settings over the
        // stored ones.
        m_chartSlot[static_cast<size_t>(c)] = -1;
    }
    m_charts[0]->show();
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) { OnDocked(area); });
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) TakeDockedSize();
    });
}

DialogCharts::~DialogCharts() { m_refreshTimer.stop(); }

int DialogCharts::Create(QMainWindow* parent, int /*templateId*/, int /*style*/, int /*controlId*/,
                         int changeDockedSize)
{
    // Until this is set, SetShown, StartRun and StopRun change flags but set up no charts.
    m_pFrame = parent;
    m_bChangeDockedSize = changeDockedSize;
    parent->addDockWidget(Qt::BottomDockWidgetArea, this);
    hide();
    return 1;
}

void DialogCharts::SetViewRect(const int rect[4])
{
    for (int k = 0; k < 4; ++k) m_viewRect[k] = rect[k];
}

CChartSettings* DialogCharts::ModeData() const
{
    // Each mode except 1 falls to the simulation data. The result is null when that mode's data
    // was not handed over, so callers test it.
    if (m_nChartMode == 1) return m_pPlaybackData;
    return m_pSimData;
}

int DialogCharts::RefreshIntervalMs() const
{
    const CChartSettings* data = ModeData();
    // Whole milliseconds, rounded down: 30 refreshes a second give 33 ms. Without data the highest
    // rate is used.
    return 1000 / (data ? data->GetRefreshRate() : CChartSettings::kMaxRefreshRate);
}

// ---- state --------------------------------------------------------------------------------------

void DialogCharts::SetShown(int shown)
{
    // The flag goes first, since SetupCharts starts the timer only when it is set. Clearing the
    // queue keeps samples from before the switch out of the new history.
    m_feed->shown.store(shown);
    m_feed->samples.Clear();
    if (!shown) {
        m_refreshTimer.stop();
        return;
    }
    if (m_pFrame) SetupCharts();
}

void DialogCharts::SetChartMode(int mode)
{
    if (mode == m_nChartMode) return;
    // The mode changes only when its data is there; otherwise the reason is reported and the
    // charts stay in the old mode.
    const char* missing = mode == 0 ? (m_pSimData ? nullptr : "Simulation chart data not available")
                          : mode == 1 ? (m_pPlaybackData ? nullptr : "Playback chart data not available")
                                      : "Selected chart mode not implemented";
    if (missing) {
        Report(2, 3, 0, missing, "");
        return;
    }
    m_nChartMode = mode;
    // The charts still carry the settings of the other mode, and both modes may use the same slot
    // numbers. Without this flag ApplySettings would read those settings back into the wrong data.
    m_bApplyFromFile = 1;
    SetupCharts();
    if (IsShown() && m_pFrame) LayoutCharts();
}

void DialogCharts::StartRun()
{
    // A run counts as running only if the mode has data. This must be settled before SetupCharts
    // below, because SetupPlaybackAxis picks the running window or the whole recording by it.
    m_bRunning = ModeData() ? 1 : 0;
    m_feed->samples.Clear();
    m_feed->playbackDue.store(false);
    // DrawPlayback skips a time equal to the last one drawn. Resetting it lets a run that starts
    // where the previous one ended still draw its first window.
    if (m_pPlaybackData) m_pPlaybackData->m_dLastTime = -1.0;
    if (m_bRunning && IsShown() && m_pFrame) SetupCharts();
}

void DialogCharts::StopRun()
{
    // Cleared before SetupCharts below, so that SetupPlaybackAxis chooses the whole recording. In
    // simulation mode nothing is set up again, and the charts keep the history of the run.
    m_bRunning = 0;
    // The run's last step may have asked for a redraw the run no longer wants.
    m_feed->playbackDue.store(false);
    // The playback charts show the whole recording again.
    if (m_nChartMode == 1 && m_pPlaybackData && IsShown() && m_pFrame) SetupCharts();
}

void DialogCharts::closeEvent(QCloseEvent* event)
{
    // The charts stay as they are: showing the bar again sets them up afresh.
    SetShown(0);
    QDockWidget::closeEvent(event);
}

// ---- set-up -------------------------------------------------------------------------------------

void DialogCharts::SetupCharts()
{
    CChartSettings* data = ModeData();
    int n = 0;
    if (data) {
        data->BuildChartLists();
        n = std::min(data->GetChartsInUse(), static_cast<int>(kCharts));
    }
    if (n <= 0) {
        // Nothing charted: one empty chart, without a title or a legend.
        ChartControl& first = *m_charts[0];
        // A copy of the chart's current settings, so that only the title and the legend change.
        ChartControl::Settings settings = first.GetSettings();
        settings.title.clear();
        settings.legendVisible = false;
        first.SetSettings(settings);
        first.SetSeriesCount(0);
        first.SetMarkerLine(false, 0.0);
        // No chart counts as showing a slot now. The next set-up therefore takes the stored title
        // and legend instead of reading back the blank ones just set on the first chart.
        m_chartSlot.fill(-1);
        m_nChartsShown = 0;
        for (int c = 1; c < kCharts; ++c) m_charts[static_cast<size_t>(c)]->hide();
        first.setGeometry(kBorderLeft, kBorderTop, std::max(m_pBody->width() - kBorderLeft - kBorderRight, 1),
                          std::max(m_pBody->height() - kBorderTop - kBorderBottom, 1));
        first.show();
        return;
    }
    for (int c = 0; c < n; ++c) {
        ChartControl& chart = *m_charts[static_cast<size_t>(c)];
        const int slot = data->GetChartSlot(c);
        // Has to come before m_chartSlot is updated at the end of the loop, as it compares the old
        // slot with the new one. In playback it also sets m_nWindow, which the drawing below uses.
        ApplySettings(chart, slot);
        const std::vector<CChartSeriesEntry>& series = data->GetSeries(slot);
        const int s = static_cast<int>(series.size());
        chart.SetSeriesCount(s);
        for (int q = 0; q < s; ++q) {
            chart.SetSeriesName(q, QString::fromStdString(series[static_cast<size_t>(q)].m_strName));
            chart.SetSeriesColor(q, ChartControl::PaletteColour(q));
        }
        if (m_nChartMode == 0) {
            // One empty history per series. DrainSamples takes the number of series from here, so
            // it must match the chart's series count.
            m_history[static_cast<size_t>(c)].assign(static_cast<size_t>(s), {});
            for (int q = 0; q < s; ++q) chart.SetSeriesPoints(q, {});
            chart.SetMarkerLine(false, 0.0);
        } else {
            // An interval of zero or less would put all points at x = 0; one second per sample is
            // used instead, as in SetupPlaybackAxis.
            const double d = m_pPlaybackData->m_dSampleInterval > 0.0 ? m_pPlaybackData->m_dSampleInterval : 1.0;
            const long long w = std::max(m_pPlaybackData->m_nWindow, 0);
            for (int q = 0; q < s; ++q) {
                const std::vector<double>* values = series[static_cast<size_t>(q)].m_pValues;
                chart.SetSeriesPoints(q, SeriesPoints(w, [d](long long p) { return static_cast<double>(p) * d; },
                                                      [values](long long p) { return ValueAt(values, p); }));
            }
            // The marker waits at the start until DrawPlayback moves it to the playback time.
            chart.SetMarkerLine(true, 0.0);
        }
        chart.UpdateYRange();
        m_chartSlot[static_cast<size_t>(c)] = slot;
    }
    // A chart that drops out forgets its slot, so when it is used again it starts from the stored
    // settings.
    for (int c = n; c < kCharts; ++c) m_chartSlot[static_cast<size_t>(c)] = -1;
    // LayoutCharts reads this count to decide which charts to place and which to hide, so it is
    // set before the call.
    m_nChartsShown = n;
    LayoutCharts();
    // Cleared only after the loop, so that the stored settings win for all charts of this set-up.
    // From the next one on, the user's changes are read back first.
    m_bApplyFromFile = 0;
    StartRefresh();
}

void DialogCharts::StartRefresh()
{
    // Starting a running timer restarts it with the new interval, which matters when the mode
    // change brought another refresh rate.
    if (IsShown()) m_refreshTimer.start(RefreshIntervalMs());
}

void DialogCharts::ApplySettings(ChartControl& chart, int slot)
{
    CChartSettings* data = ModeData();
    if (!data) return;
    // What the user changed on the chart wins over the stored settings, as long as the chart
    // still shows the same slot.
    const auto where = std::find(m_charts.begin(), m_charts.end(), &chart);
    // For a chart that is not one of the bar's own this is kCharts, for which ChartSlot answers
    // -1, so nothing is read back for a real slot.
    const int c = static_cast<int>(where - m_charts.begin());
    if (!m_bApplyFromFile && ChartSlot(c) == slot) ReadBackSettings(chart, slot, *data);

    // Filled after the read-back, so what the user changed goes through the data and returns to
    // the chart unchanged.
    ChartControl::Settings s;
    s.gallery = data->GetGallery(slot);
    s.lineWidth = data->GetLineWidth(slot);
    s.yAutoscale = data->GetYAutoscale(slot) != 0;
    s.yMax = data->GetYMax(slot);
    s.yMin = data->GetYMin(slot);
    s.lineStyle = data->GetLineStyle(slot);
    s.markerShape = data->GetMarkerShape(slot);
    s.markerSize = data->GetMarkerSize(slot);
    s.markerStep = data->GetMarkerStep(slot);
    s.grid = data->GetGrid(slot);
    s.title = QString::fromStdString(data->GetTitle(slot));
    s.chart3D = data->GetChart3D(slot) != 0;
    s.legendVisible = data->GetLegendVisible(slot) != 0;
    s.legendDocked = data->GetLegendDocked(slot);
    chart.SetSettings(s);
    if (m_nChartMode == 1) SetupPlaybackAxis(chart);
    else SetupSimulationAxis(chart);
}

void DialogCharts::ReadBackSettings(ChartControl& chart, int slot, CChartSettings& data)
{
    // A flag the user switched is stored as the chart answers it, -1 for on; one left as it was
    // keeps its stored value, so that the file does not change where the user changed nothing.
    const ChartControl::Settings& s = chart.GetSettings();
    // A stored 1 stays 1 while the chart is on and becomes 0 once it is switched off; a stored 0
    // becomes -1 when it is switched on.
    auto flag = [](bool on, int stored) { return on == (stored != 0) ? stored : on ? -1 : 0; };
    data.SetLineStyle(slot, s.lineStyle);
    data.SetLineWidth(slot, s.lineWidth);
    data.SetMarkerShape(slot, s.markerShape);
    data.SetGallery(slot, s.gallery);
    data.SetChart3D(slot, flag(s.chart3D, data.GetChart3D(slot)));
    data.SetGrid(slot, s.grid);
    data.SetLegendDocked(slot, s.legendDocked);
    data.SetLegendVisible(slot, flag(s.legendVisible, data.GetLegendVisible(slot)));
    data.SetMarkerStep(slot, s.markerStep);
    data.SetMarkerSize(slot, s.markerSize);
    data.SetTitle(slot, s.title.toStdString());
    data.SetYAutoscale(slot, flag(s.yAutoscale, data.GetYAutoscale(slot)));
    data.SetYMax(slot, s.yMax);
    data.SetYMin(slot, s.yMin);
}

void DialogCharts::SetupSimulationAxis(ChartControl& chart)
{
    // A window of 100 points gives an axis from 0 to 99. With a window of 0 or 1, or without data,
    // it runs from 0 to 1, so the range is never empty.
    const int points = m_pSimData ? m_pSimData->GetXWindowSize() : 0;
    chart.SetXWholeNumbers(true);
    chart.SetXRange(0.0, std::max(points - 1, 1));
}

void DialogCharts::SetupPlaybackAxis(ChartControl& chart)
{
    CPlaybackChartData* pd = m_pPlaybackData;
    if (!pd) return;
    if (m_bRunning) {
        // The window and step chosen here are shared state: SetupCharts uses the window for its
        // first picture, and DrawPlayback uses both at each redraw. Each chart's set-up writes
        // them again with the same values.
        pd->m_nWindow = pd->m_nRunningWindow;
        pd->m_nStep = pd->m_nStepAtBuild;
    } else {
        // Outside a run the whole recording is shown, point by point.
        pd->m_nWindow = pd->m_nSampleCount;
        pd->m_nStep = 1;
    }
    // The horizontal axis reads in seconds of playback time.
    chart.SetXWholeNumbers(false);
    // Seconds between two drawn points. With a step of 2, an interval of 0.5 and a window of 11
    // points, each point is 1 second apart and the axis runs from 0 to 10. A step or interval of
    // zero falls back to 1 second.
    const double perPoint = pd->m_nStep > 0 && pd->m_dSampleInterval > 0.0 ? pd->m_nStep * pd->m_dSampleInterval : 1.0;
    chart.SetXRange(0.0, (pd->m_nWindow - 1) * perPoint);
}

// ---- drawing ------------------------------------------------------------------------------------

void DialogCharts::PushSample(int slot, int count, const double* values) { m_feed->samples.Push(slot, count, values); }

void DialogCharts::Refresh()
{
    if (!IsShown()) return;
    if (m_nChartMode == 0) {
        DrainSamples();
        return;
    }
    // Samples that arrive in playback mode are taken out and dropped; otherwise they would pile up
    // in the queue.
    m_feed->samples.Drain(m_drained);
    // The exchange takes the request and clears it in one step, so several requests between two
    // refreshes cost one redraw, and one set during the redraw is kept for the next refresh. A
    // request outside a run is dropped.
    if (m_feed->playbackDue.exchange(false) && m_bRunning) DrawPlayback();
}

void DialogCharts::DrainSamples()
{
    const size_t n = m_feed->samples.Drain(m_drained);
    // Without simulation data the samples just drained are lost, as there is no window size to
    // keep them by.
    if (n == 0 || !m_pSimData) return;
    // With a window of 100 points a series grows to 200 and is then cut to its last 100, so
    // between refreshes it can hold up to 199. At least one point is kept even for a window of 0.
    const size_t kept = static_cast<size_t>(std::max(m_pSimData->GetXWindowSize(), 1));
    std::array<bool, kCharts> touched{};
    for (size_t k = 0; k < n; ++k) {
        const ChartSample& sample = m_drained[k];
        // Only charts in use are searched, as the rest hold -1. A sample for a slot that is not
        // charted is skipped.
        const auto where = std::find(m_chartSlot.begin(), m_chartSlot.begin() + m_nChartsShown, sample.slot);
        if (where == m_chartSlot.begin() + m_nChartsShown) continue;
        const size_t c = static_cast<size_t>(where - m_chartSlot.begin());
        std::vector<std::vector<double>>& series = m_history[c];
        for (size_t q = 0; q < series.size(); ++q) {
            std::vector<double>& points = series[q];
            // A sample with too few values is filled up with 0.0, so all series of a chart stay
            // equally long and their points line up. Surplus values are ignored.
            points.push_back(q < sample.values.size() ? sample.values[q] : 0.0);
            // Trimmed in batches: the copy happens once per window, not once per point.
            if (points.size() >= 2 * kept) points.erase(points.begin(), points.end() - static_cast<std::ptrdiff_t>(kept));
        }
        touched[c] = true;
    }
    // Each chart is redrawn once per refresh, however many samples arrived for it.
    for (int c = 0; c < m_nChartsShown; ++c)
        if (touched[static_cast<size_t>(c)]) ShowSimulationHistory(c);
}

void DialogCharts::ShowSimulationHistory(int c)
{
    // The caller must have checked m_pSimData, as DrainSamples does; it is used here without a
    // test.
    ChartControl& chart = *m_charts[static_cast<size_t>(c)];
    const long long kept = std::max(m_pSimData->GetXWindowSize(), 1);
    const std::vector<std::vector<double>>& series = m_history[static_cast<size_t>(c)];
    for (size_t q = 0; q < series.size(); ++q) {
        const std::vector<double>& points = series[q];
        // The history may hold nearly two windows, so only its tail is shown. Early in a run there
        // are fewer points than the window, and all of them are shown.
        const long long shown = std::min<long long>(kept, static_cast<long long>(points.size()));
        chart.SetSeriesValues(static_cast<int>(q), points.data() + points.size() - shown, shown);
    }
    chart.UpdateYRange();
}

void DialogCharts::DrawPlayback()
{
    CPlaybackChartData* pd = m_pPlaybackData;
    if (!pd || !IsShown()) return;
    const double t = pd->GetTime();
    // While playback stands still the time repeats exactly and the redraw is saved.
    if (t == pd->m_dLastTime) return;
    pd->m_dLastTime = t;
    const double d = pd->m_dSampleInterval;
    const int step = pd->m_nStep;
    // In the result, a, b and p count drawn points (axis ends and marker) and are scaled by
    // perPoint below, while f is a sample index and is scaled by perSample.
    const PlaybackWindow w = ComputePlaybackWindow(t, d, step, pd->m_nWindow, pd->m_nSampleCount);
    const double perSample = d > 0.0 ? d : 1.0;
    const double perPoint = step > 0 && d > 0.0 ? step * d : 1.0;
    for (int c = 0; c < m_nChartsShown; ++c) {
        ChartControl& chart = *m_charts[static_cast<size_t>(c)];
        chart.SetXRange(static_cast<double>(w.a) * perPoint, static_cast<double>(w.b) * perPoint);
        const std::vector<CChartSeriesEntry>& series = pd->GetSeries(m_chartSlot[static_cast<size_t>(c)]);
        // The series are read afresh from the data, while the chart keeps the count from its last
        // set-up; the smaller of the two is the limit.
        for (size_t q = 0; q < series.size() && static_cast<int>(q) < chart.SeriesCount(); ++q) {
            const std::vector<double>* values = series[q].m_pValues;
            // Point j stands for sample first + j * step. With first 10, step 2 and an interval of
            // 0.5, point 3 is sample 16, drawn at 8 seconds.
            const long long first = w.f;
            chart.SetSeriesPoints(
                static_cast<int>(q),
                SeriesPoints(
                    std::max(pd->m_nWindow, 0),
                    [first, step, perSample](long long j) { return static_cast<double>(first + j * step) * perSample; },
                    [values, first, step](long long j) { return ValueAt(values, first + j * step); }));
        }
        chart.UpdateYRange();
        chart.SetMarkerLine(true, static_cast<double>(w.p) * perPoint);
    }
}

// ---- layout -------------------------------------------------------------------------------------

void DialogCharts::OnDocked(Qt::DockWidgetArea area)
{
    if (area == Qt::NoDockWidgetArea || !m_pFrame) return;
    // 1 means docked at a side, 2 at the top or bottom. Dock passes it to m_sizing, from which
    // LayoutCharts later reads the orientation.
    const int orientation = (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) ? 1 : 2;
    m_sizing.Dock(orientation);
    TakeDockedSize();
}

void DialogCharts::TakeDockedSize()
{
    // Once the frame has laid the newly shown bars out: a dock area shares its old room among
    // the bars it shows, which left the charts a strip too thin to read.
    QTimer::singleShot(0, this, [this] {
        // Checked when the call runs, not when it was queued: the bar may have been hidden,
        // floated or moved in between. Because the bar is the timer's context object, the call is
        // dropped if the bar is deleted first.
        if (!m_pFrame || !isVisible() || isFloating()) return;
        const Qt::DockWidgetArea area = m_pFrame->dockWidgetArea(this);
        if (area == Qt::NoDockWidgetArea) return;
        // If the thickness is 200 and the bar is 210 wide around a body of 200, the dock is
        // resized to 210.
        const int orientation = (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) ? 1 : 2;
        const int thickness = m_sizing.Dock(orientation);
        // The thickness is the charts' room; the bar's title and frame come on top.
        if (orientation == 1)
            m_pFrame->resizeDocks({this}, {thickness + width() - m_pBody->width()}, Qt::Horizontal);
        else
            m_pFrame->resizeDocks({this}, {thickness + height() - m_pBody->height()}, Qt::Vertical);
    });
}

void DialogCharts::LayoutCharts()
{
    const int n = m_nChartsShown;
    // With no charts in use, the single empty chart is placed by SetupCharts and eventFilter
    // instead.
    if (n <= 0) return;
    // The room is never taken as less than n pixels, one for each chart, even while the body is
    // still tiny. The leading :: is needed because this method hides the free function of the same
    // name.
    const std::vector<ChartRect> rects =
        ::LayoutCharts(m_sizing.Orientation(), std::max(m_pBody->width() - kBorderLeft - kBorderRight, n),
                       std::max(m_pBody->height() - kBorderTop - kBorderBottom, n), n);
    for (int c = 0; c < kCharts; ++c) {
        ChartControl* chart = m_charts[static_cast<size_t>(c)];
        if (c >= n) {
            chart->hide();
            continue;
        }
        const ChartRect& r = rects[static_cast<size_t>(c)];
        chart->setGeometry(r.x, r.y + kBorderTop, r.w, r.h);
        chart->show();
    }
}

bool DialogCharts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBody && event->type() == QEvent::Resize) {
        // Only a size given while the bar floats is passed on, and only if Create allowed it;
        // resizes in a dock also come from the frame's own layout.
        if (isFloating() && isVisible() && m_bChangeDockedSize) m_sizing.UserResized(width(), height());
        if (m_nChartsShown > 0) LayoutCharts();
        else if (m_chartSlot[0] == -1)
            m_charts[0]->setGeometry(kBorderLeft, kBorderTop,
                                     std::max(m_pBody->width() - kBorderLeft - kBorderRight, 1),
                                     std::max(m_pBody->height() - kBorderTop - kBorderBottom, 1));
    }
    return QDockWidget::eventFilter(watched, event);
}

// ---- the block's handle -------------------------------------------------------------------------

DockedChartBar::~DockedChartBar() { delete m_pBar.data(); }

void DockedChartBar::SetSimulationData(CSimulationChartData* data)
{
    // The QPointer turns null when the frame deletes the widget, which is why each forwarding call
    // tests it.
    if (m_pBar) m_pBar->SetSimulationData(data);
}

void DockedChartBar::SetPlaybackData(CPlaybackChartData* data)
{
    if (m_pBar) m_pBar->SetPlaybackData(data);
}

void DockedChartBar::SetViewRect(const int rect[4])
{
    if (m_pBar) m_pBar->SetViewRect(rect);
}

void DockedChartBar::SetShown(int shown)
{
    // IsShown reads the feed, not the widget. Once the widget is gone the flag is forced to 0,
    // even when asked to show.
    if (m_pBar) m_pBar->SetShown(shown);
    else m_feed->shown.store(0);
}

void DockedChartBar::Show(int show)
{
    // Changes only whether the widget is visible. The shown flag, the queue and the refresh timer
    // follow SetShown.
    if (m_pBar) m_pBar->setVisible(show != 0);
}

void DockedChartBar::SetChartMode(int mode)
{
    if (m_pBar) m_pBar->SetChartMode(mode);
}

void DockedChartBar::SetApplyFromFile(int flag)
{
    if (m_pBar) m_pBar->SetApplyFromFile(flag);
}

void DockedChartBar::StartRun()
{
    if (m_pBar) m_pBar->StartRun();
}

void DockedChartBar::StopRun()
{
    if (m_pBar) m_pBar->StopRun();
}

void DockedChartBar::PushSample(int slot, int count, const double* values)
{
    // Goes past m_pBar on purpose: the tick's thread must not test a widget pointer that the
    // window thread may be clearing.
    m_feed->samples.Push(slot, count, values);
}
