// IoTrendForm: the window "IO Trend". Every plant input and output over
// time, inputs and outputs in two stacked plots on one time axis, a legend
// per plot with the engine's names (each one a switch), a time span, an
// automatic or fixed vertical scale per plot, pause and resume, a cursor
// that reads out every signal at the time under the mouse, and the plots as
// an image to the clipboard or a PNG file.
//
// Owned by the window that opens it and modeless: it stays open beside that
// window while the run goes on.
//
// To measure with: zoom and pan on the time axis (wheel, drag, +/- and the
// arrows; "Live" follows the run again) and on each plot's value axis (Ctrl
// and the wheel, or Up and Down), two cursors A and B (a click, a click with
// Shift, or their times typed) that read every signal, with their
// differences, and "Export CSV…" of the span in view, which the engine
// writes (setEngine; without an engine that can, the button says why).
//
// It is handed rows (snapshots, or the steps between them) and reads no
// file. Paused, it keeps taking rows and only stops moving its time window.
#pragma once

#include "engine/iengine.h"
#include "ui/prompts.h"
#include "trend/trend_store.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zelk {

class StripChart;

// A run time given in milliseconds as the trend writes it: seconds, to the
// millisecond at most, no trailing zeros, the locale's decimal separator,
// and " s" (32180 gives "32.18 s").
QString runTimeText(double timeMs);

class IoTrendForm : public QWidget {
    Q_OBJECT
public:
    // The spans offered, in the order of SpanComboBox; 0 is "All".
    static constexpr int SpanCount = 4;
    static constexpr int SpansMs[SpanCount] = {10000, 60000, 600000, 0};

    explicit IoTrendForm(IPrompts& prompts, QWidget* parent = nullptr, int capacity = TrendStore::DefaultCapacity);
    ~IoTrendForm() override;

    // Rows oldest first; a row older than the last starts a new trace.
    void addRows(const IoSnapshot* rows, int count);
    void addRow(const IoSnapshot& row) { addRows(&row, 1); }

    // True when all it gets is the monitor's snapshots: says so in its corner.
    void setCoarse(bool coarse);

    const TrendStore& store() const { return m_store; }
    // The engine that writes "Export CSV…"'s file; null: none.
    void setEngine(IEngine* engine);
    // The plots with their legends, as "Copy Image" and "Save Image…" take them.
    QImage image() const;

private:
    struct Plot;
    void buildControls();
    QWidget* buildLegend(Plot& plot, const char* prefix, const QString& title);
    void rebuildLegends();
    void fillLegend(Plot& plot, int first, int count);
    void refreshView();
    void updateReadout();
    double windowEnd() const;
    // The time of the newest row at or before `timeMs`, on the spacing of
    // the trace's rows (the run's step when every step comes).
    double rowTimeAtOrBefore(double timeMs) const;

    void onSpanChanged();
    void onPause();
    void onCopyImage();
    void onSaveImage();
    void onCursorMoved(double timeMs);
    void onCursorLeft();
    void onAutoScale(Plot& plot);
    void onScaleEdited(Plot& plot);
    void onZoom(double anchorMs, double factor);
    void onPan(double deltaMs);
    void onValueZoom(Plot& plot, double anchor, double factor);
    void onLive();
    void onMark(double timeMs, bool second);
    void onMarkEdited(int mark);
    void showMarks();
    void onExportCsv();
    // The time span in view.
    std::pair<double, double> shownWindow() const;
    void setView(double fromMs, double toMs);

    IPrompts& m_prompts;
    TrendStore m_store;
    bool m_paused = false;
    double m_pausedAt = 0;
    std::optional<double> m_cursor;
    std::int32_t m_newestRowMs = 0;
    std::int32_t m_spacingMs = 0; // smallest gap between rows of this trace; 0: not known
    QStringList m_legendNames;
    IEngine* m_engine = nullptr;
    std::optional<std::pair<double, double>> m_view; // zoomed or panned: not following the run
    std::optional<double> m_marks[2];                // cursors A and B

    struct Plot {
        StripChart* chart = nullptr;
        QGroupBox* legend = nullptr;
        QGridLayout* rows = nullptr;
        QCheckBox* autoScale = nullptr;
        QLabel* minLbl = nullptr;
        QLineEdit* minTxt = nullptr;
        QLabel* maxLbl = nullptr;
        QLineEdit* maxTxt = nullptr;
        QLabel* noneLbl = nullptr;
        std::vector<QCheckBox*> checks; // by position in this plot
        std::vector<QLabel*> values;
        int first = 0; // the store signal of position 0
    };
    Plot m_inputs;
    Plot m_outputs;

    QLabel* SpanLbl = nullptr;
    QComboBox* SpanComboBox = nullptr;
    QPushButton* PauseBtn = nullptr;
    QPushButton* CopyImageBtn = nullptr;
    QPushButton* SaveImageBtn = nullptr;
    QLabel* CursorLbl = nullptr;
    QLabel* CoarseLbl = nullptr;
    QPushButton* LiveBtn = nullptr;
    QPushButton* ExportCsvBtn = nullptr;
    QLabel* CursorALbl = nullptr;
    QLineEdit* CursorATxt = nullptr;
    QLabel* CursorBLbl = nullptr;
    QLineEdit* CursorBTxt = nullptr;
    QLabel* DeltaLbl = nullptr;
    QTableWidget* MeasureTable = nullptr;
    QPushButton* CloseBtn = nullptr;
    QWidget* PlotArea = nullptr;
};

} // namespace zelk
