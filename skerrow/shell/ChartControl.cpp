/*
 * Setters store settings, points and ranges, then ask the overlay widget ChartTraces for a
 * repaint; its paintEvent later reads everything back from the control, so several changes between
 * two paints cost one drawing. The two value axes are the shared ground: UpdateYRange and
 * SetXRange write their ranges, and the overlay maps points to pixels with the same numbers that
 * Qt Charts prints as labels. New points do not move the vertical range, so a caller sets points
 * first and then calls UpdateYRange. Menu choices go through ChangeSettings into SetSettings,
 * which reapplies the legend, title, range and traces together.
 */
#include "shell/ChartControl.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QValueAxis>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "shell/ChartBarModel.h"

namespace {

// Serves the general painter only; DrawPolyline is handed the style number itself. Values outside
// 1 to 4 give a solid line.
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

// One point marker of the given shape and size (pixels across) centred on p.
void DrawMarker(QPainter& painter, int shape, double size, QPointF p)
{
    const double r = size / 2.0;
    switch (shape) {
    case 2: painter.drawRect(QRectF(p.x() - r, p.y() - r, size, size)); break;
    case 3: painter.drawPolygon(QPolygonF{{p.x(), p.y() - r}, {p.x() + r, p.y()}, {p.x(), p.y() + r}, {p.x() - r, p.y()}}); break;
    case 4: painter.drawPolygon(QPolygonF{{p.x(), p.y() - r}, {p.x() + r, p.y() + r}, {p.x() - r, p.y() + r}}); break;
    case 5:
    case 6: {
        // The star has ten corners that alternate between the full and the half radius, the
        // pentagon five at the full radius. Corner 0 sits at -90 degrees, which points up because
        // y grows downwards. With size 8 the star's corner 0 is 4 pixels from p, and corner 1, 36
        // degrees on, is 2 pixels away.
        const int corners = shape == 5 ? 10 : 5;
        QPolygonF polygon;
        for (int k = 0; k < corners; ++k) {
            const double angle = -M_PI / 2 + 2 * M_PI * k / corners;
            const double radius = shape == 5 && k % 2 ? r / 2 : r;
            polygon << QPointF(p.x() + radius * std::cos(angle), p.y() + radius * std::sin(angle));
        }
        painter.drawPolygon(polygon);
        break;
    }
    // Shape 1 and unknown numbers end here as a circle.
    default: painter.drawEllipse(p, r, r); break;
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
    // The negated test also catches NaN. An empty, reversed or infinite range is left as it is,
    // since the logarithm below needs a positive finite number.
    if (!(raw > 0.0) || !std::isfinite(raw)) return;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first step whose ticks, counted from a multiple of that step at or below lo, still
    // reach hi. For 0 to 9 with 5 ticks raw is 2.25: step 1 ends at 4, step 2 at 8, step 2.5 at
    // 10, so the range becomes 0 to 10. Rounding lo down can use up part of the length, hence the
    // factor 20: 9 to 45 with step 10 would run only from 0 to 40. If no factor reaches hi, as
    // with two ticks around zero, lo and hi stay unchanged.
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
    // SeriesPoints returns a reference, so its empty answer needs an object that outlives the
    // call.
    static const QList<QPointF> none;
    return none;
}

}  // namespace

QColor ChartControl::PaletteColour(int q)
{
    static const QColor palette[8] = {{100, 100, 100}, {200, 0, 0},   {0, 200, 0},   {0, 0, 200},
                                      {127, 127, 127}, {0, 127, 127}, {127, 0, 127}, {127, 127, 0}};
    // The remainder of a negative number is negative in C++, so 8 is added before the second
    // modulo: -1 gives -1, then 7, a valid entry.
    return palette[((q % 8) + 8) % 8];
}

// The plot area itself: its background, the grid, every series as the chart type says with its
// point markers, and the playback position line. An opaque widget over Qt's plot area, so that
// new points repaint only this rectangle and never the chart's frame, axes or legend beneath.
// Plain lines (the usual strip chart) are drawn straight into an image by DrawPolyline.
class ChartTraces : public QWidget {
public:
    ChartTraces(ChartControl& control, QValueAxis* x, QValueAxis* y)
        : QWidget(control.viewport()), m_control(control), m_x(x), m_y(y)
    {
        // Qt does not clear the background of an opaque widget, so paintEvent has to cover the
        // whole rectangle itself; the white fill there does that even when there is nothing to
        // plot.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Clicks go on to the chart: its right-click menu works over the plot too.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Over the chart's plot area, given in the chart's (the scene's) coordinates.
    void Place(const QRectF& plot) { setGeometry(m_control.mapFromScene(plot).boundingRect().adjusted(1, 1, 0, 0)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The image is kept between paints and made anew only after a change of size.
        if (m_canvas.size() != size()) m_canvas = QImage(size(), QImage::Format_RGB32);
        m_canvas.fill(Qt::white);
        // The canvas and the QPainter in DrawSeries write to the same pixels, so whatever is drawn
        // later lies on top. The last member is the row length in pixels, four bytes each in this
        // format.
        PixelCanvas canvas{reinterpret_cast<uint32_t*>(m_canvas.bits()), m_canvas.width(), m_canvas.height(),
                           static_cast<int>(m_canvas.bytesPerLine() / 4)};
        const double x0 = m_x->min(), x1 = m_x->max(), y0 = m_y->min(), y1 = m_y->max();
        // An empty range or a plot under two pixels would make the scales below divide by zero or
        // come out as zero; such a plot stays white.
        if (x1 > x0 && y1 > y0 && width() >= 2 && height() >= 2) {
            // Scaling by width - 1 puts x0 on the first column and x1 on the last: 101 pixels for
            // 0 to 10 give 10 pixels a unit, so x = 10 lands on column 100. The y mapping is
            // flipped, since pixel rows count downwards.
            const double sx = (width() - 1) / (x1 - x0), sy = (height() - 1) / (y1 - y0);
            auto map = [&](const QPointF& p) { return QPointF((p.x() - x0) * sx, (height() - 1) - (p.y() - y0) * sy); };
            const ChartControl::Settings& settings = m_control.GetSettings();
            DrawGrid(canvas, settings.grid);
            for (const ChartControl::Series& s : m_control.AllSeries()) {
                // One buffer serves the series in turn. It must be filled before DrawSeries, which
                // reads the points from it and not from an argument.
                m_polygon.resize(s.points.size());
                for (qsizetype k = 0; k < s.points.size(); ++k) m_polygon[k] = map(s.points[k]);
                // The last argument is the pixel row of the value 0, the base line for the area
                // type; it may lie outside the plot.
                DrawSeries(canvas, settings, s.colour, map(QPointF(x0, 0.0)).y());
            }
            // Drawn after the traces so that it stays visible over them, as two neighbouring
            // columns.
            if (m_control.MarkerShown()) {
                const double x = map(QPointF(m_control.MarkerX(), y0)).x();
                const int top[2] = {0, height() - 1};
                for (int dx : {0, 1}) {
                    const int xs[2] = {Pixel(x) + dx, Pixel(x) + dx};
                    DrawPolyline(canvas, xs, top, 2, qRgb(255, 0, 0), 0);
                }
            }
        }
        QPainter(this).drawImage(0, 0, m_canvas);
    }

private:
    // Marks a point that is not a number: the line breaks there.
    static constexpr int kGap = INT32_MIN;
    // A coordinate in whole pixels, far-off values held where the clipping can still cut them.
    static int Pixel(double v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6, 1.0e6))); }

    // Grid lines at the axes' ticks.
    void DrawGrid(PixelCanvas& canvas, int grid)
    {
        const uint32_t colour = qRgb(226, 226, 226);
        const int w = width() - 1, h = height() - 1;
        if (grid & ChartControl::kGridHorizontal)
            for (int k = 0, n = m_y->tickCount(); n > 1 && k < n; ++k) {
                // Spreads the lines evenly like the axis labels: with h = 100 and 5 ticks they
                // fall on rows 100, 75, 50, 25 and 0. The loop's n > 1 test keeps n - 1 from being
                // zero.
                const int y = static_cast<int>(std::lround(h - static_cast<double>(k) * h / (n - 1)));
                const int xs[2] = {0, w}, ys[2] = {y, y};
                DrawPolyline(canvas, xs, ys, 2, colour, 0);
            }
        if (grid & ChartControl::kGridVertical)
            for (int k = 0, n = m_x->tickCount(); n > 1 && k < n; ++k) {
                const int x = static_cast<int>(std::lround(static_cast<double>(k) * w / (n - 1)));
                const int xs[2] = {x, x}, ys[2] = {0, h};
                DrawPolyline(canvas, xs, ys, 2, colour, 0);
            }
    }

    // A line w pixels wide as w one-pixel lines, each one pixel further down and to the right;
    // a point that is not a number breaks the line.
    void DrawLines(PixelCanvas& canvas, uint32_t colour, int width, int lineStyle)
    {
        // Whole pixels once; runs of finite points between the others.
        const qsizetype n = m_polygon.size();
        m_xs.resize(static_cast<size_t>(n));
        m_ys.resize(static_cast<size_t>(n));
        for (qsizetype k = 0; k < n; ++k) {
            const QPointF& p = m_polygon[k];
            const bool finite = std::isfinite(p.x()) && std::isfinite(p.y());
            // Both arrays get the gap mark when either coordinate is bad, so the loops below need
            // to test only m_xs.
            m_xs[static_cast<size_t>(k)] = finite ? Pixel(p.x()) : kGap;
            m_ys[static_cast<size_t>(k)] = finite ? Pixel(p.y()) : kGap;
        }
        for (int d = 0; d < width; ++d) {
            // The arrays are shifted in place, one more pixel for each copy. Gaps are skipped:
            // incremented, a gap would no longer equal kGap and would be drawn as a far-off point.
            if (d > 0)
                for (size_t k = 0; k < m_xs.size(); ++k)
                    if (m_xs[k] != kGap) {
                        ++m_xs[k];
                        ++m_ys[k];
                    }
            size_t start = 0;
            // Runs one step past the end so that the last run is drawn as well. With points 0 and
            // 1 good, 2 a gap and 3 good, k = 2 draws two points and sets start to 3, and k = 4
            // draws the single point left.
            for (size_t k = 0; k <= m_xs.size(); ++k) {
                if (k < m_xs.size() && m_xs[k] != kGap) continue;
                if (k > start) DrawPolyline(canvas, m_xs.data() + start, m_ys.data() + start, k - start, colour, lineStyle);
                start = k + 1;
            }
        }
    }

    void DrawSeries(PixelCanvas& canvas, const ChartControl::Settings& settings, const QColor& colour, double zeroY)
    {
        // The curve and area types below take the first and last points without a test of their
        // own, so an empty series must leave here.
        if (m_polygon.isEmpty()) return;
        const int width = std::clamp(settings.lineWidth, 1, 8);
        // Tests for the types that are not lines, so an unknown type number is drawn as lines too.
        // With markers switched on, this branch goes on to the painter, where the switch has
        // nothing to do for it and only the markers are added.
        if (settings.gallery != ChartControl::kGalleryPoints && settings.gallery != ChartControl::kGalleryCurve &&
            settings.gallery != ChartControl::kGalleryArea) {
            DrawLines(canvas, colour.rgb(), width, settings.lineStyle);
            if (settings.markerShape == 0) return;
        }
        // The other chart types and the point markers, with the general painter.
        QPainter painter(&m_canvas);
        QPen pen(colour, width, PenStyleFor(settings.lineStyle));
        painter.setPen(pen);
        // The setting is not in pixels: 3 gives markers 8 pixels across, and anything below 2
        // gives 4.
        const double markerSize = 2.0 * std::max(settings.markerSize, 1) + 2.0;
        switch (settings.gallery) {
        case ChartControl::kGalleryPoints:
            painter.setBrush(colour);
            // This type would show nothing without markers, so shape 0 becomes a circle. Every
            // point is drawn, whatever markerStep says.
            for (const QPointF& p : m_polygon) DrawMarker(painter, std::max(settings.markerShape, 1), markerSize, p);
            return;
        case ChartControl::kGalleryCurve: {
            // Catmull-Rom through the points, as cubic pieces.
            QPainterPath path(m_polygon[0]);
            for (qsizetype k = 0; k + 1 < m_polygon.size(); ++k) {
                // At either end the missing neighbour is replaced by the end point itself. For
                // heights 0, 6, 6 the first piece has p0 = p1 = 0 and p2 = p3 = 6, so its control
                // heights are 0 + 6 / 6 = 1 and 6 - 6 / 6 = 5. The curve passes through each
                // point.
                const QPointF& p0 = m_polygon[std::max<qsizetype>(k - 1, 0)];
                const QPointF& p1 = m_polygon[k];
                const QPointF& p2 = m_polygon[k + 1];
                const QPointF& p3 = m_polygon[std::min(k + 2, m_polygon.size() - 1)];
                path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
            }
            painter.drawPath(path);
            break;
        }
        case ChartControl::kGalleryArea: {
            QPolygonF area = m_polygon;
            // Closes the shape along the zero line: down from the last point, back to below the
            // first.
            area << QPointF(m_polygon.last().x(), zeroY) << QPointF(m_polygon.first().x(), zeroY);
            QColor fill = colour;
            // Partly transparent, so the grid and the series drawn earlier show through; the line
            // on top is drawn in the full colour.
            fill.setAlpha(96);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPolygon(area);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(m_polygon);
            break;
        }
        default: break;
        }
        if (settings.markerShape == 0) return;
        painter.setBrush(colour);
        // At least 1, since a step of 0 would never end the loop. A step of 10 marks points 0, 10,
        // 20 and so on.
        const qsizetype step = std::max(settings.markerStep, 1);
        for (qsizetype k = 0; k < m_polygon.size(); k += step) DrawMarker(painter, settings.markerShape, markerSize, m_polygon[k]);
    }

    ChartControl& m_control;
    QValueAxis* m_x;
    QValueAxis* m_y;
    QImage m_canvas;
    // The current series in widget pixels, set by paintEvent for each series in turn.
    QPolygonF m_polygon;
    // Whole-pixel copies of m_polygon, which DrawLines shifts in place; their contents mean
    // nothing after it returns.
    std::vector<int> m_xs, m_ys;
};

// The view is made with its chart: a chart the view made itself and then gave up for another
// would be nobody's to delete.
ChartControl::ChartControl(QWidget* parent) : QChartView(new QChart(), parent)
{
    QChart* chart = this->chart();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    setRenderHint(QPainter::Antialiasing, false);
    m_pAxisX = new QValueAxis(chart);
    m_pAxisY = new QValueAxis(chart);
    m_pAxisX->setLabelFormat(QStringLiteral("%g"));
    m_pAxisY->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_pAxisX, Qt::AlignBottom);
    chart->addAxis(m_pAxisY, Qt::AlignLeft);
    // Must exist before the signals below are connected, as the handlers use it without a test. It
    // is a child of the viewport, which deletes it and whose coordinates Place works in.
    m_pTraces = new ChartTraces(*this, m_pAxisX, m_pAxisY);
    // The grid is drawn with the traces.
    m_pAxisX->setGridLineVisible(false);
    m_pAxisY->setGridLineVisible(false);
    // UpdateYRange can change the labels and so move the plot area, which brings this handler in
    // again. Its comparisons with the present ticks and range let that come to rest.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
        m_pTraces->Place(plot);
        // As many labels as the new height holds.
        UpdateYRange();
        // The axis labels moved with the plot: the view would leave their old places unpainted.
        viewport()->update();
    });
    for (QValueAxis* axis : {m_pAxisX, m_pAxisY})
        connect(axis, &QValueAxis::rangeChanged, this, [this] { m_pTraces->update(); });
    ApplyChartLook();
}

ChartControl::~ChartControl() = default;

void ChartControl::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The chart lays itself out before the view takes its new scene rectangle: the plot placed
    // then is off by the old centring, over the axis labels and the legend.
    m_pTraces->Place(chart()->plotArea());
}

// ---- settings -----------------------------------------------------------------------------------

void ChartControl::SetSettings(const Settings& settings)
{
    // Stored first, because the calls below read m_settings and not the argument.
    m_settings = settings;
    for (Series& s : m_series) StyleLegendEntry(s);
    ApplyChartLook();
    UpdateYRange();
    m_pTraces->update();
}

// Passes on only what Qt Charts draws itself. Chart type, line style, markers and grid need no
// call here: the overlay reads them at its next paint.
void ChartControl::ApplyChartLook()
{
    QChart* c = chart();
    c->setTitle(m_settings.title);
    c->setDropShadowEnabled(m_settings.chart3D);
    c->legend()->setVisible(m_settings.legendVisible);
    c->legend()->setAlignment(LegendAlignment(m_settings.legendDocked));
}

void ChartControl::ChangeSettings(const std::function<void(Settings&)>& change)
{
    // Changes a copy and sends it through SetSettings, so a single changed field gets the same
    // full update as a whole new set.
    Settings settings = m_settings;
    change(settings);
    SetSettings(settings);
}

// ---- series -------------------------------------------------------------------------------------

void ChartControl::SetSeriesCount(int n)
{
    n = std::max(n, 0);
    while (SeriesCount() > n) {
        // Removing a series from the chart hands it back to the caller, so it is deleted here, and
        // only after the chart has let go of it.
        chart()->removeSeries(m_series.back().legendEntry);
        delete m_series.back().legendEntry;
        m_series.pop_back();
    }
    while (SeriesCount() < n) {
        Series s;
        s.legendEntry = new QLineSeries();
        // The chart takes ownership of the series, and the series has to be in the chart before an
        // axis can be attached to it.
        chart()->addSeries(s.legendEntry);
        s.legendEntry->attachAxis(m_pAxisX);
        s.legendEntry->attachAxis(m_pAxisY);
        StyleLegendEntry(s);
        m_series.push_back(s);
    }
    m_pTraces->update();
}

void ChartControl::StyleLegendEntry(Series& s)
{
    // A newly added series has no valid colour yet and appears black until SetSeriesColor is
    // called.
    QPen pen(s.colour.isValid() ? s.colour : QColor(Qt::black), std::max(m_settings.lineWidth, 1));
    s.legendEntry->setPen(pen);
    s.legendEntry->setName(s.name);
}

void ChartControl::SetSeriesName(int q, const QString& name)
{
    // An index out of range is ignored without a word here and in the other series setters; the
    // getters answer it with an empty name, colour or list.
    if (q < 0 || q >= SeriesCount()) return;
    Series& s = m_series[static_cast<size_t>(q)];
    s.name = name;
    s.legendEntry->setName(name);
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
    StyleLegendEntry(s);
    m_pTraces->update();
}

QColor ChartControl::SeriesColor(int q) const
{
    return q >= 0 && q < SeriesCount() ? m_series[static_cast<size_t>(q)].colour : QColor();
}

void ChartControl::SetSeriesPoints(int q, const QList<QPointF>& points)
{
    if (q < 0 || q >= SeriesCount()) return;
    m_series[static_cast<size_t>(q)].points = points;
    m_pTraces->update();
}

void ChartControl::SetSeriesValues(int q, const double* values, qsizetype n)
{
    if (q < 0 || q >= SeriesCount()) return;
    QList<QPointF>& points = m_series[static_cast<size_t>(q)].points;
    // The existing list is overwritten, so a refresh with the same number of points normally needs
    // no new memory. The pointer is taken after the resize, which may move the data. The caller
    // must supply at least n values; n = 0 empties the series, and values that are not finite are
    // kept as breaks in the line.
    points.resize(n);
    QPointF* out = points.data();
    for (qsizetype k = 0; k < n; ++k) out[k] = QPointF(static_cast<qreal>(k), values[k]);
    m_pTraces->update();
}

// The reference points into m_series, so it must not be kept across SetSeriesCount.
const QList<QPointF>& ChartControl::SeriesPoints(int q) const
{
    return q >= 0 && q < SeriesCount() ? m_series[static_cast<size_t>(q)].points : NoPoints();
}

// ---- axes and position line ---------------------------------------------------------------------

void ChartControl::UpdateYRange()
{
    double lo = m_settings.yMin, hi = m_settings.yMax;
    if (m_settings.yAutoscale) {
        // The bounds start reversed so that the first finite value replaces both. If they are
        // still reversed afterwards there was nothing to measure, and -1 to 1 is used.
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
        // Five per cent on each side. A flat trace has no span, so its margin comes from its
        // height, but is at least 1: a constant 100 gives 95 to 105, a constant 0 gives -1 to 1.
        // Values from 0 to 10 become -0.5 to 10.5, which five ticks round to -5 to 15.
        const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(std::fabs(hi) * 0.05, 1.0);
        lo -= margin;
        hi += margin;
    }
    // Stored limits that are equal or reversed give a range one unit high: 5 and 5 become 5 to 6.
    if (!(lo < hi)) hi = lo + 1.0;
    // As many labels as fit one above the other; a range the chart chose itself on round numbers.
    const double plotHeight = chart()->plotArea().height();
    // One step for every 22 pixels: a height of 60 gives 3 ticks, and from 88 up it is 5. Before
    // the first layout the height is zero and 5 is assumed.
    const int ticks = plotHeight > 0.0 ? std::clamp(static_cast<int>(plotHeight / 22.0) + 1, 2, 5) : 5;
    if (m_settings.yAutoscale) RoundRange(lo, hi, ticks);
    // Only a real change lays the axis out again.
    if (m_pAxisY->tickCount() != ticks) m_pAxisY->setTickCount(ticks);
    if (m_pAxisY->min() != lo || m_pAxisY->max() != hi) m_pAxisY->setRange(lo, hi);
}

void ChartControl::SetXRange(double min, double max)
{
    // Equal or reversed bounds get a width of 1, so a single point at 0 is shown on 0 to 1.
    if (!(min < max)) max = min + 1.0;
    if (m_pAxisX->min() != min || m_pAxisX->max() != max) m_pAxisX->setRange(min, max);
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
    // An unchanged line costs no repaint.
    if (shown == m_bMarkerShown && x == m_dMarkerX) return;
    m_bMarkerShown = shown;
    m_dMarkerX = x;
    m_pTraces->update();
}

// ---- the right-click menu -----------------------------------------------------------------------

void ChartControl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    auto choice = [this](QMenu* parent, const QString& title, std::initializer_list<std::pair<const char*, int>> items,
                         int current, void (*store)(Settings&, int)) {
        QMenu* sub = parent->addMenu(title);
        // The group lets only one entry of the submenu be checked. If the current value is not
        // among the entries, such as a line width of 6, none is.
        auto* group = new QActionGroup(sub);
        for (const auto& [text, value] : items) {
            QAction* action = sub->addAction(QString::fromUtf8(text));
            action->setCheckable(true);
            action->setChecked(value == current);
            group->addAction(action);
            // The outer lambda keeps copies, as it runs after this call has returned. The inner
            // one may take references because ChangeSettings calls it at once.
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
    // The ok flag tells a cancelled dialog from an emptied field: an empty text is accepted and
    // removes the title.
    connect(title, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, tr("Chart Title"), tr("Title:"), QLineEdit::Normal,
                                                   m_settings.title, &ok);
        if (ok) ChangeSettings([&](Settings& t) { t.title = text; });
    });
    // Blocks until the menu is closed, which is why the menu can be a local object: the choice is
    // handled while it still exists.
    menu.exec(event->globalPos());
}
