#pragma once
// One strip chart of the chart bar on Qt Charts: the settings of one chart slot (chart type, lines,
// point markers, grid, title, legend, vertical range), its series, the horizontal range and the
// playback position line. Qt Charts draws the frame, axes, title and legend; the plot area with
// its grid and traces is a widget of the chart's own laid over Qt's, since a strip chart replaces
// every point of every series at each refresh: Qt's series would rebuild their shapes and repaint
// the whole chart for each change.
// The user changes the settings from the chart's right-click menu; the bar reads them back.
#include <QChartView>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

class QLineSeries;
class QValueAxis;
class ChartTraces;

class ChartControl : public QChartView {
    Q_OBJECT
public:
    // Chart types ("Gallery").
    enum : int { kGalleryLines = 1, kGalleryCurve = 2, kGalleryPoints = 3, kGalleryArea = 4 };
    // Grid lines, bit by bit.
    enum : int { kGridHorizontal = 1, kGridVertical = 2 };
    // Legend placement ("Legend Docked").
    enum : int { kLegendBottom = 256, kLegendTop = 512, kLegendLeft = 1024, kLegendRight = 2048 };

    struct Settings {
        int gallery = kGalleryLines;
        int lineWidth = 2;
        int lineStyle = 0;      // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
        int markerShape = 0;    // 0 none, 1 circle, 2 square, 3 diamond, 4 triangle, 5 star, 6 pentagon
        int markerSize = 3;
        int markerStep = 1;     // a marker every that many points
        int grid = kGridHorizontal;
        QString title;
        bool chart3D = false;   // drawn with a drop shadow
        bool legendVisible = true;
        int legendDocked = kLegendBottom;
        bool yAutoscale = true;
        double yMin = -10.0;
        double yMax = 10.0;
    };

    explicit ChartControl(QWidget* parent = nullptr);
    ~ChartControl() override;

    const Settings& GetSettings() const { return m_settings; }
    void SetSettings(const Settings& settings);

    // Series: count, legend text, colour and points. Setting points leaves the vertical range
    // alone until UpdateYRange.
    void SetSeriesCount(int n);
    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    void SetSeriesName(int q, const QString& name);
    QString SeriesName(int q) const;
    void SetSeriesColor(int q, const QColor& colour);
    QColor SeriesColor(int q) const;
    void SetSeriesPoints(int q, const QList<QPointF>& points);
    // The n values at x = 0, 1, ... n - 1, written over the series' own points.
    void SetSeriesValues(int q, const double* values, qsizetype n);
    const QList<QPointF>& SeriesPoints(int q) const;
    // The vertical range: the stored one, or with autoscale the span of the points shown.
    void UpdateYRange();

    void SetXRange(double min, double max);
    // Horizontal labels as whole numbers (points) or as they come (seconds).
    void SetXWholeNumbers(bool whole);
    double XMin() const;
    double XMax() const;
    double YMin() const;
    double YMax() const;

    // The red playback position line at x, or none.
    void SetMarkerLine(bool shown, double x);
    bool MarkerShown() const { return m_bMarkerShown; }
    double MarkerX() const { return m_dMarkerX; }

    // The series colour palette, series q taking entry q modulo 8.
    static QColor PaletteColour(int q);

    // One series: its legend text, colour and points (what the chart draws).
    struct Series {
        QString name;
        QColor colour;
        QList<QPointF> points;
        QLineSeries* legendEntry = nullptr;  // holds no points: only the legend's line and name
    };
    const std::vector<Series>& AllSeries() const { return m_series; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StyleLegendEntry(Series& s);
    void ApplyChartLook();
    void ChangeSettings(const std::function<void(Settings&)>& change);

    Settings m_settings;
    std::vector<Series> m_series;
    QValueAxis* m_pAxisX = nullptr;
    QValueAxis* m_pAxisY = nullptr;
    ChartTraces* m_pTraces = nullptr;
    bool m_bMarkerShown = false;
    double m_dMarkerX = 0.0;
};
