// One plot of the trend: a set of the store's signals against time, drawn
// with QPainter from min/max per pixel column. The window above it decides
// the time span, the vertical scale and where the cursor is, so the stacked
// plots share one time axis.
#pragma once

#include "trend/decimation.h"
#include "trend/trend_store.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

namespace zelk {

// The colour of the store's signal `signal`, one of 16 that tell apart.
QColor trendColour(int signal);

// The label of a tick at `value` on either axis ("0", never "-0").
QString tickText(double value);

class StripChart : public QWidget {
    Q_OBJECT
public:
    explicit StripChart(const TrendStore& store, const QString& title, QWidget* parent = nullptr);

    // The store's signals this plot draws (e.g. its inputs), all shown.
    void setSignals(std::vector<int> signals);
    const std::vector<int>& signalList() const { return m_signals; }
    void setSignalShown(int signal, bool shown);
    bool isSignalShown(int signal) const;

    void setWindow(double fromMs, double toMs);
    double fromMs() const { return m_from; }
    double toMs() const { return m_to; }

    void setAutoScale();
    void setFixedScale(float low, float high); // low < high
    bool isAutoScale() const { return m_auto; }
    // The vertical range of the last drawing (the automatic one, or the fixed).
    float rangeLow() const { return m_low; }
    float rangeHigh() const { return m_high; }

    void setCursorTime(std::optional<double> timeMs);
    // The two measuring cursors, A and B, drawn as lines of their own.
    void setMarks(std::optional<double> a, std::optional<double> b);
    void setTimeLabels(bool shown);

    // The whole drawing into `area`; paintEvent and the benchmark use it.
    void paintChart(QPainter& painter, const QRect& area);
    // Where the curves go within `area`.
    QRect plotRect(const QRect& area) const;
    // The time under x of the plot within rect(); nothing outside the plot.
    std::optional<double> timeAtX(int x) const;
    // The value at y of the plot within rect(), on the scale of the last drawing.
    double valueAtY(int y) const;

    QSize sizeHint() const override { return {600, 220}; }
    QSize minimumSizeHint() const override { return {240, 110}; }

Q_SIGNALS:
    void cursorMoved(double timeMs);
    void cursorLeft();
    // What the user asks of the time axis and of this plot's value axis:
    // the wheel zooms about the point under it (with Ctrl, the values), a
    // drag pans, +/- and the arrows do the same from the keyboard. A factor
    // below 1 zooms in.
    void zoomRequested(double anchorMs, double factor);
    void panRequested(double deltaMs);
    void valueZoomRequested(double anchor, double factor);
    // A click that was no drag: where cursor A (or, with Shift, B) goes.
    void markRequested(double timeMs, bool second);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void decimate(const QRect& plot);
    void scaleFromSpans();
    void drawGrid(QPainter& painter, const QRect& area, const QRect& plot) const;
    void drawCurves(const QRect& device);
    void drawCursor(QPainter& painter, const QRect& plot) const;
    double yOf(float value, const QRect& plot) const;

    const TrendStore& m_store;
    QString m_title;
    std::vector<int> m_signals;
    std::vector<bool> m_shown; // by store signal
    double m_from = 0;
    double m_to = 10000;
    bool m_auto = true;
    float m_low = -1;
    float m_high = 1;
    float m_fixedLow = -1;
    float m_fixedHigh = 1;
    std::optional<double> m_cursor;
    std::optional<double> m_marks[2];
    std::optional<QPoint> m_pressedAt; // a left press, until released
    int m_draggedX = 0;                // where the drag has panned to
    bool m_dragged = false;
    bool m_timeLabels = true;

    // Kept between drawings so a redraw allocates nothing once warm.
    Decimation m_decimation;
    std::vector<ColumnSpan> m_spans; // [shown signal][column]
    std::vector<int> m_drawn;        // the signals decimated this drawing
    QList<QLine> m_jumps;            // every drawn signal's, in their order
    struct Run {
        int top;
        int bottom; // below top: nothing in this column
    };
    std::vector<Run> m_runs;         // [drawn signal][column]
    std::vector<qsizetype> m_jumpEnds; // [drawn signal]: where its lines end in m_jumps
    QImage m_canvas;
};

} // namespace zelk
