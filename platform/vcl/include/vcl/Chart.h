#pragma once
// The chart component: horizontal bar, line and arrow series over a value axis at the bottom
// and a category axis on the left, with a text mark beside every bar or arrow. It paints itself
// into a widget (the exposed part only), into an image and into any painter (a report band).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The class library's colours are 0x00BBGGRR; 0x80000000 asks for the palette colour.
constexpr unsigned kAutomaticColour = 0x80000000u;
QColor ColourOf(unsigned bgr, int paletteIndex);

struct TChartAxis {
    bool automatic = true;
    bool automaticMaximum = true;
    bool automaticMinimum = true;
    double maximum = 0;
    double minimum = 0;
    double desiredIncrement = 0;
    bool logarithmic = false;
    QString title;
};

class TChartSeries {
public:
    enum class Kind { HorizontalBar, Line, Arrow };
    struct Point {
        double x;   // the value (bars: length; arrows: the end; lines: the position)
        double y;   // bars and arrows: the position; lines: the value
        double x0;  // arrows: where they start
        QString label;
        QColor colour;
    };

    explicit TChartSeries(Kind kind) : kind(kind) {}

    Kind kind;
    int tag = 0;
    QString title;
    QColor colour = QColor(255, 0, 0);
    std::vector<Point> points;
    // Marks: the value (or, with showLabels, the point's label), replaceable by the callback.
    bool marksVisible = true;
    bool marksTransparent = false;
    bool marksFramed = true;
    bool marksShowLabels = false;
    int markArrowLength = 8;
    int arrowWidth = 8;
    int arrowHeight = 5;
    std::function<void(const TChartSeries& series, int index, QString& text)> onMarkText;

    // The text a point's mark shows.
    QString MarkText(int index) const;
    // The value the mark stands for: a bar's or arrow's length, a line point's value.
    double MarkValue(int index) const;
};

class TChart : public QWidget {
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    TChartAxis bottomAxis;
    TChartAxis leftAxis;
    QString title;
    int marginLeft = 2, marginTop = 2, marginRight = 2, marginBottom = 2;
    bool legendVisible = false;

    TChartSeries& AddSeries(TChartSeries::Kind kind);
    void RemoveAllSeries();
    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    TChartSeries& Series(int index) { return *m_series[static_cast<size_t>(index)]; }
    const TChartSeries& Series(int index) const { return *m_series[static_cast<size_t>(index)]; }

    // The largest value along the bottom axis over all series; 0 without points.
    double LargestBottomValue() const;
    int TextWidth(const QString& text) const;
    int ClientHeight() const { return height(); }

    // Where the plot lies inside a chart of the given size, and where a value falls on it.
    struct Layout {
        QRect plot;
        double minimum = 0, maximum = 1, increment = 1;  // the bottom axis
        double top = 0, bottom = 1;                      // the left axis (value at the top and bottom edges)
        bool logarithmic = false;
        int BottomPixel(double value) const;
        int LeftPixel(double value) const;
    };
    Layout ComputeLayout(const QRect& bounds) const;

    // Paints the chart into the rectangle; only what meets `exposed` is drawn.
    void Draw(QPainter& painter, const QRect& bounds, const QRect& exposed) const;
    void Draw(QPainter& painter, const QRect& bounds) const { Draw(painter, bounds, bounds); }
    QImage ToImage() const;
    // The series and point at a position of the widget; false over anything else.
    bool HitTest(const QPoint& position, int& series, int& point) const;

    std::function<void(int series, int point, bool doubleClick)> onClickSeries;
    std::function<void(const QPoint& position)> onMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect BarRect(const Layout& layout, const TChartSeries& series, const TChartSeries::Point& point) const;
    // The band of a horizontal bar around its position, in pixels.
    int BarThickness(const Layout& layout) const;

    int WidestCategoryLabel() const;
    // How far the widest-reaching mark of the bars and arrows ends beyond `right`, in pixels.
    int MarksOverrun(const Layout& layout, int right) const;

    std::vector<std::unique_ptr<TChartSeries>> m_series;
    mutable int m_labelWidth = -1;
    mutable size_t m_labelWidthPoints = 0;
    mutable QFont m_labelWidthFont;
};
