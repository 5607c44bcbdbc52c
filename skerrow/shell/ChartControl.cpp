#include "shell/ChartControl.h"

#include <QActionGroup>
#include <QAreaSeries>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

Qt::PenStyle PenStyleFor(int lineStyle)
{
    switch (lineStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QScatterSeries::MarkerShape MarkerShapeFor(int shape)
{
    switch (shape) {
    case 2: return QScatterSeries::MarkerShapeRectangle;
    case 3: return QScatterSeries::MarkerShapeRotatedRectangle;
    case 4: return QScatterSeries::MarkerShapeTriangle;
    case 5: return QScatterSeries::MarkerShapeStar;
    case 6: return QScatterSeries::MarkerShapePentagon;
    default: return QScatterSeries::MarkerShapeCircle;
    }
}

Qt::Alignment LegendAlignment(int docked)
{
    switch (docked) {
    case ChartControl::kLegendTop: return Qt::AlignTop;
    case ChartControl::kLegendLeft: return Qt::AlignLeft;
    case ChartControl::kLegendRight: return Qt::AlignRight;
    default: return Qt::AlignBottom;
    }
}

// Widens [lo, hi] to whole steps of 1, 2, 2.5 or 5 times a power of ten, ticks - 1 steps long.
void RoundRange(double& lo, double& hi, int ticks)
{
    const double raw = (hi - lo) / (ticks - 1);
    if (!(raw > 0.0) || !std::isfinite(raw)) return;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0}) {
        const double step = factor * magnitude;
        const double first = std::floor(lo / step) * step;
        if (first + step * (ticks - 1) >= hi) {
            lo = first;
            hi = first + step * (ticks - 1);
            return;
        }
    }
}

const QList<QPointF>& NoPoints()
{
    static const QList<QPointF> none;
    return none;
}

}  // namespace

QColor ChartControl::PaletteColour(int q)
{
    static const QColor palette[8] = {{100, 100, 100}, {200, 0, 0},   {0, 200, 0},   {0, 0, 200},
                                      {127, 127, 127}, {0, 127, 127}, {127, 0, 127}, {127, 127, 0}};
    return palette[((q % 8) + 8) % 8];
}

ChartControl::ChartControl(QWidget* parent) : QChartView(parent)
{
    auto* chart = new QChart();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing, false);
    m_pAxisX = new QValueAxis(chart);
    m_pAxisY = new QValueAxis(chart);
    m_pAxisX->setLabelFormat(QStringLiteral("%g"));
    m_pAxisY->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_pAxisX, Qt::AlignBottom);
    chart->addAxis(m_pAxisY, Qt::AlignLeft);
    m_pMarkerLine = new QLineSeries(chart);
    m_pMarkerLine->setName(QStringLiteral("Position"));
    QPen pen(QColor(255, 0, 0));
    pen.setWidth(2);
    m_pMarkerLine->setPen(pen);
    m_pMarkerLine->setVisible(false);
    Attach(m_pMarkerLine, false);
    ApplyChartLook();
}

ChartControl::~ChartControl() = default;

void ChartControl::Attach(QAbstractSeries* series, bool inLegend)
{
    chart()->addSeries(series);
    series->attachAxis(m_pAxisX);
    series->attachAxis(m_pAxisY);
    if (!inLegend)
        for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(false);
}

// ---- settings -----------------------------------------------------------------------------------

void ChartControl::SetSettings(const Settings& settings)
{
    const bool typeChanged = settings.gallery != m_settings.gallery || settings.markerShape != m_settings.markerShape;
    m_settings = settings;
    if (typeChanged) RebuildSeries();
    else
        for (Series& s : m_series) {
            StyleSeries(s);
            FillSeries(s);
        }
    ApplyChartLook();
    UpdateYRange();
}

void ChartControl::ApplyChartLook()
{
    QChart* c = chart();
    c->setTitle(m_settings.title);
    c->setDropShadowEnabled(m_settings.chart3D);
    m_pAxisY->setGridLineVisible((m_settings.grid & kGridHorizontal) != 0);
    m_pAxisX->setGridLineVisible((m_settings.grid & kGridVertical) != 0);
    c->legend()->setVisible(m_settings.legendVisible);
    c->legend()->setAlignment(LegendAlignment(m_settings.legendDocked));
}

void ChartControl::ChangeSettings(const std::function<void(Settings&)>& change)
{
    Settings settings = m_settings;
    change(settings);
    SetSettings(settings);
}

// ---- series -------------------------------------------------------------------------------------

void ChartControl::SetSeriesCount(int n)
{
    n = std::max(n, 0);
    if (n == SeriesCount()) return;
    m_series.resize(static_cast<size_t>(n));
    RebuildSeries();
}

void ChartControl::RebuildSeries()
{
    QChart* c = chart();
    for (QAbstractSeries* series : c->series())
        if (series != m_pMarkerLine) {
            c->removeSeries(series);
            delete series;
        }
    for (Series& s : m_series) {
        s.line = nullptr;
        s.area = nullptr;
        s.markers = nullptr;
        AddSeriesItems(s);
    }
    // The position line stays on top of the data.
    c->removeSeries(m_pMarkerLine);
    Attach(m_pMarkerLine, false);
}

void ChartControl::AddSeriesItems(Series& s)
{
    switch (m_settings.gallery) {
    case kGalleryCurve: s.line = new QSplineSeries(); break;
    case kGalleryPoints: s.line = new QScatterSeries(); break;
    default: s.line = new QLineSeries(); break;
    }
    if (m_settings.gallery == kGalleryArea) {
        s.area = new QAreaSeries(static_cast<QLineSeries*>(s.line));
        s.area->setName(s.name);
        Attach(s.area, true);
    } else {
        s.line->setName(s.name);
        Attach(s.line, true);
    }
    if (m_settings.markerShape != 0 && m_settings.gallery != kGalleryPoints) {
        s.markers = new QScatterSeries();
        Attach(s.markers, false);
    }
    StyleSeries(s);
    FillSeries(s);
}

void ChartControl::StyleSeries(Series& s)
{
    if (!s.line) return;
    QPen pen(s.colour.isValid() ? s.colour : QColor(Qt::black));
    pen.setWidth(std::max(m_settings.lineWidth, 0));
    pen.setStyle(PenStyleFor(m_settings.lineStyle));
    if (auto* points = qobject_cast<QScatterSeries*>(s.line)) {
        points->setMarkerShape(MarkerShapeFor(m_settings.markerShape));
        points->setMarkerSize(2.0 * std::max(m_settings.markerSize, 1) + 2.0);
        points->setColor(s.colour);
        points->setBorderColor(s.colour);
    } else {
        s.line->setPen(pen);
    }
    if (s.area) {
        QColor fill = s.colour;
        fill.setAlpha(96);
        s.area->setBrush(fill);
        s.area->setPen(pen);
    }
    if (s.markers) {
        s.markers->setMarkerShape(MarkerShapeFor(m_settings.markerShape));
        s.markers->setMarkerSize(2.0 * std::max(m_settings.markerSize, 1) + 2.0);
        s.markers->setColor(s.colour);
        s.markers->setBorderColor(s.colour);
    }
}

void ChartControl::FillSeries(Series& s)
{
    if (s.line) s.line->replace(s.points);
    if (!s.markers) return;
    const int step = std::max(m_settings.markerStep, 1);
    QList<QPointF> every;
    every.reserve(s.points.size() / step + 1);
    for (qsizetype k = 0; k < s.points.size(); k += step) every.append(s.points[k]);
    s.markers->replace(every);
}

void ChartControl::SetSeriesName(int q, const QString& name)
{
    if (q < 0 || q >= SeriesCount()) return;
    Series& s = m_series[static_cast<size_t>(q)];
    s.name = name;
    if (s.area) s.area->setName(name);
    else if (s.line) s.line->setName(name);
}

QString ChartControl::SeriesName(int q) const
{
    return q >= 0 && q < SeriesCount() ? m_series[static_cast<size_t>(q)].name : QString();
}

void ChartControl::SetSeriesColor(int q, const QColor& colour)
{
    if (q < 0 || q >= SeriesCount()) return;
    Series& s = m_series[static_cast<size_t>(q)];
    s.colour = colour;
    StyleSeries(s);
}

QColor ChartControl::SeriesColor(int q) const
{
    return q >= 0 && q < SeriesCount() ? m_series[static_cast<size_t>(q)].colour : QColor();
}

void ChartControl::SetSeriesPoints(int q, const QList<QPointF>& points)
{
    if (q < 0 || q >= SeriesCount()) return;
    Series& s = m_series[static_cast<size_t>(q)];
    s.points = points;
    FillSeries(s);
}

const QList<QPointF>& ChartControl::SeriesPoints(int q) const
{
    return q >= 0 && q < SeriesCount() ? m_series[static_cast<size_t>(q)].points : NoPoints();
}

// ---- axes and position line ---------------------------------------------------------------------

void ChartControl::UpdateYRange()
{
    double lo = m_settings.yMin, hi = m_settings.yMax;
    if (m_settings.yAutoscale) {
        lo = INFINITY;
        hi = -INFINITY;
        for (const Series& s : m_series)
            for (const QPointF& p : s.points)
                if (std::isfinite(p.y())) {
                    lo = std::min(lo, p.y());
                    hi = std::max(hi, p.y());
                }
        if (!(lo <= hi)) {
            lo = -1.0;
            hi = 1.0;
        }
        const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(std::fabs(hi) * 0.05, 1.0);
        lo -= margin;
        hi += margin;
    }
    if (!(lo < hi)) hi = lo + 1.0;
    // As many labels as fit one above the other; a range the chart chose itself on round numbers.
    const double plotHeight = chart()->plotArea().height();
    const int ticks = plotHeight > 0.0 ? std::clamp(static_cast<int>(plotHeight / 22.0) + 1, 2, 5) : 5;
    if (m_settings.yAutoscale) RoundRange(lo, hi, ticks);
    m_pAxisY->setTickCount(ticks);
    m_pAxisY->setRange(lo, hi);
    UpdateMarkerLine();
}

void ChartControl::SetXRange(double min, double max)
{
    if (!(min < max)) max = min + 1.0;
    m_pAxisX->setRange(min, max);
}

void ChartControl::SetXWholeNumbers(bool whole)
{
    m_pAxisX->setLabelFormat(whole ? QStringLiteral("%.0f") : QStringLiteral("%g"));
}

double ChartControl::XMin() const { return m_pAxisX->min(); }
double ChartControl::XMax() const { return m_pAxisX->max(); }
double ChartControl::YMin() const { return m_pAxisY->min(); }
double ChartControl::YMax() const { return m_pAxisY->max(); }

void ChartControl::SetMarkerLine(bool shown, double x)
{
    m_bMarkerShown = shown;
    m_dMarkerX = x;
    UpdateMarkerLine();
}

void ChartControl::UpdateMarkerLine()
{
    m_pMarkerLine->setVisible(m_bMarkerShown);
    // A series shown again shows its legend entry again; the position line has none.
    for (QLegendMarker* marker : chart()->legend()->markers(m_pMarkerLine)) marker->setVisible(false);
    if (m_bMarkerShown)
        m_pMarkerLine->replace(QList<QPointF>{{m_dMarkerX, m_pAxisY->min()}, {m_dMarkerX, m_pAxisY->max()}});
}

// ---- the right-click menu -----------------------------------------------------------------------

void ChartControl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    auto choice = [this](QMenu* parent, const QString& title, std::initializer_list<std::pair<const char*, int>> items,
                         int current, void (*store)(Settings&, int)) {
        QMenu* sub = parent->addMenu(title);
        auto* group = new QActionGroup(sub);
        for (const auto& [text, value] : items) {
            QAction* action = sub->addAction(QString::fromUtf8(text));
            action->setCheckable(true);
            action->setChecked(value == current);
            group->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this, store, value = value] { ChangeSettings([&](Settings& s) { store(s, value); }); });
        }
    };
    auto toggle = [this](QMenu* parent, const QString& text, bool current, void (*store)(Settings&, bool)) {
        QAction* action = parent->addAction(text);
        action->setCheckable(true);
        action->setChecked(current);
        connect(action, &QAction::triggered, this,
                [this, store](bool on) { ChangeSettings([&](Settings& s) { store(s, on); }); });
    };
    const Settings& s = m_settings;
    choice(&menu, tr("Chart Type"), {{"Lines", kGalleryLines}, {"Curves", kGalleryCurve}, {"Points", kGalleryPoints},
                                     {"Area", kGalleryArea}},
           s.gallery, [](Settings& t, int v) { t.gallery = v; });
    choice(&menu, tr("Line Width"), {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}}, s.lineWidth,
           [](Settings& t, int v) { t.lineWidth = v; });
    choice(&menu, tr("Line Style"), {{"Solid", 0}, {"Dash", 1}, {"Dot", 2}, {"Dash Dot", 3}}, s.lineStyle,
           [](Settings& t, int v) { t.lineStyle = v; });
    choice(&menu, tr("Point Markers"), {{"None", 0}, {"Circle", 1}, {"Square", 2}, {"Diamond", 3}, {"Triangle", 4}},
           s.markerShape, [](Settings& t, int v) { t.markerShape = v; });
    choice(&menu, tr("Grid"), {{"None", 0}, {"Horizontal", kGridHorizontal}, {"Vertical", kGridVertical},
                               {"Both", kGridHorizontal | kGridVertical}},
           s.grid, [](Settings& t, int v) { t.grid = v; });
    toggle(&menu, tr("Legend"), s.legendVisible, [](Settings& t, bool on) { t.legendVisible = on; });
    choice(&menu, tr("Legend Position"), {{"Bottom", kLegendBottom}, {"Top", kLegendTop}, {"Left", kLegendLeft},
                                          {"Right", kLegendRight}},
           s.legendDocked, [](Settings& t, int v) { t.legendDocked = v; });
    toggle(&menu, tr("Y Axis Autoscale"), s.yAutoscale, [](Settings& t, bool on) { t.yAutoscale = on; });
    toggle(&menu, tr("Shadow"), s.chart3D, [](Settings& t, bool on) { t.chart3D = on; });
    QAction* title = menu.addAction(tr("Title..."));
    connect(title, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, tr("Chart Title"), tr("Title:"), QLineEdit::Normal,
                                                   m_settings.title, &ok);
        if (ok) ChangeSettings([&](Settings& t) { t.title = text; });
    });
    menu.exec(event->globalPos());
}
