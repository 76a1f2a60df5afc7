/*
 * Draws a set of store signals as min/max curves per pixel column, and turns mouse and key input
 * into signals for its owner. The setters store state and schedule a repaint; paintChart then
 * works in a fixed order: decimate fills the spans, scaleFromSpans derives the vertical range from
 * them, and the grid, curves and cursors are drawn with that range. The input handlers never move
 * the window or the scale themselves: they emit requests, and the owner answers through setWindow,
 * setFixedScale or setMarks. Mouse positions are converted back with the window as set and the
 * range of the last drawing.
 */
#include "trend/strip_chart.h"

#include "engine/number_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zelk {
namespace {

constexpr int TopMargin = 18;     // the plot's title
constexpr int RightMargin = 8;
constexpr int LabelGap = 6;       // between a tick label and the plot
constexpr int MinTickSpacingX = 90;
constexpr int MinTickSpacingY = 28;

const QColor Background(255, 255, 255);
const QColor GridColour(226, 226, 226);
const QColor FrameColour(150, 150, 150);
const QColor TextColour(40, 40, 40);
const QColor CursorColour(60, 60, 60);
const QColor MarkColour(200, 40, 120); // the measuring cursors A and B

// 1, 2 or 5 times a power of ten, so ticks fall on numbers people read.
double niceStep(double span, int maxTicks)
{
    // Written as a negation so that NaN is caught too. Returning 1 keeps the step positive, which
    // the tick loops need to come to an end.
    if (!(span > 0) || maxTicks < 1)
        return 1;
    // The step is rounded up from the raw one, so ticks are never closer than asked. A span of 10
    // with 6 ticks gives raw 1.67, magnitude 1, step 2; a span of 0.7 with 2 ticks gives raw 0.35,
    // magnitude 0.1, step 0.5.
    const double raw = span / maxTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    return (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
}

} // namespace

QString tickText(double value)
{
    // A tick counted up from below lands on minus zero; it reads 0.
    return floatToText(value == 0 ? 0.0f : static_cast<float>(value));
}

QColor trendColour(int signal)
{
    static const QColor colours[MaxTrendSignals] = {
        {31, 119, 180}, {214, 39, 40},  {44, 160, 44},  {148, 103, 189}, {255, 127, 14}, {23, 190, 207},
        {140, 86, 75},  {227, 119, 194}, {127, 127, 127}, {188, 189, 34}, {0, 0, 128},    {128, 0, 0},
        {0, 100, 0},    {255, 0, 255},  {0, 128, 128},  {184, 134, 11},
    };
    // The second modulo brings negative numbers into range, as % keeps the sign in C++: with 16
    // colours, -1 becomes 15, and 16 wraps to 0.
    return colours[((signal % MaxTrendSignals) + MaxTrendSignals) % MaxTrendSignals];
}

// Keeps a reference to the store, which must therefore outlive the chart. The shown flags are
// sized for every possible store signal at once, so they need no resizing when the signal list
// changes.
StripChart::StripChart(const TrendStore& store, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_title(title)
    , m_shown(MaxTrendSignals, true)
{
    // Without tracking, Qt sends move events only while a button is held, and the cursor readout
    // would not follow a hovering mouse.
    setMouseTracking(true);
    // Qt then skips erasing the background before a paint. This relies on paintChart covering the
    // whole widget with its canvas.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus); // +/- and the arrows zoom and pan it
    setAccessibleName(title);
}

void StripChart::setSignals(std::vector<int> signals)
{
    m_signals = std::move(signals);
    // A new list also brings back every hidden signal, so an owner with switches of its own has to
    // set them again afterwards.
    std::fill(m_shown.begin(), m_shown.end(), true);
    update();
}

void StripChart::setSignalShown(int signal, bool shown)
{
    // The index is the store's signal number, not the position in m_signals.
    if (signal < 0 || signal >= MaxTrendSignals)
        return;
    m_shown[static_cast<std::size_t>(signal)] = shown;
    update();
}

bool StripChart::isSignalShown(int signal) const
{
    return signal >= 0 && signal < MaxTrendSignals && m_shown[static_cast<std::size_t>(signal)];
}

void StripChart::setWindow(double fromMs, double toMs)
{
    m_from = fromMs;
    // An empty or reversed window becomes 1 ms long (5000 to 5000 gives 5000 to 5001), because the
    // conversions between time and pixels divide by the span.
    m_to = toMs > fromMs ? toMs : fromMs + 1.0;
    update();
}

void StripChart::setAutoScale()
{
    // The range itself stays as it was until the next drawing measures the spans; rangeLow,
    // rangeHigh and valueAtY answer with the old one until then.
    m_auto = true;
    update();
}

void StripChart::setFixedScale(float low, float high)
{
    m_auto = false;
    // The current range is set along with the fixed one, so rangeLow and valueAtY are right before
    // the repaint. Drawing divides by high - low, hence the caller's duty to keep low below high.
    m_fixedLow = m_low = low;
    m_fixedHigh = m_high = high;
    update();
}

void StripChart::setCursorTime(std::optional<double> timeMs)
{
    m_cursor = timeMs;
    update();
}

void StripChart::setMarks(std::optional<double> a, std::optional<double> b)
{
    m_marks[0] = a;
    m_marks[1] = b;
    update();
}

void StripChart::setTimeLabels(bool shown)
{
    m_timeLabels = shown;
    update();
}

QRect StripChart::plotRect(const QRect& area) const
{
    const QFontMetrics metrics = fontMetrics();
    // The margin comes from a wide sample label, not from the labels in use. It stays put when the
    // scale changes, and stacked plots with the same font and width line up on one time axis.
    const int left = metrics.horizontalAdvance(QStringLiteral("-8.888e-08")) + LabelGap;
    const int bottom = m_timeLabels ? metrics.height() + LabelGap : 4;
    return area.adjusted(left, TopMargin, -RightMargin, -bottom);
}

std::optional<double> StripChart::timeAtX(int x) const
{
    const QRect plot = plotRect(rect());
    if (plot.width() < 1 || x < plot.left() || x > plot.right())
        return std::nullopt;
    // The half pixel gives the time at the middle of the column. With 500 columns over 0 to 10000
    // ms, the leftmost reads 10 ms and the rightmost 9990 ms.
    return m_from + (m_to - m_from) * (x - plot.left() + 0.5) / plot.width();
}

double StripChart::valueAtY(int y) const
{
    const QRect plot = plotRect(rect());
    if (plot.height() < 1)
        return (double(m_low) + m_high) / 2;
    // The inverse of yOf, without its clamp: with a range of 0 to 10 over 200 pixels, 50 pixels
    // below the top reads 7.5.
    return double(m_high) - (y - plot.top()) * (double(m_high) - double(m_low)) / plot.height();
}

void StripChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintChart(painter, rect());
}

void StripChart::mousePressEvent(QMouseEvent* event)
{
    // A press outside the plot leaves m_pressedAt empty, so neither a drag nor a mark can start
    // from the margins.
    if (event->button() == Qt::LeftButton && plotRect(rect()).contains(event->position().toPoint())) {
        m_pressedAt = event->position().toPoint();
        m_draggedX = m_pressedAt->x();
        m_dragged = false;
        setFocus(Qt::MouseFocusReason);
    }
    QWidget::mousePressEvent(event);
}

void StripChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressedAt) {
        // The mark goes where the button went down, so a tremble within the drag threshold does
        // not shift it.
        if (!m_dragged)
            if (const auto time = timeAtX(m_pressedAt->x()))
                Q_EMIT markRequested(*time, event->modifiers().testFlag(Qt::ShiftModifier));
        m_pressedAt.reset();
    }
    QWidget::mouseReleaseEvent(event);
}

void StripChart::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch of a common wheel. The division drops the remainder, so an
    // event of less than a notch gives 0 and is left to the parent widget.
    const int steps = event->angleDelta().y() / 120;
    const QPoint at = event->position().toPoint();
    if (steps == 0 || !plotRect(rect()).contains(at)) {
        event->ignore();
        return;
    }
    // Powers make the notches cancel out: two away give 0.64, one back gives 1.25, the inverse of
    // 0.8.
    const double factor = std::pow(0.8, steps); // a notch away zooms in by a fifth
    if (event->modifiers().testFlag(Qt::ControlModifier))
        Q_EMIT valueZoomRequested(valueAtY(at.y()), factor);
    else if (const auto time = timeAtX(at.x()))
        Q_EMIT zoomRequested(*time, factor);
    event->accept();
}

void StripChart::keyPressEvent(QKeyEvent* event)
{
    const double middle = (m_from + m_to) / 2;
    const double span = m_to - m_from;
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift and the equals key, so the bare key zooms in too.
    case Qt::Key_Equal: Q_EMIT zoomRequested(middle, 0.5); break;
    case Qt::Key_Minus: Q_EMIT zoomRequested(middle, 2.0); break;
    case Qt::Key_Left: Q_EMIT panRequested(-span / 10); break;
    case Qt::Key_Right: Q_EMIT panRequested(span / 10); break;
    case Qt::Key_Up: Q_EMIT valueZoomRequested((double(m_low) + m_high) / 2, 0.5); break;
    case Qt::Key_Down: Q_EMIT valueZoomRequested((double(m_low) + m_high) / 2, 2.0); break;
    // Returns before accept(), so keys not used here can still reach the parent window.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void StripChart::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedAt && event->buttons().testFlag(Qt::LeftButton)) {
        const int x = event->position().toPoint().x();
        const QRect plot = plotRect(rect());
        // Up to 3 pixels sideways still count as a click. Once passed, m_dragged stays set until
        // the next press, even if the mouse comes back.
        if (std::abs(x - m_pressedAt->x()) > 3)
            m_dragged = true;
        if (m_dragged && plot.width() > 0 && x != m_draggedX) {
            // Dragged right, the curves follow the mouse: earlier times come in.
            Q_EMIT panRequested(-(x - m_draggedX) * (m_to - m_from) / plot.width());
            m_draggedX = x;
        }
    }
    // Read after the pan request, so that the time fits the new window if the receiver has already
    // set it.
    const std::optional<double> time = timeAtX(event->position().toPoint().x());
    // timeAtX checks x alone; contains() also rules out the title and the label strip.
    if (time && plotRect(rect()).contains(event->position().toPoint()))
        Q_EMIT cursorMoved(*time);
    else
        Q_EMIT cursorLeft();
}

void StripChart::leaveEvent(QEvent*) { Q_EMIT cursorLeft(); }

// Fills m_drawn and m_spans, where row k of the spans belongs to m_drawn[k]. drawCurves relies on
// both and on the same tier, so it has to follow in the same drawing with the same rectangle.
void StripChart::decimate(const QRect& plot)
{
    m_drawn.clear();
    for (int signal : m_signals)
        if (signal < m_store.signalCount() && isSignalShown(signal))
            m_drawn.push_back(signal);
    const int columns = std::max(1, plot.width());
    const TrendRing& tier = m_store.tierFrom(m_from);
    m_decimation.setWindow(tier, m_from, m_to, columns);
    m_spans.resize(m_drawn.size() * static_cast<std::size_t>(columns));
    m_decimation.spans(tier, m_drawn, m_spans.data());
}

void StripChart::scaleFromSpans()
{
    if (!m_auto) {
        m_low = m_fixedLow;
        m_high = m_fixedHigh;
        return;
    }
    float low = std::numeric_limits<float>::max();
    float high = -std::numeric_limits<float>::max();
    // Measures what is in view and drawn, so hiding a signal or moving the window can change the
    // automatic scale.
    for (const ColumnSpan& span : m_spans)
        if (span.any) {
            low = std::min(low, span.low);
            high = std::max(high, span.high);
        }
    // Still crossed over means that no column held a value; -1 to 1 gives the empty plot a usable
    // scale.
    if (low > high) {
        m_low = -1;
        m_high = 1;
        return;
    }
    const float spread = high - low;
    // A flat trace has no spread to take 5 % of, and a range without height would divide by zero
    // later. A constant 50 gets a margin of 5 and shows 45 to 55; a constant 0 shows -1 to 1.
    const float margin = spread > 0 ? spread * 0.05f : std::max(1.0f, std::abs(low) * 0.1f);
    m_low = low - margin;
    m_high = high + margin;
}

double StripChart::yOf(float value, const QRect& plot) const
{
    const double y = plot.top() + (double(m_high) - value) / (double(m_high) - double(m_low)) * plot.height();
    // Far outside a fixed scale: kept near the plot so the painter's
    // integer geometry never overflows; the clip hides it.
    return std::clamp(y, double(plot.top() - plot.height()), double(plot.bottom() + plot.height()));
}

void StripChart::drawGrid(QPainter& painter, const QRect& area, const QRect& plot) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(TextColour);
    painter.drawText(QRect(plot.left(), area.top(), plot.width(), TopMargin), Qt::AlignLeft | Qt::AlignVCenter, m_title);

    // Values.
    const double valueStep = niceStep(double(m_high) - m_low, std::max(1, plot.height() / MinTickSpacingY));
    // k counts whole steps and each value is multiplied out, so rounding errors do not add up
    // along the axis. From -0.3 with step 0.5 the first k is ceil(-0.6), a minus zero, which
    // tickText writes as 0.
    for (double k = std::ceil(m_low / valueStep); k * valueStep <= m_high; k += 1) {
        const double value = k * valueStep;
        const int y = qRound(yOf(static_cast<float>(value), plot));
        painter.setPen(GridColour);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(TextColour);
        painter.drawText(QRect(area.left(), y - metrics.height() / 2, plot.left() - area.left() - LabelGap, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, tickText(value));
    }

    // Time, in seconds of run time.
    const double spanS = (m_to - m_from) / 1000.0;
    const double timeStep = niceStep(spanS, std::max(1, plot.width() / MinTickSpacingX));
    // Steps are chosen in seconds while the window is in milliseconds. For 3200 to 13200 ms on 500
    // pixels the step is 2 s, the first tick is 4 s, and it lies 40 pixels from the left edge.
    for (double k = std::ceil(m_from / 1000.0 / timeStep); k * timeStep <= m_to / 1000.0; k += 1) {
        const double seconds = k * timeStep;
        const int x = plot.left() + qRound((seconds * 1000.0 - m_from) / (m_to - m_from) * plot.width());
        painter.setPen(GridColour);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        if (m_timeLabels) {
            painter.setPen(TextColour);
            const QString text = tickText(seconds) + QStringLiteral(" s");
            const int width = metrics.horizontalAdvance(text);
            // Keeps the labels of ticks near either end inside the area instead of cut off.
            const int left = std::clamp(x - width / 2, area.left(), area.right() - width);
            painter.drawText(QRect(left, plot.bottom() + LabelGap / 2, width, metrics.height()), Qt::AlignCenter, text);
        }
    }
}

void StripChart::drawCurves(const QRect& device)
{
    // `device` is the plot in the canvas's own pixels, one column each.
    const int columns = m_decimation.columns();
    const TrendRing& tier = m_store.tierFrom(m_from);
    const double msPerPixel = (m_to - m_from) / columns;
    const double scale = device.height() / (double(m_high) - double(m_low));
    // Half away from zero, as lround, without its call: the values are
    // clamped to a few plot sizes.
    auto nearest = [](double v) { return v >= 0 ? int(v + 0.5) : -int(0.5 - v); };
    auto yOfValue = [&](float value) {
        const double y = device.top() + (double(m_high) - value) * scale;
        // Values off the scale land one row outside the plot, which later clipping removes. In a
        // plot of rows 20 to 219, a column wholly above the scale gets row 19 for both ends and is
        // clipped to 20..19, an empty run.
        return nearest(std::clamp(y, double(device.top() - 1), double(device.bottom() + 1)));
    };
    auto xOfTime = [&](std::int32_t timeMs) {
        const double x = device.left() + (timeMs - m_from) / msPerPixel;
        return nearest(std::clamp(x, double(device.left() - device.width()), double(device.right() + device.width())));
    };
    const int top = device.top();
    const int bottom = device.bottom();
    const std::size_t width = static_cast<std::size_t>(columns);

    // Dense data: one vertical run of pixels a column, from where the line
    // left the column before to everything this one holds; sparse data:
    // straight lines between the points, in the same pixels.
    m_runs.resize(m_drawn.size() * width);
    m_jumpEnds.resize(m_drawn.size());
    m_jumps.resize(0);
    for (std::size_t k = 0; k < m_drawn.size(); ++k) {
        const int signal = m_drawn[k];
        const ColumnSpan* spans = m_spans.data() + k * width;
        Run* runs = m_runs.data() + k * width;
        // The smallest int stands for "no point yet"; no line may start from it.
        int lastX = std::numeric_limits<int>::min();
        int lastY = 0;
        // The last row before the window lets the curve enter from the left edge instead of
        // starting at its first row in view.
        if (const int before = m_decimation.before(); before >= 0 && std::isfinite(tier.highAt(signal, before))) {
            lastX = xOfTime(tier.timeAt(before));
            lastY = yOfValue(tier.highAt(signal, before));
        }
        for (int c = 0; c < columns; ++c) {
            const ColumnSpan& span = spans[c];
            runs[c] = Run{1, 0};
            // lastX stays at the last column with data, so the next one that has any is joined to
            // it by a line across the gap.
            if (!span.any)
                continue;
            const int x = device.left() + c;
            int runTop = yOfValue(span.high);
            int runBottom = yOfValue(span.low);
            if (lastX == x - 1) {
                // Stretches the run to the row where the neighbour left off, so steep curves have
                // no holes: left at row 100, with values on rows 110 to 120 here, it covers 100 to
                // 120.
                runTop = std::min(runTop, lastY);
                runBottom = std::max(runBottom, lastY);
            } else if (lastX != std::numeric_limits<int>::min()) {
                m_jumps.append(QLine(lastX, lastY, x, yOfValue(span.first)));
            }
            runs[c] = Run{std::max(runTop, top), std::min(runBottom, bottom)};
            lastX = x;
            lastY = yOfValue(span.last);
        }
        // Leads the curve out to the right edge. With no row inside the window at all, this still
        // draws the line between the rows on either side of it.
        if (const int after = m_decimation.after(); after >= 0 && lastX != std::numeric_limits<int>::min()
            && std::isfinite(tier.lowAt(signal, after)))
            m_jumps.append(QLine(lastX, lastY, xOfTime(tier.timeAt(after)), yOfValue(tier.lowAt(signal, after))));
        m_jumpEnds[k] = m_jumps.size();
    }

    // The runs are written straight into the canvas, which is what makes a
    // redraw of 16 full signals fit a frame.
    const qsizetype stride = m_canvas.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb* const pixels = reinterpret_cast<QRgb*>(m_canvas.bits());
    // Does no clipping: x and the rows must already lie within the canvas. With from below to's
    // row reversed (from > to), as in an empty run, it writes nothing.
    auto paint = [&](int x, int from, int to, QRgb colour) {
        QRgb* pixel = pixels + qsizetype(from) * stride + x;
        for (int y = from; y <= to; ++y, pixel += stride)
            *pixel = colour;
    };
    // A line, written as the runs are: in each column it crosses, the rows
    // from where it enters to just before where it leaves, so it joins up
    // like a pen's and costs its columns. Clipped to the plot.
    auto drawLine = [&](const QLine& line, QRgb colour) {
        QPoint from = line.p1();
        QPoint to = line.p2();
        if (to.x() < from.x())
            std::swap(from, to);
        const int dx = to.x() - from.x();
        const int dy = to.y() - from.y();
        // Only the columns are cut here; the rows are still computed from the full line, so
        // clipping does not change its slope.
        const int first = std::max(from.x(), device.left());
        const int last = std::min(to.x(), device.right());
        for (int x = first; x <= last; ++x) {
            // Rows at this column and the next, to the nearest, as a pen's.
            auto rowAt = [&](int column) {
                if (dx == 0 || column >= to.x())
                    return to.y();
                // Integer rounding to the nearest, halves away from zero: for a line from (0,0) to
                // (4,2), column 1 gives (4 + 4) / 8 = row 1. The product is taken in 64 bits so
                // that long lines cannot overflow it.
                const long long scaled = 2LL * dy * (column - from.x());
                return from.y() + int((scaled + (scaled >= 0 ? dx : -dx)) / (2LL * dx));
            };
            int y0 = rowAt(x);
            int y1 = dx == 0 ? from.y() : (x == to.x() ? y0 : rowAt(x + 1));
            // Stops one row short of where the next column starts: from row 10 with the next at
            // 14, this column paints 10 to 13.
            if (y1 > y0 + 1)
                y1 -= 1;
            else if (y1 < y0 - 1)
                y1 += 1;
            else
                y1 = y0;
            const int upper = std::max(std::min(y0, y1), top);
            const int lower = std::min(std::max(y0, y1), bottom);
            if (upper <= lower)
                paint(x, upper, lower, colour);
        }
    };
    if (m_jumps.isEmpty()) {
        // Column by column, the later signals over the earlier: each run
        // only where no later one lies, so a pixel is written once however
        // many signals cross it, much as a fill writes it.
        QRgb colours[MaxTrendSignals];
        for (std::size_t k = 0; k < m_drawn.size(); ++k)
            colours[k] = trendColour(m_drawn[k]).rgb();
        // Each signal adds at most one range, so this size and that of colours hold as long as the
        // plot's list names no signal twice.
        Run rows[2][MaxTrendSignals + 1]; // the covered rows, apart and in order, and the next
        for (int c = 0; c < columns; ++c) {
            Run* covered = rows[0];
            Run* merged = rows[1];
            const int x = device.left() + c;
            int count = 0;
            // Runs from the last signal to the first: the topmost is painted whole, and earlier
            // ones fill what it leaves free.
            for (std::size_t k = m_drawn.size(); k-- > 0;) {
                const Run run = m_runs[k * width + static_cast<std::size_t>(c)];
                if (run.top > run.bottom)
                    continue;
                // y is the first row of the run not yet dealt with. A run of 10 to 30 over covered
                // rows 15 to 20 paints 10 to 14, then 21 to 30.
                int y = run.top;
                for (int i = 0; i < count && y <= run.bottom; ++i) {
                    if (covered[i].bottom < y)
                        continue;
                    if (covered[i].top > run.bottom)
                        break;
                    if (covered[i].top > y)
                        paint(x, y, covered[i].top - 1, colours[k]);
                    y = covered[i].bottom + 1;
                }
                if (y <= run.bottom)
                    paint(x, y, run.bottom, colours[k]);
                // The run joins the covered rows.
                int n = 0;
                int i = 0;
                // Ranges that merely touch are merged as well (5..9 and 10..12 become 5..12),
                // which keeps the list short and its ranges at least a row apart.
                while (i < count && covered[i].bottom < run.top - 1)
                    merged[n++] = covered[i++];
                Run joined = run;
                // Comparing with the run's own bottom is enough even when joined reaches further
                // down, because the covered ranges never touch each other.
                while (i < count && covered[i].top <= run.bottom + 1) {
                    joined.top = std::min(joined.top, covered[i].top);
                    joined.bottom = std::max(joined.bottom, covered[i].bottom);
                    ++i;
                }
                merged[n++] = joined;
                while (i < count)
                    merged[n++] = covered[i++];
                std::swap(covered, merged);
                count = n;
            }
        }
        return;
    }
    // With lines among them, signal by signal, so each one's lines lie
    // under the later signals as its runs do.
    qsizetype jumpsFrom = 0;
    for (std::size_t k = 0; k < m_drawn.size(); ++k) {
        const QRgb colour = trendColour(m_drawn[k]).rgb();
        const Run* runs = m_runs.data() + k * width;
        for (int c = 0; c < columns; ++c)
            paint(device.left() + c, runs[c].top, runs[c].bottom, colour);
        // m_jumps holds the lines of all signals one after another; those of signal k end at
        // m_jumpEnds[k], where the next signal's begin.
        for (qsizetype j = jumpsFrom; j < m_jumpEnds[k]; ++j)
            drawLine(m_jumps[j], colour);
        jumpsFrom = m_jumpEnds[k];
    }
}

void StripChart::drawCursor(QPainter& painter, const QRect& plot) const
{
    const auto line = [&](std::optional<double> time, const QColor& colour, Qt::PenStyle style, const QString& name) {
        if (!time || *time < m_from || *time > m_to)
            return;
        const double x = plot.left() + (*time - m_from) / (m_to - m_from) * plot.width();
        // A pen of width 0 is cosmetic in Qt: one device pixel wide at any pixel ratio.
        painter.setPen(QPen(colour, 0, style));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (!name.isEmpty())
            painter.drawText(QPointF(x + 3, plot.top() + painter.fontMetrics().ascent()), name);
    };
    line(m_cursor, CursorColour, Qt::DashLine, QString());
    line(m_marks[0], MarkColour, Qt::SolidLine, QStringLiteral("A"));
    line(m_marks[1], MarkColour, Qt::SolidLine, QStringLiteral("B"));
}

void StripChart::paintChart(QPainter& target, const QRect& area)
{
    // Drawn into a canvas of the target's own pixels, then copied over.
    const qreal ratio = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(qRound(area.width() * ratio), qRound(area.height() * ratio));
    if (m_canvas.size() != pixels)
        m_canvas = QImage(pixels, QImage::Format_RGB32);
    // Set on every drawing, as the ratio can change while the size in pixels stays the same, and
    // before the painter opens, so that it draws in logical coordinates.
    m_canvas.setDevicePixelRatio(ratio);
    const QRect local(QPoint(0, 0), area.size());
    const QRect plot = plotRect(local);
    QPainter painter(&m_canvas);
    painter.setFont(target.font());
    painter.fillRect(local, Background);
    if (plot.width() >= 2 && plot.height() >= 2) {
        // The plot in physical pixels, giving one column to each: at a ratio of 1.5, a plot 500
        // wide is decimated into 750 columns.
        const QRect device(qRound(plot.left() * ratio), qRound(plot.top() * ratio), qRound(plot.width() * ratio),
                           qRound(plot.height() * ratio));
        // The order matters: the scale needs the spans, the grid needs the scale, and the curves
        // need both and must cover the grid lines.
        decimate(device);
        scaleFromSpans();
        drawGrid(painter, local, plot);
        drawCurves(device); // straight into the canvas's pixels, clipped to the plot
        painter.setClipRect(plot);
        drawCursor(painter, plot);
        painter.setClipping(false);
        painter.setPen(FrameColour);
        painter.setBrush(Qt::NoBrush);
        // A rectangle outline drawn with a thin pen reaches one pixel past its width and height,
        // hence the -1.
        painter.drawRect(plot.adjusted(0, 0, -1, -1));
    }
    // The canvas is finished before it is copied, and no painter is left open on it when a later
    // drawing replaces it.
    painter.end();
    target.drawImage(area.topLeft(), m_canvas);
}

} // namespace zelk
