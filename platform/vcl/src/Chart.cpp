/*
 * Draws bar, arrow and line charts with QPainter and reports clicks on their points. A layout
 * worked out from the series, axes and bounds holds the plot rectangle, the value ranges and the
 * mapping to pixels. Painting and hit testing each compute it afresh from the same data, so they
 * agree on where a point lies. Values run along the bottom axis; the left axis carries categories
 * as soon as one series has bars or arrows, and values otherwise. Text is measured with the
 * widget's font, and only the widest category label is kept between paints.
 */
#include "vcl/Chart.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {
// Automatic colours are taken in this order and start again after the last one.
const QColor kPalette[] = {{255, 0, 0},   {0, 128, 0},   {255, 255, 0}, {0, 0, 255},   {128, 128, 128},
                           {255, 0, 255}, {0, 128, 128}, {0, 0, 128},   {128, 0, 0},   {0, 255, 0},
                           {128, 128, 0}, {128, 0, 128}, {192, 192, 192}, {0, 255, 255}};
const QColor kMarkBackground(255, 255, 225);
constexpr int kTickLength = 4;
constexpr double kBarFraction = 0.7;

QString axisText(double value)
{
    // Whole numbers grouped in thousands without decimals, the rest with as few as they need.
    if (std::fabs(value - std::round(value)) < 1e-9)
        return QLocale(QLocale::English).toString(static_cast<qlonglong>(std::llround(value)));
    return QString::number(value, 'g', 6);
}

// Rounds up to 1, 2 or 5 times a power of ten: 0.03 gives 0.05, 230 gives 500 and 700 gives 1000.
// Zero or less gives 1, so that callers can divide by the result.
double niceStep(double rough)
{
    if (rough <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

// Bars and arrows both count, so they share the layout rules for categories.
bool isCategorySeries(const TChartSeries& series)
{
    return series.kind != TChartSeries::Kind::Line;
}
}

// The low byte is red, the next green and the third blue, so 0x0000FF is pure red. The automatic
// colour looks up the palette instead and ignores the bytes.
QColor ColourOf(unsigned bgr, int paletteIndex)
{
    if (bgr == kAutomaticColour) {
        const int count = static_cast<int>(std::size(kPalette));
        // The second modulo brings negative indexes into range: with 14 colours, -1 becomes 13.
        return kPalette[((paletteIndex % count) + count) % count];
    }
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// A line is marked with its height, the others with the length they span, so an arrow from 10 to
// 25 shows 15. The index is not checked and must name an existing point.
double TChartSeries::MarkValue(int index) const
{
    const Point& point = points[static_cast<size_t>(index)];
    return kind == Kind::Line ? point.y : point.x - point.x0;
}

QString TChartSeries::MarkText(int index) const
{
    QString text = marksShowLabels ? points[static_cast<size_t>(index)].label : axisText(MarkValue(index));
    // Runs last, on the finished text. Layout and drawing both ask for the text, so the handler
    // can run more than once per paint and should give the same answer each time, or the room
    // reserved will not match the mark drawn.
    if (onMarkText)
        onMarkText(*this, index, text);
    return text;
}

TChart::TChart(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background, so Draw has to fill the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events are wanted while no button is held down too.
    setMouseTracking(true);
    // Zero leaves the choice of the increment to ComputeLayout.
    bottomAxis.desiredIncrement = 0;
}

TChart::~TChart() = default;

// The series is held by pointer, so the returned reference survives later additions and ends with
// RemoveAllSeries.
TChartSeries& TChart::AddSeries(TChartSeries::Kind kind)
{
    m_series.push_back(std::make_unique<TChartSeries>(kind));
    TChartSeries& series = *m_series.back();
    // The new series is already counted, hence the minus one: the first series gets entry 0.
    series.colour = kPalette[(m_series.size() - 1) % std::size(kPalette)];
    // A negative width marks the cached label width as stale.
    m_labelWidth = -1;
    return series;
}

void TChart::RemoveAllSeries()
{
    m_series.clear();
    m_labelWidth = -1;
}

// The flag lets the first point replace the initial zero, so -5 and -3 give -3 and not 0. Without
// points the result is 0.
double TChart::LargestBottomValue() const
{
    double largest = 0;
    bool any = false;
    for (const auto& series : m_series) {
        for (const auto& point : series->points) {
            largest = any ? std::max(largest, point.x) : point.x;
            any = true;
        }
    }
    return largest;
}

int TChart::TextWidth(const QString& text) const
{
    return fontMetrics().horizontalAdvance(text);
}

// Maps a value linearly, or by its logarithm, to a horizontal pixel. With a range of 0 to 200 and
// a plot 400 wide starting at 50, the value 50 lands on 150. Values outside the range land outside
// the plot, as nothing is clamped to it.
int TChart::Layout::BottomPixel(double value) const
{
    double from = minimum, to = maximum, at = value;
    if (logarithmic) {
        // The tiny lower bound keeps log10 defined for zero and negative values.
        from = std::log10(std::max(minimum, 1e-12));
        to = std::log10(std::max(maximum, 1e-12));
        at = std::log10(std::max(value, 1e-12));
    }
    const double span = to - from;
    // An empty range puts the value on the left edge instead of dividing by zero.
    return plot.left() + static_cast<int>(std::lround(span > 0 ? (at - from) / span * plot.width() : 0));
}

int TChart::Layout::LeftPixel(double value) const
{
    const double span = top - bottom;
    return plot.top() + static_cast<int>(std::lround(span != 0 ? (top - value) / span * plot.height() : 0));
}

// The order of the steps matters. The value ranges come first, because the width of their texts
// sets the margins; the margins give the plot; the plot's width limits how many increments fit;
// and the maximum can be extended for the marks only once the rest is known.
TChart::Layout TChart::ComputeLayout(const QRect& bounds) const
{
    Layout layout;
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    bool categories = false;
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
    bool any = false;
    int labelWidth = 0;
    for (const auto& series : m_series) {
        categories |= isCategorySeries(*series);
        for (const auto& point : series->points) {
            // Seeding from the first point keeps the initial zeros from stretching the ranges.
            if (!any) {
                lowX = highX = point.x;
                lowY = highY = point.y;
                any = true;
            }
            lowX = std::min({lowX, point.x, point.x0});
            highX = std::max(highX, point.x);
            lowY = std::min(lowY, point.y);
            highY = std::max(highY, point.y);
        }
    }
    if (categories)
        labelWidth = WidestCategoryLabel();

    // The value axis.
    layout.logarithmic = bottomAxis.logarithmic;
    double maximum = bottomAxis.automatic || bottomAxis.automaticMaximum ? highX : bottomAxis.maximum;
    double minimum = bottomAxis.automatic || bottomAxis.automaticMinimum ? lowX : bottomAxis.minimum;
    // Bars grow from zero, so zero has to be in range: points from 40 to 90 start the axis at 0.
    if (categories)
        minimum = std::min(minimum, 0.0);
    // A fixed minimum of zero or more overrides that again. With 30 the axis starts at 30, and
    // BarRect starts the bars there too.
    if (!bottomAxis.automatic && !bottomAxis.automaticMinimum && bottomAxis.minimum >= 0)
        minimum = bottomAxis.minimum;
    if (layout.logarithmic) {
        double lowest = 0;
        for (const auto& series : m_series)
            for (const auto& point : series->points)
                if (point.x > 0 && (lowest == 0 || point.x < lowest))
                    lowest = point.x;
        // The axis starts at the whole decade at or below the smallest positive value, so 35 gives
        // 10; without a positive value it starts at 1. The minimum found above is replaced, since
        // zero has no logarithm.
        minimum = lowest > 0 ? std::pow(10.0, std::floor(std::log10(lowest))) : 1;
        // At least one full decade is shown.
        maximum = std::max(maximum, minimum * 10);
    }
    // Equal or reversed limits would leave no range to divide by.
    if (maximum <= minimum)
        maximum = minimum + 1;
    if (maximum <= 0)
        maximum = 1;

    // The category axis (bars and arrows) or the value axis of lines.
    if (categories) {
        // Half a unit on either side leaves room for the outermost bars: categories 1 to 10 give
        // 0.5 to 10.5.
        layout.top = any ? highY + 0.5 : 0;
        layout.bottom = any ? lowY - 0.5 : -1;
    } else {
        layout.top = highY > 0 ? highY : 1;
        layout.bottom = std::min(0.0, lowY);
        // The top is rounded up to a whole step. For 0 to 87 an eighth is 10.875, the step becomes
        // 20 and the top 100.
        const double step = niceStep((layout.top - layout.bottom) / 8);
        layout.top = std::ceil(layout.top / step) * step;
    }

    QRect inner = bounds.adjusted(marginLeft, marginTop, -marginRight, -marginBottom);
    if (!title.isEmpty())
        inner.setTop(inner.top() + line + 4);
    if (legendVisible && !m_series.empty())
        inner.setRight(inner.right() - (metrics.horizontalAdvance("Individual") + 40));
    int left = 4;
    if (!leftAxis.title.isEmpty())
        left += line + 4;
    if (categories)
        left += labelWidth + 6;
    else
        left += metrics.horizontalAdvance(axisText(layout.top)) + 8;
    int bottom = line + kTickLength + 2;
    if (!bottomAxis.title.isEmpty())
        bottom += line + 2;
    // Room for the last label of the value axis and for the marks beyond the longest bar.
    const int right = metrics.horizontalAdvance(axisText(maximum)) / 2 + 4;
    // The half line at the top leaves room for the upper half of a label centred on the plot's top
    // edge.
    layout.plot = QRect(QPoint(inner.left() + left, inner.top() + line / 2),
                        QPoint(inner.right() - right, inner.bottom() - bottom));

    // The increment: the one asked for, widened while its labels would overlap.
    const double range = layout.logarithmic ? 0 : maximum - minimum;
    // A logarithmic axis has a range of 0 here, which skips the widening below; its ticks go by
    // decades instead.
    double increment = bottomAxis.desiredIncrement > 0 ? bottomAxis.desiredIncrement : niceStep(range / 10);
    const int labelRoom = metrics.horizontalAdvance(axisText(maximum)) + 8;
    // Range divided by increment is the number of labels that need room. A range of 1000 by 100
    // with 50 pixels a label needs 500; on a plot 400 wide the increment becomes 200 and needs
    // 250. The factor 1.5 pushes niceStep on to the next step; without it the same increment would
    // come back and the loop would not end.
    while (range > 0 && layout.plot.width() > 0 && range / increment * labelRoom > layout.plot.width())
        increment = niceStep(increment * 1.5);
    // An automatic axis ends on the increment above the longest bar, leaving its mark room.
    if (bottomAxis.automatic && !layout.logarithmic && bottomAxis.desiredIncrement > 0)
        maximum = (categories ? std::floor(maximum / increment + 1e-9) + 1 : std::ceil(maximum / increment - 1e-9))
                  * increment;
    // With an increment of 20 asked for, a longest bar of 100 now ends the axis at 120, while a
    // line ends it at 100; 95 gives 100 for both. The fields have to be set before the loop below,
    // as MarksOverrun maps its pixels through them.
    layout.minimum = minimum;
    layout.maximum = maximum;
    layout.increment = increment;
    // And by further increments while a mark would run past the chart's right edge.
    if (categories && bottomAxis.automatic && !layout.logarithmic && bottomAxis.desiredIncrement > 0) {
        // Each increment shortens positive bars and so moves their marks to the left. The limit of
        // 50 ends the loop when a mark is too wide to fit at whatever scale.
        for (int step = 0; step < 50 && MarksOverrun(layout, inner.right()) > 0; ++step)
            layout.maximum += increment;
    }
    return layout;
}

// Returns by how many pixels the furthest mark passes the given right edge, or 0 when they fit.
int TChart::MarksOverrun(const Layout& layout, int right) const
{
    // Height in pixels of one category. Draw makes the same comparison with the text height to
    // decide whether marks appear, so the two have to stay alike.
    const double spacing = std::abs(layout.LeftPixel(0) - layout.LeftPixel(1));
    if (spacing < fontMetrics().height())
        return 0;  // no marks are drawn
    int overrun = 0;
    for (const auto& series : m_series) {
        if (!isCategorySeries(*series) || !series->marksVisible)
            continue;
        for (int i = 0; i < static_cast<int>(series->points.size()); ++i) {
            // With a bar ending at 300, an arrow length of 10 and a text 40 wide, the mark ends at
            // 356. The 6 is the padding that Draw adds to the mark.
            const int end = BarRect(layout, *series, series->points[static_cast<size_t>(i)]).right() +
                            series->markArrowLength + fontMetrics().horizontalAdvance(series->MarkText(i)) + 6;
            overrun = std::max(overrun, end - right);
        }
    }
    return overrun;
}

int TChart::WidestCategoryLabel() const
{
    // Measured once per set of points: repainting a scrolled part must not measure them all.
    size_t points = 0;
    for (const auto& series : m_series)
        points += series->points.size();
    // The width is reused while the number of points and the font are unchanged. Adding a series
    // or removing them all resets it, which covers a new set of points with the same count.
    if (m_labelWidth >= 0 && m_labelWidthPoints == points && m_labelWidthFont == font())
        return m_labelWidth;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (const auto& series : m_series) {
        if (isCategorySeries(*series))
            for (const auto& point : series->points)
                widest = std::max(widest, metrics.horizontalAdvance(point.label));
    }
    m_labelWidth = widest;
    m_labelWidthPoints = points;
    m_labelWidthFont = font();
    return widest;
}

// A plot 250 high over 10 units gives 25 pixels a unit and bars of 17. The minimum of one pixel
// keeps the bars of a very long chart visible.
int TChart::BarThickness(const Layout& layout) const
{
    const double span = layout.top - layout.bottom;
    const double perUnit = span > 0 ? layout.plot.height() / span : layout.plot.height();
    return std::max(1, static_cast<int>(perUnit * kBarFraction));
}

// Gives the rectangle that drawing, hit testing and mark measuring share, so a change here moves
// them together. Arrows have their own fixed thickness, at least 3 pixels, whatever the spacing of
// the categories.
QRect TChart::BarRect(const Layout& layout, const TChartSeries& series, const TChartSeries::Point& point) const
{
    const int thickness = series.kind == TChartSeries::Kind::Arrow ? std::max(series.arrowWidth, 3)
                                                                   : BarThickness(layout);
    const int centre = layout.LeftPixel(point.y);
    // A bar starts at zero, or at the axis minimum when that is higher.
    const double start = series.kind == TChartSeries::Kind::Arrow ? point.x0 : std::max(layout.minimum, 0.0);
    int x0 = layout.BottomPixel(start), x1 = layout.BottomPixel(point.x);
    // A negative bar ends left of its start; swapping keeps the width from turning negative.
    if (x1 < x0)
        std::swap(x0, x1);
    // At least one pixel wide, so that a value of zero still shows and can be clicked.
    return QRect(x0, centre - thickness / 2, std::max(1, x1 - x0), thickness);
}

// The layout is computed from the full bounds, while exposed merely limits what is painted. Strips
// painted one after another while scrolling therefore fit together.
void TChart::Draw(QPainter& painter, const QRect& bounds, const QRect& exposed) const
{
    painter.save();
    painter.setClipRect(exposed.intersected(bounds));
    painter.setFont(font());
    painter.fillRect(exposed.intersected(bounds), Qt::white);
    const Layout layout = ComputeLayout(bounds);
    const QRect& plot = layout.plot;
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();

    // The bold font is set for the title alone; the metrics used further down belong to the normal
    // font.
    if (!title.isEmpty() && exposed.top() <= bounds.top() + marginTop + line + 2) {
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(QRect(bounds.left(), bounds.top() + marginTop, bounds.width(), line + 2), Qt::AlignCenter,
                         title);
        painter.setFont(font());
    }

    // Grid lines and labels of the value axis.
    painter.setPen(QColor(192, 192, 192));
    std::vector<std::pair<double, QString>> ticks;
    bool lines = false;
    for (const auto& series : m_series)
        lines |= !isCategorySeries(*series);
    // One line series is enough to put the ticks at the points themselves, with their own labels
    // where they have them, instead of at regular increments.
    if (lines) {
        for (const auto& series : m_series)
            for (const auto& point : series->points)
                if (!layout.logarithmic || point.x > 0)
                    ticks.emplace_back(point.x, point.label.isEmpty() ? axisText(point.x) : point.label);
    } else if (layout.logarithmic) {
        // One tick per decade: 1 to 1000 gives 1, 10, 100 and 1000. The small surplus keeps
        // rounding from losing the last one.
        for (double v = layout.minimum; v <= layout.maximum * 1.0001; v *= 10)
            ticks.emplace_back(v, axisText(v));
    } else {
        // The first multiple of the increment inside the axis: a minimum of 30 with an increment
        // of 20 starts at 40. The tiny subtraction keeps a minimum that already is a multiple from
        // being rounded up to the next.
        const double first = std::ceil(layout.minimum / layout.increment - 1e-9) * layout.increment;
        for (double v = first; v <= layout.maximum + layout.increment * 1e-6; v += layout.increment)
            ticks.emplace_back(v, axisText(v));
    }
    const int labelTop = plot.bottom() + kTickLength + 2;
    // A tall chart scrolled away from its axis repaints only the grid lines.
    const bool axisExposed = exposed.bottom() >= plot.bottom();
    for (const auto& [value, text] : ticks) {
        const int x = layout.BottomPixel(value);
        painter.setPen(QColor(208, 208, 208));
        // The line is cut to the exposed strip, so a very tall chart does not draw its full height
        // for each repaint.
        painter.drawLine(x, std::max(plot.top(), exposed.top()), x, std::min(plot.bottom(), exposed.bottom()));
        if (!axisExposed)
            continue;
        painter.setPen(Qt::black);
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + kTickLength);
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QRect(x - width / 2 - 1, labelTop, width + 2, line), Qt::AlignCenter, text);
    }
    if (!bottomAxis.title.isEmpty())
        painter.drawText(QRect(plot.left(), labelTop + line + 1, plot.width(), line + 2), Qt::AlignCenter,
                         bottomAxis.title);
    if (!leftAxis.title.isEmpty()) {
        painter.save();
        painter.translate(bounds.left() + marginLeft + line / 2 + 2, plot.center().y());
        // Turned like this the text reads upwards around the translated origin, so the rectangle
        // below takes the plot's height as its width.
        painter.rotate(-90);
        painter.drawText(QRect(-plot.height() / 2, -line / 2, plot.height(), line + 2), Qt::AlignCenter,
                         leftAxis.title);
        painter.restore();
    }
    if (lines) {
        const double step = niceStep((layout.top - layout.bottom) / 8);
        for (double v = layout.bottom; v <= layout.top + step * 1e-6; v += step) {
            const int y = layout.LeftPixel(v);
            painter.setPen(QColor(208, 208, 208));
            painter.drawLine(plot.left(), y, plot.right(), y);
            painter.setPen(Qt::black);
            const QString text = axisText(v);
            painter.drawText(QRect(bounds.left(), y - line / 2, plot.left() - bounds.left() - 4, line),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

    // Bars and arrows with their category labels and marks; lines over them.
    for (const auto& series : m_series) {
        const auto count = static_cast<int>(series->points.size());
        if (series->kind == TChartSeries::Kind::Line) {
            QPolygon polyline;
            for (const auto& point : series->points) {
                // Such a point has no place on a logarithmic axis; the line joins its neighbours
                // directly.
                if (layout.logarithmic && point.x <= 0)
                    continue;
                polyline << QPoint(layout.BottomPixel(point.x), layout.LeftPixel(point.y));
            }
            painter.setPen(QPen(series->colour, 2));
            painter.drawPolyline(polyline);
            painter.setBrush(series->colour);
            for (const QPoint& at : polyline)
                painter.drawEllipse(at, 3, 3);
            painter.setBrush(Qt::NoBrush);
            continue;
        }
        // Bars closer than a line of text: every labelStep-th label, no marks, no outlines.
        const double spacing = std::abs(layout.LeftPixel(0) - layout.LeftPixel(1));
        // With text 15 high and bars 4 pixels apart, each fourth label is drawn. The lower bound
        // of 0.01 prevents a division by zero when bars fall on the same pixel.
        const int labelStep = spacing >= line ? 1 : static_cast<int>(std::ceil(line / std::max(spacing, 0.01)));
        const bool roomy = spacing >= line;
        for (int i = 0; i < count; ++i) {
            const TChartSeries::Point& point = series->points[static_cast<size_t>(i)];
            if (layout.logarithmic && point.x <= 0)
                continue;
            const QRect bar = BarRect(layout, *series, point);
            const int centre = layout.LeftPixel(point.y);
            // Bars more than a text line outside the exposed strip are skipped before their texts
            // are made and measured. The margin of a line keeps labels and marks that reach into
            // the strip.
            if (centre + line < exposed.top() || centre - line > exposed.bottom())
                continue;
            if (!point.label.isEmpty() && series->kind == TChartSeries::Kind::HorizontalBar && i % labelStep == 0) {
                painter.setPen(Qt::black);
                painter.drawText(QRect(bounds.left(), centre - line / 2, plot.left() - bounds.left() - 6, line),
                                 Qt::AlignRight | Qt::AlignVCenter, point.label);
            }
            if (series->kind == TChartSeries::Kind::Arrow) {
                painter.setPen(QPen(point.colour, 2));
                const int headLength = std::max(series->arrowHeight, 2);
                // The shaft stops at the base of the head, so its thick pen does not show beside
                // the tip.
                painter.drawLine(bar.left(), centre, bar.right() - headLength, centre);
                painter.setBrush(point.colour);
                painter.setPen(Qt::black);
                painter.drawPolygon(QPolygon({QPoint(bar.right(), centre),
                                              QPoint(bar.right() - headLength, centre - bar.height() / 2),
                                              QPoint(bar.right() - headLength, centre + bar.height() / 2)}));
            } else if (roomy) {
                painter.setPen(Qt::black);
                painter.setBrush(point.colour);
                // An outline one pixel wide makes drawRect cover a pixel more each way, hence the
                // smaller rectangle.
                painter.drawRect(bar.adjusted(0, 0, -1, -1));
            } else {
                painter.fillRect(bar, point.colour);
            }
            painter.setBrush(Qt::NoBrush);
            if (!series->marksVisible || !roomy)
                continue;
            const QString text = series->MarkText(i);
            if (text.isEmpty())
                continue;
            const int width = metrics.horizontalAdvance(text) + 6;
            // Offset and width match the sum in MarksOverrun, which reserved this room; change
            // both together.
            const QRect mark(bar.right() + series->markArrowLength, centre - line / 2 - 1, width, line + 2);
            if (!series->marksTransparent)
                painter.fillRect(mark, kMarkBackground);
            if (series->marksFramed) {
                painter.setPen(Qt::black);
                painter.drawRect(mark.adjusted(0, 0, -1, -1));
            }
            painter.setPen(Qt::black);
            painter.drawText(mark, Qt::AlignCenter, text);
        }
    }

    // The axis lines.
    painter.setPen(Qt::black);
    // Drawn after the bars, so that the bars do not cover the axes.
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.topLeft(), plot.bottomLeft());

    if (legendVisible && !m_series.empty()) {
        int y = plot.top();
        const int x = plot.right() + 16;
        for (const auto& series : m_series) {
            painter.fillRect(QRect(x, y + 2, 12, line - 4), series->colour);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(x + 16, y + metrics.ascent()), series->title);
            y += line + 2;
        }
    }
    painter.restore();
}

// The image has the widget's current size, so it gets the same layout as the chart on screen.
QImage TChart::ToImage() const
{
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    Draw(painter, image.rect());
    return image;
}

// Searches the series from last to first, because later ones are painted on top. On a miss the
// output arguments keep their values.
bool TChart::HitTest(const QPoint& position, int& series, int& point) const
{
    const Layout layout = ComputeLayout(rect());
    for (int s = static_cast<int>(m_series.size()) - 1; s >= 0; --s) {
        const TChartSeries& candidate = *m_series[static_cast<size_t>(s)];
        for (int i = 0; i < static_cast<int>(candidate.points.size()); ++i) {
            const TChartSeries::Point& at = candidate.points[static_cast<size_t>(i)];
            // A line's point is hit within 6 pixels, counted across plus down: 3 and 3 hit, 4 and
            // 3 miss.
            const bool hit = candidate.kind == TChartSeries::Kind::Line
                                 ? (QPoint(layout.BottomPixel(at.x), layout.LeftPixel(at.y)) - position)
                                           .manhattanLength() <= 6
                                 : BarRect(layout, candidate, at).contains(position);
            if (hit) {
                series = s;
                point = i;
                return true;
            }
        }
    }
    return false;
}

void TChart::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    Draw(painter, rect(), event->rect());
}

void TChart::mousePressEvent(QMouseEvent* event)
{
    int series = 0, point = 0;
    // The hit test comes last in the condition, so no layout is computed without a handler.
    if (event->button() == Qt::LeftButton && onClickSeries && HitTest(event->position().toPoint(), series, point))
        onClickSeries(series, point, false);
    QWidget::mousePressEvent(event);
}

// Qt delivers the press before the double click, so the handler first gets false and then true for
// the same point. The base class is not called, because its version passes the event to
// mousePressEvent, which would report one more single click.
void TChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    int series = 0, point = 0;
    if (event->button() == Qt::LeftButton && onClickSeries && HitTest(event->position().toPoint(), series, point))
        onClickSeries(series, point, true);
}

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    if (onMouseMove)
        onMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}
