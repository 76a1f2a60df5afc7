/*
 * A window with two charts, inputs above outputs, that plots rows appended to one shared store and
 * reads values off it. Rows enter through addRows, which stores them, rebuilds the legends when a
 * new trace brings other signal names, and calls refreshView to work out one time window for both
 * charts. Signals from either chart come back to shared handlers that change the cursor, the marks
 * or the view, then redraw through refreshView, updateReadout or showMarks. Signals are numbered
 * across the whole store, inputs first, and each Plot knows where its own numbers start. The image
 * and CSV exports take what the window shows at that moment.
 */
#include "trend/io_trend_form.h"

#include "ui/controls.h"
#include "ui/panel_dialog.h"
#include "ui/screen_fit.h"
#include "engine/number_text.h"
#include "trend/strip_chart.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zelk {
namespace {

const QString CoarseText = QStringLiteral("coarse: 4 points a second");

// What the mouse and the keys do over a plot, for its screen-reader
// description and the Live button's tooltip.
const QString PlotKeys = QStringLiteral(
    "In a plot: the wheel zooms the time axis about the mouse, a drag pans it;\n"
    "with the plot focused, + and - zoom it, Left and Right pan it.\n"
    "Ctrl+wheel zooms the plot's values about the mouse, Up and Down zoom them in and out.\n"
    "A click puts cursor A, Shift+click cursor B.");

// The colour depends on the store-wide signal number, so it stays the same whichever plot's legend
// the signal is listed in.
QIcon swatch(int signal)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(trendColour(signal));
    return QIcon(pixmap);
}

// A legend that scrolls up and down, never sideways: it is as wide as the
// legend in it, with room for the scroll bar, and follows the legend's size
// as its rows change.
class LegendScroll : public QScrollArea {
public:
    explicit LegendScroll(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The legend is stretched to the viewport. With the sideways bar switched off, anything
        // wider would be cut off, so minimumSizeHint has to ask for enough width.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // setWidget comes first because eventFilter compares the watched object with widget(). The
    // scroll area owns the legend from here on.
    void hold(QWidget* legend)
    {
        setWidget(legend);
        legend->installEventFilter(this);
    }
    QSize minimumSizeHint() const override
    {
        const QWidget* legend = widget();
        // A layout's own hint does not count a width set with setMinimumWidth, so the larger of
        // the two is taken: a hint of 150 against the 200 set in buildLegend gives 200. Without a
        // legend the width falls back to that of the bar and the frame.
        const int width = legend ? legend->minimumSizeHint().expandedTo(legend->minimumSize()).width() : 0;
        return {width + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                QScrollArea::minimumSizeHint().height()};
    }
    QSize sizeHint() const override
    {
        const QWidget* legend = widget();
        const QSize inner = legend ? legend->sizeHint() : QSize();
        // The height asked for is the whole legend's, so the scroll bar is needed only where the
        // surrounding layout cannot grant it.
        return {std::max(minimumSizeHint().width(), inner.width() + verticalScrollBar()->sizeHint().width()),
                inner.height()};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends LayoutRequest to the legend when its rows are added, removed or change size.
        // Without updateGeometry the outer grid would keep laying out with the old width.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

// Builds seconds from whole milliseconds and drops trailing zeros: 1060 gives 1.06 s, 12000 gives
// 12 s.
QString runTimeText(double timeMs)
{
    // Run times are whole milliseconds; large ones keep every digit, which
    // a float would not.
    const qint64 ms = qRound64(timeMs);
    // The sign is split off first, since -50 / 1000 is 0 in integer division and the minus would
    // be lost; this way it reads -0.05 s.
    const qint64 magnitude = ms < 0 ? -ms : ms;
    QString text = (ms < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000);
    if (const qint64 fraction = magnitude % 1000) {
        // Padded to three digits before the zeros are cut: 60 becomes 060 and then 06. The
        // fraction is not zero here, so a digit is left when the loop ends.
        QString digits = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLocale().decimalPoint() + digits;
    }
    return text + QStringLiteral(" s");
}

namespace {

} // namespace

// The prompts are held by the caller and must outlive the form. The store is built before
// buildControls runs, because both charts are given it there.
IoTrendForm::IoTrendForm(IPrompts& prompts, QWidget* parent, int capacity)
    // A dialog-type window, so that it stays owned by (transient for) the
    // window it belongs to; it is never modal.
    : QWidget(parent, dialogWindowFlags(Border::Sizable))
    , m_prompts(prompts)
    , m_store(capacity)
{
    setObjectName(QStringLiteral("IoTrendForm"));
    setWindowTitle(QStringLiteral("IO Trend"));
    buildControls();
    // As big as it likes where the screen has room, else as big as the room.
    resize(QSize(1000, 640).boundedTo(roomForWindow(*this) - QSize(FrameBordersRoom, 0)));
    // Starts with the export off and its tooltip saying why, until an engine is set. The two calls
    // after it bring the cursor boxes, the table, the time window and the readout to their empty
    // state.
    setEngine(nullptr);
    showMarks();
    refreshView();
}

IoTrendForm::~IoTrendForm()
{
    // A box that has the focus finishes its editing as it goes, after this
    // window's members (the store among them) are gone.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->disconnect(this);
}

// Runs once, from the constructor. The signals are connected at the end, so filling the combo box
// and setting the first states does not call handlers while other controls do not exist yet.
void IoTrendForm::buildControls()
{
    SpanComboBox = new QComboBox(this);
    SpanComboBox->setObjectName(QStringLiteral("SpanComboBox"));
    // The entries must keep the order of SpansMs, which refreshView reads by this box's index.
    // Adding to an empty box selects the first entry, so the form opens on 10 s.
    SpanComboBox->addItems({QStringLiteral("10 s"), QStringLiteral("1 min"), QStringLiteral("10 min"), QStringLiteral("All")});
    SpanComboBox->setAccessibleName(QStringLiteral("Span"));
    SpanLbl = makeLabel(this, "SpanLbl", QStringLiteral("Span"), SpanComboBox);
    PauseBtn = makeButton(this, "PauseBtn", QStringLiteral("Pause"));
    PauseBtn->setAccessibleName(PauseBtn->text());
    CopyImageBtn = makeButton(this, "CopyImageBtn", QStringLiteral("Copy Image"));
    CopyImageBtn->setAccessibleName(CopyImageBtn->text());
    SaveImageBtn = makeButton(this, "SaveImageBtn", QStringLiteral("Save Image…"));
    SaveImageBtn->setAccessibleName(QStringLiteral("Save Image"));
    CursorLbl = makeLabel(this, "CursorLbl", QString());
    CursorLbl->setAccessibleName(QStringLiteral("Time of the values shown"));
    CoarseLbl = makeLabel(this, "CoarseLbl", CoarseText);
    CoarseLbl->setAccessibleName(CoarseText);
    // Hidden until setCoarse is told otherwise.
    CoarseLbl->setVisible(false);

    LiveBtn = makeButton(this, "LiveBtn", QStringLiteral("Live"));
    LiveBtn->setAccessibleName(QStringLiteral("Live: follow the run again"));
    LiveBtn->setToolTip(QStringLiteral("Follow the run again after a zoom or a pan\n\n") + PlotKeys);
    LiveBtn->setEnabled(false);
    ExportCsvBtn = makeButton(this, "ExportCsvBtn", QStringLiteral("Export CSV…"));
    ExportCsvBtn->setAccessibleName(QStringLiteral("Export CSV"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(SpanLbl);
    bar->addWidget(SpanComboBox);
    bar->addSpacing(12);
    bar->addWidget(PauseBtn);
    bar->addWidget(LiveBtn);
    bar->addWidget(CopyImageBtn);
    bar->addWidget(SaveImageBtn);
    bar->addWidget(ExportCsvBtn);
    bar->addSpacing(12);
    bar->addWidget(CursorLbl, 1);
    bar->addWidget(CoarseLbl);

    PlotArea = new QWidget(this);
    PlotArea->setObjectName(QStringLiteral("PlotArea"));
    auto* plots = new QGridLayout(PlotArea);
    plots->setContentsMargins(0, 0, 0, 0);
    plots->setVerticalSpacing(0);
    m_inputs.chart = new StripChart(m_store, QStringLiteral("Inputs"), PlotArea);
    m_inputs.chart->setObjectName(QStringLiteral("InputChart"));
    m_inputs.chart->setTimeLabels(false); // the plots share the lower one's time axis
    m_outputs.chart = new StripChart(m_store, QStringLiteral("Outputs"), PlotArea);
    m_outputs.chart->setObjectName(QStringLiteral("OutputChart"));
    plots->addWidget(m_inputs.chart, 0, 0);
    plots->addWidget(buildLegend(m_inputs, "Input", QStringLiteral("Inputs")), 0, 1);
    plots->addWidget(m_outputs.chart, 1, 0);
    plots->addWidget(buildLegend(m_outputs, "Output", QStringLiteral("Outputs")), 1, 1);
    // Spare width goes to the charts and not to the legends, and spare height is shared equally by
    // the two rows.
    plots->setColumnStretch(0, 1);
    plots->setRowStretch(0, 1);
    plots->setRowStretch(1, 1);

    // Measuring: the two cursors, their differences, a table of every signal.
    CursorATxt = makeTextBox(this, "CursorATxt");
    CursorATxt->setAccessibleName(QStringLiteral("Cursor A time in seconds"));
    narrowTextBox(CursorATxt, 9);
    CursorALbl = makeLabel(this, "CursorALbl", QStringLiteral("Cursor A (s)"), CursorATxt);
    CursorBTxt = makeTextBox(this, "CursorBTxt");
    CursorBTxt->setAccessibleName(QStringLiteral("Cursor B time in seconds"));
    narrowTextBox(CursorBTxt, 9);
    CursorBLbl = makeLabel(this, "CursorBLbl", QStringLiteral("Cursor B (s)"), CursorBTxt);
    DeltaLbl = makeLabel(this, "DeltaLbl", QString());
    DeltaLbl->setAccessibleName(QStringLiteral("Difference of the cursors"));
    DeltaLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CloseBtn = makeButton(this, "CloseBtn", QStringLiteral("Close"));
    CloseBtn->setAccessibleName(CloseBtn->text());
    MeasureTable = new QTableWidget(0, 4, this);
    MeasureTable->setObjectName(QStringLiteral("MeasureTable"));
    MeasureTable->setAccessibleName(QStringLiteral("Values at the cursors"));
    MeasureTable->setHorizontalHeaderLabels(
        {QStringLiteral("Signal"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B − A")});
    MeasureTable->verticalHeader()->setVisible(false);
    MeasureTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MeasureTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Kept low so that the plots get the height; with more signals than fit, the table scrolls.
    MeasureTable->setMaximumHeight(110);
    MeasureTable->setCornerButtonEnabled(false);
    for (QAbstractButton* corner : MeasureTable->findChildren<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select every value"));
    auto* measure = new QHBoxLayout;
    // The casts give the braced list a single element type, as labels and text boxes are different
    // classes.
    for (QWidget* w : {static_cast<QWidget*>(CursorALbl), static_cast<QWidget*>(CursorATxt),
                       static_cast<QWidget*>(CursorBLbl), static_cast<QWidget*>(CursorBTxt)})
        measure->addWidget(w);
    measure->addSpacing(12);
    measure->addWidget(DeltaLbl, 1);
    measure->addWidget(CloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(PlotArea, 1);
    layout->addLayout(measure);
    layout->addWidget(MeasureTable);

    connect(LiveBtn, &QPushButton::clicked, this, &IoTrendForm::onLive);
    connect(ExportCsvBtn, &QPushButton::clicked, this, &IoTrendForm::onExportCsv);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // editingFinished comes on Enter and also when the box loses the focus, so the handler must
    // cope with text that has not changed.
    connect(CursorATxt, &QLineEdit::editingFinished, this, [this] { onMarkEdited(0); });
    connect(CursorBTxt, &QLineEdit::editingFinished, this, [this] { onMarkEdited(1); });
    closeOnEscapeAndCtrlW(*this);

    connect(SpanComboBox, &QComboBox::currentIndexChanged, this, &IoTrendForm::onSpanChanged);
    connect(PauseBtn, &QPushButton::clicked, this, &IoTrendForm::onPause);
    connect(CopyImageBtn, &QPushButton::clicked, this, &IoTrendForm::onCopyImage);
    connect(SaveImageBtn, &QPushButton::clicked, this, &IoTrendForm::onSaveImage);
    // Cursor, zoom, pan and mark requests from either chart go to the same slots, which keeps the
    // two time axes together. Value zoom and scale belong to one plot, so those lambdas carry the
    // Plot; it is a member of the form and lives as long as the connections.
    for (Plot* plot : {&m_inputs, &m_outputs}) {
        connect(plot->chart, &StripChart::cursorMoved, this, &IoTrendForm::onCursorMoved);
        connect(plot->chart, &StripChart::cursorLeft, this, &IoTrendForm::onCursorLeft);
        plot->chart->setAccessibleDescription(PlotKeys);
        connect(plot->chart, &StripChart::zoomRequested, this, &IoTrendForm::onZoom);
        connect(plot->chart, &StripChart::panRequested, this, &IoTrendForm::onPan);
        connect(plot->chart, &StripChart::markRequested, this, &IoTrendForm::onMark);
        connect(plot->chart, &StripChart::valueZoomRequested, this,
                [this, plot](double anchor, double factor) { onValueZoom(*plot, anchor, factor); });
        connect(plot->autoScale, &QCheckBox::toggled, this, [this, plot] { onAutoScale(*plot); });
        connect(plot->minTxt, &QLineEdit::editingFinished, this, [this, plot] { onScaleEdited(*plot); });
        connect(plot->maxTxt, &QLineEdit::editingFinished, this, [this, plot] { onScaleEdited(*plot); });
    }
}

// Creates the fixed parts of a legend and stores them in the Plot; the signal rows are left to
// fillLegend. The prefix keeps the object names of the two legends apart. The scroll area around
// the legend is returned for the caller to place.
QWidget* IoTrendForm::buildLegend(Plot& plot, const char* prefix, const QString& title)
{
    const QByteArray name(prefix);
    plot.legend = makeFrame(PlotArea, (name + "Legend").constData(), title);
    plot.legend->setAccessibleName(title);
    auto* column = new QVBoxLayout(plot.legend);
    plot.rows = new QGridLayout;
    // Holds the value column at 90 pixels even while its labels are empty, so the legend does not
    // widen with the first values.
    plot.rows->setColumnMinimumWidth(1, 90);
    column->addLayout(plot.rows);
    plot.noneLbl = makeLabel(plot.legend, (name + "NoneLbl").constData(), QStringLiteral("none"));
    plot.noneLbl->setEnabled(false);
    column->addWidget(plot.noneLbl);
    // The stretch pushes the scale controls to the bottom, away from the signal rows.
    column->addStretch(1);

    plot.autoScale = makeCheck(plot.legend, (name + "AutoScaleChk").constData(), QStringLiteral("Automatic Scale"));
    plot.autoScale->setAccessibleName(title + QStringLiteral(" automatic scale"));
    // Checked before buildControls connects toggled, so onAutoScale does not run; the boxes are
    // therefore disabled by hand below to match.
    plot.autoScale->setChecked(true);
    plot.minTxt = makeTextBox(plot.legend, (name + "MinTxt").constData());
    plot.minTxt->setAccessibleName(title + QStringLiteral(" scale minimum"));
    plot.maxTxt = makeTextBox(plot.legend, (name + "MaxTxt").constData());
    plot.maxTxt->setAccessibleName(title + QStringLiteral(" scale maximum"));
    plot.minLbl = makeLabel(plot.legend, (name + "MinLbl").constData(), QStringLiteral("Min"), plot.minTxt);
    plot.maxLbl = makeLabel(plot.legend, (name + "MaxLbl").constData(), QStringLiteral("Max"), plot.maxTxt);
    for (QLineEdit* box : {plot.minTxt, plot.maxTxt}) {
        box->setEnabled(false);
        box->setMaximumWidth(90);
    }
    auto* scale = new QGridLayout;
    scale->addWidget(plot.autoScale, 0, 0, 1, 2);
    scale->addWidget(plot.minLbl, 1, 0);
    scale->addWidget(plot.minTxt, 1, 1);
    scale->addWidget(plot.maxLbl, 2, 0);
    scale->addWidget(plot.maxTxt, 2, 1);
    column->addLayout(scale);
    plot.legend->setMinimumWidth(200);

    // Twelve outputs make a legend taller than a small screen: it scrolls.
    auto* scroll = new LegendScroll(PlotArea);
    scroll->setObjectName(QLatin1String(name + "LegendScroll"));
    scroll->setAccessibleName(title + QStringLiteral(" legend"));
    scroll->hold(plot.legend);
    return scroll;
}

// Replaces the signal rows of one plot with signals first to first + count - 1. With 3 inputs and
// 2 outputs the outputs' legend gets first = 3 and holds signals 3 and 4.
void IoTrendForm::fillLegend(Plot& plot, int first, int count)
{
    // Deleted at once, which also takes them out of the grid and frees its cells for the new rows.
    // So this must not be called from a signal of one of these check boxes.
    for (QCheckBox* check : plot.checks)
        delete check;
    for (QLabel* value : plot.values)
        delete value;
    plot.checks.clear();
    plot.values.clear();
    plot.first = first;
    std::vector<int> signals;
    for (int k = 0; k < count; ++k) {
        const int signal = first + k;
        const QString name = m_store.names().value(signal);
        const QByteArray id = QByteArray::number(signal);
        auto* check = makeCheck(plot.legend, ("SignalChk" + id).constData(), name);
        check->setIcon(swatch(signal));
        // Set before the connection below, so the chart is not called while the list is still
        // being built. A rebuild ticks every signal again.
        check->setChecked(true);
        check->setAccessibleName(name);
        check->setAccessibleDescription(QStringLiteral("Show %1 in the plot").arg(name));
        auto* value = makeLabel(plot.legend, ("SignalValueLbl" + id).constData(), QString());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setAccessibleName(name + QStringLiteral(" value"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        plot.rows->addWidget(check, k, 0);
        plot.rows->addWidget(value, k, 1);
        plot.checks.push_back(check);
        plot.values.push_back(value);
        signals.push_back(signal);
        // plot is captured by reference and used long after this method returns, so callers must
        // pass one of the form's members and not a local.
        connect(check, &QCheckBox::toggled, this, [this, &plot, signal](bool shown) {
            plot.chart->setSignalShown(signal, shown);
        });
    }
    plot.noneLbl->setVisible(count == 0);
    // The chart gets its list in one call at the end, in the same order as the legend's rows.
    plot.chart->setSignals(std::move(signals));
}

void IoTrendForm::rebuildLegends()
{
    // Remembered so that addRows can tell whether a new trace needs other legends.
    m_legendNames = m_store.names();
    fillLegend(m_inputs, 0, m_store.inputCount());
    fillLegend(m_outputs, m_store.inputCount(), m_store.outputCount());
    showMarks(); // a row per signal in the cursors' table
}

// Appends a batch and keeps the smallest positive gap between rows of the current trace as its
// spacing: times 0, 10, 20, 40 give gaps 10, 10, 20 and a spacing of 10. rowTimeAtOrBefore depends
// on this value and on m_newestRowMs.
void IoTrendForm::addRows(const IoSnapshot* rows, int count)
{
    if (count <= 0)
        return;
    bool newTrace = false;
    for (int i = 0; i < count; ++i) {
        // The first row of a trace has no row before it in that trace, so its gap is thrown away
        // and the spacing starts again from 0, meaning not known yet.
        const bool starts = m_store.append(rows[i]) == TrendStore::Appended::NewTrace;
        const std::int32_t gap = rows[i].TimeMs - m_newestRowMs;
        if (starts)
            m_spacingMs = 0;
        else if (gap > 0 && (m_spacingMs == 0 || gap < m_spacingMs))
            m_spacingMs = gap;
        m_newestRowMs = rows[i].TimeMs;
        // Collected over the batch, because a trace may start at any row in it.
        newTrace |= starts;
    }
    // A new trace with the same names keeps its legends, and with them the ticks the user has set.
    if (newTrace && m_store.names() != m_legendNames)
        rebuildLegends();
    if (m_paused && !newTrace)
        return; // the window stands still; the rows are kept
    // A new trace can be at an earlier time than the one paused in: paused at 50000 with the
    // newest row now at 200, the stopped window ends at 200.
    if (m_paused)
        m_pausedAt = std::min(m_pausedAt, double(m_store.newestTimeMs()));
    refreshView();
}

void IoTrendForm::setCoarse(bool coarse) { CoarseLbl->setVisible(coarse); }

// The right end of the unzoomed window, and also the time of the values shown while there is no
// cursor.
double IoTrendForm::windowEnd() const { return m_paused ? m_pausedAt : double(m_store.newestTimeMs()); }

// The one place that sets the charts' window, always the same for both. For a span of 10000 and a
// trace from 0, a newest row at 3000 shows 0 to 10000, and one at 25000 shows 15000 to 25000.
void IoTrendForm::refreshView()
{
    // The clamp covers an index of -1, which a combo box reports when nothing is selected.
    const int span = SpansMs[std::clamp(SpanComboBox->currentIndex(), 0, SpanCount - 1)];
    const double oldest = m_store.empty() ? 0.0 : double(m_store.oldestTimeMs());
    double to = windowEnd();
    double from;
    if (span > 0) {
        // A new trace fills the span from its left edge, then scrolls.
        to = std::max(to, oldest + span);
        from = to - span;
    } else {
        from = oldest;
        // At least a second wide, so that an empty trace or a single row does not give a window of
        // no width.
        to = std::max(to, from + 1000.0);
    }
    // A zoomed or panned view overrides both the span and the pause; new rows are still stored but
    // do not move it.
    if (m_view) {
        from = m_view->first;
        to = m_view->second;
    }
    m_inputs.chart->setWindow(from, to);
    m_outputs.chart->setWindow(from, to);
    updateReadout();
}

// Snaps a time down to a row's time. With the newest row at 1000 and a spacing of 10, time 987 is
// -1.3 rows away, floors to -2 and gives 980; 990 is exactly -1 and stays 990.
double IoTrendForm::rowTimeAtOrBefore(double timeMs) const
{
    // Without a second row in the trace there is no grid yet, so the time is only cut to whole
    // milliseconds.
    if (m_spacingMs <= 0)
        return std::floor(timeMs);
    // The rows lie on the grid of their spacing that ends at the newest; the
    // small margin keeps a time on the grid from rounding to the row before.
    const double rows = std::floor((timeMs - m_newestRowMs) / m_spacingMs + 1e-9);
    return m_newestRowMs + rows * m_spacingMs;
}

// Writes the time and each signal's value at the cursor, or at the window's end without one. Both
// come from the same snapped time, so the label names the row that was read.
void IoTrendForm::updateReadout()
{
    const bool atCursor = m_cursor.has_value();
    // The time of the row the values come from: no finer than the data.
    const double time = atCursor ? rowTimeAtOrBefore(*m_cursor) : windowEnd();
    if (m_store.empty())
        CursorLbl->clear();
    else
        CursorLbl->setText((atCursor ? QStringLiteral("Cursor at ") : QStringLiteral("Values at ")) + runTimeText(time));
    for (Plot* plot : {&m_inputs, &m_outputs})
        for (std::size_t k = 0; k < plot->values.size(); ++k) {
            TrendStore::Reading reading;
            QString text;
            // When the store has no value there, the text stays empty and clears what the label
            // showed before. A reading that is not exact is shown as its range.
            if (m_store.valueAt(plot->first + int(k), time, reading))
                text = reading.exact ? floatToText(reading.low)
                                     : floatToText(reading.low) + QStringLiteral(" to ") + floatToText(reading.high);
            plot->values[k]->setText(text);
        }
}

void IoTrendForm::onSpanChanged() { refreshView(); }

void IoTrendForm::onPause()
{
    // Pausing freezes the end of the window at the newest row of this moment. Rows go on being
    // stored meanwhile, so resuming shows them without a gap.
    m_paused = !m_paused;
    if (m_paused)
        m_pausedAt = m_store.newestTimeMs();
    PauseBtn->setText(m_paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    PauseBtn->setAccessibleName(PauseBtn->text());
    refreshView();
}

void IoTrendForm::onCursorMoved(double timeMs)
{
    // The time is kept as the mouse gave it, so the line follows the mouse smoothly; only the
    // readout snaps to a row. Both charts get it, whichever one the mouse is over.
    m_cursor = timeMs;
    m_inputs.chart->setCursorTime(timeMs);
    m_outputs.chart->setCursorTime(timeMs);
    updateReadout();
}

void IoTrendForm::onCursorLeft()
{
    m_cursor.reset();
    m_inputs.chart->setCursorTime(std::nullopt);
    m_outputs.chart->setCursorTime(std::nullopt);
    updateReadout();
}

// Runs for a click on the check box and also, through toggled, when onValueZoom clears it.
void IoTrendForm::onAutoScale(Plot& plot)
{
    const bool automatic = plot.autoScale->isChecked();
    plot.minTxt->setEnabled(!automatic);
    plot.maxTxt->setEnabled(!automatic);
    if (automatic) {
        plot.chart->setAutoScale();
        return;
    }
    // Fixed starts where automatic stood, so the plot does not jump.
    const float low = plot.chart->rangeLow();
    const float high = plot.chart->rangeHigh();
    plot.minTxt->setText(floatToText(low));
    plot.maxTxt->setText(floatToText(high));
    plot.chart->setFixedScale(low, high);
}

void IoTrendForm::onScaleEdited(Plot& plot)
{
    // A box may still report the end of editing as it loses the focus to a change to automatic;
    // the typed scale must not come back then.
    if (plot.autoScale->isChecked())
        return;
    const std::optional<float> low = textToFloat(plot.minTxt->text());
    const std::optional<float> high = textToFloat(plot.maxTxt->text());
    // On a bad entry the chart keeps its last scale and the boxes keep their text to be corrected.
    if (!low || !high) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // Written as a negation so that a NaN is refused as well as Min equal to Max.
    if (!(*low < *high)) {
        m_prompts.showError(QStringLiteral("Min must be less than Max"));
        return;
    }
    plot.chart->setFixedScale(*low, *high);
}

// Draws both plots and the visible part of their legends; the button bar and the cursors' table
// lie outside PlotArea.
QImage IoTrendForm::image() const { return PlotArea->grab().toImage(); }

void IoTrendForm::onCopyImage() { QGuiApplication::clipboard()->setImage(image()); }

void IoTrendForm::onSaveImage()
{
    const QString path = m_prompts.askSaveFileName(QStringLiteral("Save Image"), QStringLiteral("PNG images (*.png)"));
    // An empty path means the dialog was cancelled, so nothing is reported.
    if (path.isEmpty())
        return;
    const QImage picture = image();
    QFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reason = file.errorString();
    } else {
        QImageWriter writer(&file, "png");
        const bool written = writer.write(picture);
        // Written bytes may still sit in the file's buffer, so a full disk can show up only at the
        // flush. Its result is kept because close() ignores errors of its own flush.
        const bool flushed = written && file.flush();
        file.close();
        // The file's error is asked first, since it tells why the disk failed where the writer
        // would know only that writing did not work.
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
        else if (!written)
            reason = writer.errorString();
        else if (!flushed)
            reason = file.errorString();
    }
    if (!reason.isEmpty())
        m_prompts.showError(QStringLiteral("Could not save the image to %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

// ---- measuring ----------------------------------------------------------------

void IoTrendForm::setEngine(IEngine* engine)
{
    m_engine = engine;
    // Null is allowed and counts as an engine without a writer.
    const bool can = engine && engine->hasCsvWriter();
    ExportCsvBtn->setEnabled(can);
    const QString why = can ? QStringLiteral("Write the signals shown, over the span in view, to a CSV file")
                            : QStringLiteral("Export CSV is off: the engine cannot write CSV files");
    ExportCsvBtn->setToolTip(why);
    ExportCsvBtn->setAccessibleDescription(why);
}

std::pair<double, double> IoTrendForm::shownWindow() const
{
    // refreshView gives both charts the same window, so the lower one speaks for both. Reading it
    // back makes a zoom or pan start from what is on the screen.
    return {m_outputs.chart->fromMs(), m_outputs.chart->toMs()};
}

void IoTrendForm::setView(double fromMs, double toMs)
{
    // No narrower than a millisecond: finer than any row.
    constexpr double Narrowest = 1.0;
    // Widened about its middle: 500.2 to 500.6 becomes 499.9 to 500.9.
    if (toMs - fromMs < Narrowest) {
        const double middle = (fromMs + toMs) / 2;
        fromMs = middle - Narrowest / 2;
        toMs = middle + Narrowest / 2;
    }
    // Stays in force until onLive clears it.
    m_view = std::make_pair(fromMs, toMs);
    LiveBtn->setEnabled(true);
    refreshView();
}

void IoTrendForm::onZoom(double anchorMs, double factor)
{
    const auto [from, to] = shownWindow();
    // The time under the mouse keeps its place in the plot: with 0 to 10000 shown, anchor 4000 and
    // factor 0.5 give 2000 to 7000, and 4000 is still 40 % of the way across.
    setView(anchorMs - (anchorMs - from) * factor, anchorMs + (to - anchorMs) * factor);
}

void IoTrendForm::onPan(double deltaMs)
{
    const auto [from, to] = shownWindow();
    setView(from + deltaMs, to + deltaMs);
}

void IoTrendForm::onLive()
{
    // Only the view is dropped. If the form is paused, it goes back to the paused window and not
    // to the newest rows.
    m_view.reset();
    LiveBtn->setEnabled(false);
    refreshView();
}

void IoTrendForm::onValueZoom(Plot& plot, double anchor, double factor)
{
    // Zoomed, the plot's scale is fixed, and its boxes say where.
    if (plot.autoScale->isChecked())
        plot.autoScale->setChecked(false);
    // Clearing the check box above has already run onAutoScale, which fixed the scale at the range
    // shown, so these lines start from what the user sees. With 0 to 10, anchor 2 and factor 0.5
    // give 1 to 6.
    const double low = anchor - (anchor - plot.chart->rangeLow()) * factor;
    const double high = anchor + (plot.chart->rangeHigh() - anchor) * factor;
    // A range that has shrunk to nothing or run off to infinity is dropped, and the scale stays as
    // it was.
    if (!(low < high) || !std::isfinite(low) || !std::isfinite(high))
        return;
    // setText does not emit editingFinished, so onScaleEdited is not called and the chart is set
    // directly.
    plot.minTxt->setText(floatToText(float(low)));
    plot.maxTxt->setText(floatToText(float(high)));
    plot.chart->setFixedScale(float(low), float(high));
}

void IoTrendForm::onMark(double timeMs, bool second)
{
    // Marks are stored already snapped to a row, entry 0 for cursor A and entry 1 for B, so their
    // difference is a distance between rows.
    m_marks[second ? 1 : 0] = rowTimeAtOrBefore(timeMs);
    showMarks();
}

void IoTrendForm::onMarkEdited(int mark)
{
    QLineEdit* box = mark == 0 ? CursorATxt : CursorBTxt;
    // An empty box removes its cursor, while text that is not a number leaves the cursor where it
    // was.
    if (box->text().trimmed().isEmpty()) {
        m_marks[mark].reset();
        showMarks();
        return;
    }
    const std::optional<float> seconds = textToFloat(box->text());
    if (!seconds) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // To the microsecond: 1.06 typed is 1060 ms, not the float's 1059.99997.
    m_marks[mark] = rowTimeAtOrBefore(std::round(double(*seconds) * 1e6) / 1e3);
    showMarks();
}

// Brings the charts' marks, the two boxes, the table and the difference label in line with
// m_marks; call it after each change to the marks or to the signals.
void IoTrendForm::showMarks()
{
    for (Plot* plot : {&m_inputs, &m_outputs})
        plot->chart->setMarks(m_marks[0], m_marks[1]);
    for (int k = 0; k < 2; ++k) {
        QLineEdit* box = k == 0 ? CursorATxt : CursorBTxt;
        // A box with the focus is left alone, so that text being typed is not overwritten.
        if (!box->hasFocus())
            box->setText(m_marks[k] ? floatToText(float(*m_marks[k] / 1000.0)) : QString());
    }
    // One row per signal: its value at A, at B, and B - A.
    const auto read = [this](int signal, const std::optional<double>& at, double& value) {
        TrendStore::Reading reading;
        if (!at || !m_store.valueAt(signal, *at, reading))
            return QString();
        // A range counts with its middle in the difference: 2 to 4 at A and 5 to 9 at B are 3 and
        // 7, so B - A shows 4. Without a reading, value is left untouched and the empty text keeps
        // the difference blank.
        value = (double(reading.low) + reading.high) / 2;
        return reading.exact ? floatToText(reading.low)
                             : floatToText(reading.low) + QStringLiteral(" to ") + floatToText(reading.high);
    };
    MeasureTable->setRowCount(m_store.signalCount());
    for (int signal = 0; signal < m_store.signalCount(); ++signal) {
        double a = 0, b = 0;
        const QString atA = read(signal, m_marks[0], a);
        const QString atB = read(signal, m_marks[1], b);
        const QString delta = !atA.isEmpty() && !atB.isEmpty() ? floatToText(float(b - a)) : QString();
        const QStringList cells = {m_store.names().value(signal), atA, atB, delta};
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem* item = MeasureTable->item(signal, column);
            // Cells are created the first time they are needed and reused afterwards; the table
            // owns them.
            if (!item)
                MeasureTable->setItem(signal, column, item = new QTableWidgetItem);
            item->setText(cells[column]);
        }
    }
    if (m_marks[0] && m_marks[1]) {
        // Signed, B minus A: marks at 1000 and 1250 give 0.25 s and 4 Hz, and swapped they give
        // -0.25 s and -4 Hz. With both on the same row the frequency is left out, as it would
        // divide by zero.
        const double dt = (*m_marks[1] - *m_marks[0]) / 1000.0;
        QString text = QStringLiteral("Δt = ") + floatToText(float(dt)) + QStringLiteral(" s");
        if (dt != 0)
            text += QStringLiteral(", 1/Δt = ") + floatToText(float(1.0 / dt)) + QStringLiteral(" Hz");
        DeltaLbl->setText(text);
    } else {
        DeltaLbl->setText(QStringLiteral("Click a plot for cursor A, Shift+click for cursor B"));
    }
}

void IoTrendForm::onExportCsv()
{
    if (!m_engine || !m_engine->hasCsvWriter())
        return;
    const QString path = m_prompts.askSaveFileName(QStringLiteral("Export CSV"), QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    // The signals shown, over the span in view, at the resolution the
    // trend holds there: every row, or each 250 ms point's low and high.
    const auto [from, to] = shownWindow();
    const TrendRing& tier = m_store.tierFrom(from);
    // Compared by address, so tier has to stay a reference to the store's own ring; a copy would
    // never match.
    const bool ranged = &tier == &m_store.coarse();
    // Ticked signals, inputs before outputs. The column names and the values below both follow
    // this order and must go on doing so.
    std::vector<int> shown;
    for (const Plot* plot : {&m_inputs, &m_outputs})
        for (std::size_t k = 0; k < plot->checks.size(); ++k)
            if (plot->checks[k]->isChecked())
                shown.push_back(plot->first + int(k));
    std::vector<QByteArray> names{QByteArrayLiteral("time_s")};
    for (int signal : shown) {
        const QByteArray name = m_store.names().value(signal).trimmed().toLatin1();
        if (ranged) {
            names.push_back(name + " min");
            names.push_back(name + " max");
        } else {
            names.push_back(name);
        }
    }
    const int first = tier.lowerBound(from);
    int last = tier.lowerBound(to);
    // Moves past points at exactly the right edge, so both ends of the window are exported.
    while (last < tier.size() && tier.timeAt(last) <= to)
        ++last;
    const int rows = std::max(0, last - first);
    // The first name is the time column, whose values travel separately in times, so it is not
    // counted.
    const int columns = int(names.size()) - 1;
    // These point into the buffers of names, which must not change until the engine's call has
    // returned.
    std::vector<const char*> namePointers;
    for (const QByteArray& name : names)
        namePointers.push_back(name.constData());
    std::vector<double> times(static_cast<std::size_t>(rows));
    // One row after another: two signals with low and high make 4 columns, so row r starts at r *
    // 4. The product is taken in size_t because it could overflow an int.
    std::vector<float> values(std::size_t(rows) * std::size_t(std::max(columns, 0)));
    for (int r = 0; r < rows; ++r) {
        times[std::size_t(r)] = tier.timeAt(first + r) / 1000.0;
        float* row = values.data() + std::size_t(r) * std::size_t(columns);
        int c = 0;
        for (int signal : shown) {
            row[c++] = tier.lowAt(signal, first + r);
            if (ranged)
                row[c++] = tier.highAt(signal, first + r);
        }
    }
    // Held in a variable because the engine is given a pointer into it.
    const QByteArray file = path.toLocal8Bit();
    // With no signal ticked the engine is not called, and the user gets the same message as for a
    // failed write.
    if (columns < 1 ||
        !m_engine->CallWriteCsv(file.constData(), namePointers.data(), times.data(), values.data(), rows, columns))
        m_prompts.showRefusal(QStringLiteral("Error Exporting CSV To File ") + path);
}

} // namespace zelk
