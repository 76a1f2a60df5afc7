// Measuring on the IO Trend: zoom and pan from the wheel, the mouse and the
// keys with "Live" to follow again, a plot's value axis zoomed, the two
// cursors and their differences, the export of the span in view handed to
// the engine, and the keys that close the window.
#include "trend/io_trend_form.h"
#include "trend/strip_chart.h"
#include "engine/number_text.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"
#include "tests/trend/trend_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

using namespace zelk;
using namespace zelk::test;

namespace {

struct Fixture {
    FakeEngine engine;
    FakePrompts prompts;
    IoTrendForm form{prompts};

    Fixture()
    {
        QLocale::setDefault(QLocale::c());
        engine.offersCsvWriter = true;
        form.setEngine(&engine);
        form.resize(1000, 640);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // 0 .. 10 s every 10 ms: u = t, y = 2 t.
        std::vector<IoSnapshot> rows;
        for (int ms = 0; ms <= 10000; ms += 10)
            rows.push_back(trendRow(ms, {"u"}, {float(ms) / 1000.0f}, {"y"}, {float(ms) / 500.0f}));
        form.addRows(rows.data(), int(rows.size()));
    }
    template <typename T>
    T* get(const char* name) const
    {
        T* control = form.findChild<T*>(QLatin1String(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    StripChart* chart() const { return get<StripChart>("OutputChart"); }
    void render() const { (void)form.image(); } // draws both plots now
    std::pair<double, double> window() const { return {chart()->fromMs(), chart()->toMs()}; }
    QPoint atTime(double ms) const
    {
        const QRect plot = chart()->plotRect(chart()->rect());
        const double x = plot.left() + (ms - chart()->fromMs()) / (chart()->toMs() - chart()->fromMs()) * plot.width();
        return {int(x), plot.center().y()};
    }
    void wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWheelEvent event(at, chart()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart(), &event);
    }
    void type(const char* box, const QString& text) const
    {
        auto* line = get<QLineEdit>(box);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }
    QStringList tableRow(int row) const
    {
        QStringList cells;
        auto* table = get<QTableWidget>("MeasureTable");
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return cells;
    }
};

} // namespace

class TestTrendMeasure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The wheel zooms about the time under it and the view stands still
    // while rows come in; "Live" follows the run again.
    void wheelZoomsThenLiveFollows()
    {
        Fixture f;
        QCOMPARE(f.window(), std::make_pair(0.0, 10000.0));
        QVERIFY(!f.get<QPushButton>("LiveBtn")->isEnabled());
        const double anchor = f.chart()->timeAtX(f.atTime(5000).x()).value();
        f.wheel(f.atTime(5000), 2); // two notches in: 0.64 of the span
        const auto [from, to] = f.window();
        QVERIFY(qAbs((to - from) - 6400) < 1);
        QVERIFY(qAbs((anchor - from) / (to - from) - anchor / 10000.0) < 1e-9); // the anchor stays put
        QVERIFY(f.get<QPushButton>("LiveBtn")->isEnabled());
        const IoSnapshot later = trendRow(20000, {"u"}, {20}, {"y"}, {40});
        f.form.addRow(later);
        QCOMPARE(f.window(), std::make_pair(from, to));
        f.get<QPushButton>("LiveBtn")->click();
        QCOMPARE(f.window().second, 20000.0);
        QVERIFY(!f.get<QPushButton>("LiveBtn")->isEnabled());
    }

    // The keys: + and - zoom about the middle, the arrows pan a tenth.
    void keysZoomAndPan()
    {
        Fixture f;
        f.chart()->setFocus();
        QTest::keyClick(f.chart(), Qt::Key_Plus);
        QCOMPARE(f.window(), std::make_pair(2500.0, 7500.0));
        QTest::keyClick(f.chart(), Qt::Key_Right);
        QCOMPARE(f.window(), std::make_pair(3000.0, 8000.0));
        QTest::keyClick(f.chart(), Qt::Key_Minus);
        QCOMPARE(f.window(), std::make_pair(500.0, 10500.0));
    }

    // A drag pans with the mouse; a click without a drag places cursor A,
    // a click with Shift cursor B.
    void dragPansClickPlacesCursors()
    {
        Fixture f;
        const QPoint start = f.atTime(5000);
        QTest::mousePress(f.chart(), Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(f.chart(), start + QPoint(50, 0));
        QTest::mouseMove(f.chart(), start + QPoint(100, 0));
        QTest::mouseRelease(f.chart(), Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 0));
        const auto [from, to] = f.window();
        QVERIFY2(from < -100 && qAbs((to - from) - 10000) < 1e-6, qPrintable(QString::number(from)));
        QVERIFY(f.get<QLineEdit>("CursorATxt")->text().isEmpty()); // a drag places no cursor

        QTest::mouseClick(f.chart(), Qt::LeftButton, Qt::NoModifier, f.atTime(2000));
        QTest::mouseClick(f.chart(), Qt::LeftButton, Qt::ShiftModifier, f.atTime(6000));
        const double a = f.get<QLineEdit>("CursorATxt")->text().toDouble();
        const double b = f.get<QLineEdit>("CursorBTxt")->text().toDouble();
        QVERIFY2(qAbs(a - 2) < 0.05 && qAbs(b - 6) < 0.05, qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
    }

    // Cursors typed: every signal at A and B, B - A, Δt and 1/Δt.
    void cursorsReadEverySignalAndTheirDifferences()
    {
        Fixture f;
        QCOMPARE(f.get<QLabel>("DeltaLbl")->text(),
                 QStringLiteral("Click a plot for cursor A, Shift+click for cursor B"));
        f.type("CursorATxt", QStringLiteral("1"));
        f.type("CursorBTxt", QStringLiteral("3.5"));
        QCOMPARE(f.get<QLabel>("DeltaLbl")->text(), QStringLiteral("Δt = 2.5 s, 1/Δt = 0.4 Hz"));
        QCOMPARE(f.tableRow(0), QStringList({"u", "1", "3.5", "2.5"}));
        QCOMPARE(f.tableRow(1), QStringList({"y", "2", "7", "5"}));
        f.type("CursorATxt", QStringLiteral("1.06")); // on a row, though no float is 1.06
        QCOMPARE(f.tableRow(0), QStringList({"u", "1.06", "3.5", "2.44"}));
        f.type("CursorBTxt", QStringLiteral("x"));
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        f.type("CursorBTxt", QString()); // emptied: no cursor B
        QCOMPARE(f.tableRow(0), QStringList({"u", "1.06", "", ""}));
    }

    // Up and Ctrl+wheel zoom the plot's value axis; its scale is fixed then.
    void valueAxisZooms()
    {
        Fixture f;
        f.render();
        const float low = f.chart()->rangeLow();
        const float high = f.chart()->rangeHigh();
        f.chart()->setFocus();
        QTest::keyClick(f.chart(), Qt::Key_Up);
        QVERIFY(!f.get<QCheckBox>("OutputAutoScaleChk")->isChecked());
        QCOMPARE(f.chart()->rangeHigh() - f.chart()->rangeLow(), (high - low) / 2);
        QCOMPARE(f.get<QLineEdit>("OutputMaxTxt")->text(), floatToText(f.chart()->rangeHigh()));
        f.wheel(f.atTime(5000), -1, Qt::ControlModifier);
        QVERIFY(qAbs((f.chart()->rangeHigh() - f.chart()->rangeLow()) - (high - low) / 2 / 0.8f) < 1e-4f);
        QCOMPARE(f.window(), std::make_pair(0.0, 10000.0)); // the time axis as it was
    }

    // The span in view, shown signals only, every row the trend holds
    // there, handed to the engine with a header of names.
    void exportHandsTheSpanToTheEngine()
    {
        Fixture f;
        f.chart()->setFocus();
        QTest::keyClick(f.chart(), Qt::Key_Plus); // 2.5 .. 7.5 s
        f.get<QCheckBox>("SignalChk0")->click();  // u off
        f.prompts.answers = {QStringLiteral("/tmp/span.csv")};
        f.get<QPushButton>("ExportCsvBtn")->click();
        QCOMPARE(f.engine.csvWrites.size(), std::size_t(1));
        const FakeEngine::CsvWrite& write = f.engine.csvWrites[0];
        QCOMPARE(write.file, QByteArray("/tmp/span.csv"));
        QCOMPARE(write.names, QList<QByteArray>({"time_s", "y"}));
        QCOMPARE(write.columns, 1);
        QCOMPARE(write.rows, 501);
        QCOMPARE(write.times.front(), 2.5);
        QCOMPARE(write.times.back(), 7.5);
        QCOMPARE(write.values.front(), 5.0f);
        QCOMPARE(write.values.back(), 15.0f);
        QVERIFY(f.prompts.errors().isEmpty());

        f.engine.setResult(Routine::CallWriteCsv, 0);
        f.prompts.clear();
        f.prompts.answers = {QStringLiteral("/full/span.csv")};
        f.get<QPushButton>("ExportCsvBtn")->click();
        QCOMPARE(f.prompts.errors(), QStringList{"Error Exporting CSV To File /full/span.csv"});
        QVERIFY(f.prompts.shown.back().refusal); // it waits for the engine's reason
        f.get<QPushButton>("ExportCsvBtn")->click(); // no answer: Cancel, nothing written
        QCOMPARE(f.engine.csvWrites.size(), std::size_t(2));
    }

    // Zoomed, a column still spans every row in it: a one-row peak among
    // four rows a column is drawn, and sets the automatic scale.
    void zoomKeepsAOneRowPeak()
    {
        FakePrompts prompts;
        IoTrendForm form(prompts);
        form.resize(1000, 640);
        std::vector<IoSnapshot> rows;
        for (int ms = 0; ms <= 20000; ++ms)
            rows.push_back(trendRow(ms, {"u"}, {0}, {"y"}, {ms == 14999 ? 50.0f : 0.0f}));
        form.addRows(rows.data(), int(rows.size()));
        auto* chart = form.findChild<StripChart*>(QStringLiteral("OutputChart"));
        QTest::keyClick(chart, Qt::Key_Plus); // 12.5 .. 17.5 s over some 900 columns
        QCOMPARE(chart->toMs() - chart->fromMs(), 5000.0);
        (void)form.image();
        QVERIFY(chart->rangeHigh() > 50);
    }

    // A span older than the full-rate rows goes out as the trend holds it
    // there: each 250 ms point's lowest and highest, under "min" and "max".
    void exportBeyondTheFullRateRowsGivesEachPointsRange()
    {
        FakePrompts prompts;
        FakeEngine engine;
        engine.offersCsvWriter = true;
        IoTrendForm form(prompts, nullptr, 100); // 100 full-rate rows: the last 10 s
        form.setEngine(&engine);
        for (int ms = 0; ms <= 20000; ms += 100)
            form.addRow(trendRow(ms, {"u"}, {float(ms % 1000)}, {"y"}, {float(ms) / 500.0f}));
        form.findChild<QComboBox*>(QStringLiteral("SpanComboBox"))->setCurrentIndex(3); // All
        prompts.answers = {QStringLiteral("/tmp/all.csv")};
        form.findChild<QPushButton*>(QStringLiteral("ExportCsvBtn"))->click();
        QCOMPARE(engine.csvWrites.size(), std::size_t(1));
        const FakeEngine::CsvWrite& write = engine.csvWrites[0];
        QCOMPARE(write.names, QList<QByteArray>({"time_s", "u min", "u max", "y min", "y max"}));
        const TrendRing& coarse = form.store().coarse();
        QCOMPARE(write.rows, coarse.size());
        QCOMPARE(write.columns, 4);
        for (int r = 0; r < write.rows; ++r) {
            QCOMPARE(write.times[std::size_t(r)], coarse.timeAt(r) / 1000.0);
            const float* row = write.values.data() + std::size_t(r) * 4;
            QCOMPARE(std::vector<float>(row, row + 4),
                     (std::vector<float>{coarse.lowAt(0, r), coarse.highAt(0, r), coarse.lowAt(1, r), coarse.highAt(1, r)}));
        }
        // 0.3 .. 0.4 s fall into one point: u's 300 and 400, not one of them.
        QCOMPARE(write.values[4 * 1], 300.0f);
        QCOMPARE(write.values[4 * 1 + 1], 400.0f);
    }

    // Without an engine that writes CSV, the export is off and says why.
    void exportOffWithoutTheEnginesWriter()
    {
        Fixture f;
        f.engine.offersCsvWriter = false;
        f.form.setEngine(&f.engine);
        auto* button = f.get<QPushButton>("ExportCsvBtn");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("Export CSV is off: the engine cannot write CSV files"));
        QCOMPARE(button->accessibleDescription(), button->toolTip());
        f.form.setEngine(nullptr);
        QVERIFY(!button->isEnabled());
    }

    void closes_data()
    {
        QTest::addColumn<QKeySequence>("keys"); // empty: the Close button
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
        QTest::newRow("Close") << QKeySequence();
    }
    void closes()
    {
        QFETCH(QKeySequence, keys);
        Fixture f;
        f.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        if (keys.isEmpty())
            f.get<QPushButton>("CloseBtn")->click();
        else
            QTest::keySequence(f.chart(), keys);
        QVERIFY(!f.form.isVisible());
    }

    // Regression: a cursor box that has the focus finishes its editing as
    // the window is destroyed, after the window's own members are gone.
    void destroyedWithACursorBoxFocused()
    {
        FakePrompts prompts;
        auto* form = new IoTrendForm(prompts);
        form->addRow(trendRow(0, {"u"}, {1}, {"y"}, {2}));
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto* box = form->findChild<QLineEdit*>(QStringLiteral("CursorATxt"));
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("0"));
        QVERIFY(box->hasFocus());
        delete form;
        QVERIFY(prompts.errors().isEmpty());
    }
};

QTEST_MAIN(TestTrendMeasure)
#include "test_trend_measure.moc"
