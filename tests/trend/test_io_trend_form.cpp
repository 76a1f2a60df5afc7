// The window "IO Trend": legend, span, pause, cursor, scale and images.
#include "trend/io_trend_form.h"
#include "engine/number_text.h"
#include "trend/strip_chart.h"
#include "tests/support/fake_prompts.h"
#include "tests/trend/trend_rows.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using namespace zelk;
using zelk::test::FakePrompts;
using zelk::test::trendRow;
using zelk::test::uyRow;

namespace {

// A window shown at a known size, and a way to reach its controls.
struct TrendFixture {
    // Declared before the form, which is built on it, so it is constructed first and destroyed
    // last.
    FakePrompts prompts;
    IoTrendForm form{prompts};

    TrendFixture()
    {
        // A fixed size gives the plots room and keeps the pixel positions used by the mouse tests
        // repeatable.
        form.resize(1000, 640);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    template <typename T>
    T* get(const char* name) const
    {
        // A missing or renamed control aborts the run here, so callers use the pointer without a
        // check.
        T* control = form.findChild<T*>(QLatin1String(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    StripChart* inputs() const { return get<StripChart>("InputChart"); }
    StripChart* outputs() const { return get<StripChart>("OutputChart"); }
    // Signals are numbered across both plots, inputs first: with one input and one output, 0 is u
    // and 1 is y.
    QString value(int signal) const
    {
        return get<QLabel>(("SignalValueLbl" + QByteArray::number(signal)).constData())->text();
    }
    // Call this before reading an automatic range, so that the range reflects the rows just fed
    // and the signals now shown.
    void render() const { (void)form.image(); } // draws both plots now
    void moveMouse(QWidget* widget, QPoint at) const
    {
        // Sent straight to the widget and handled before sendEvent returns, so the real pointer
        // plays no part.
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    // u = sin, y = 100 * t for t = 0 .. seconds, `perSecond` rows a second.
    void feed(int fromS, int toS, int perSecond = 10)
    {
        // Both ends are included: feed(0, 20) adds 201 rows at ten a second. Multiplying before
        // dividing keeps the half seconds: i = 3 at two a second gives 1500 ms, where y is 150.
        for (int i = fromS * perSecond; i <= toS * perSecond; ++i) {
            const std::int32_t ms = i * 1000 / perSecond;
            form.addRow(uyRow(ms, std::sin(float(ms) / 1000.0f), float(ms) / 10.0f));
        }
    }
};

} // namespace

// Each test of the window builds its own TrendFixture, so neither rows nor switched-off signals
// carry over. Tests with a _data partner run once for each of its rows. The controls are found by
// object name, which makes those names part of what is tested.
class TestIoTrendForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void legendHasTheEngineNamesPerPlot()
    {
        TrendFixture f;
        f.form.addRow(trendRow(0, {"u", "load"}, {1, 2}, {"speed", "current", "temp"}, {3, 4, 5}));
        // Numbering runs on from the inputs to the outputs: u and load are 0 and 1, so speed,
        // current and temp are 2, 3 and 4.
        QCOMPARE(f.inputs()->signalList(), (std::vector<int>{0, 1}));
        QCOMPARE(f.outputs()->signalList(), (std::vector<int>{2, 3, 4}));
        const auto* outputLegend = f.get<QGroupBox>("OutputLegend");
        QCOMPARE(outputLegend->title(), QStringLiteral("Outputs"));
        QCOMPARE(f.get<QCheckBox>("SignalChk1")->text(), QStringLiteral("load"));
        QCOMPARE(f.get<QCheckBox>("SignalChk4")->text(), QStringLiteral("temp"));
        QCOMPARE(f.get<QCheckBox>("SignalChk4")->parentWidget(), outputLegend);
        // Signal 3 is current, the second output, whose value in the row is 4.
        QCOMPARE(f.value(3), QStringLiteral("4"));
        QVERIFY(!f.get<QLabel>("InputNoneLbl")->isVisibleTo(&f.form));
    }

    // A signal switched off leaves the plot and its automatic scale.
    void legendSwitchesASignalOffAndOn()
    {
        TrendFixture f;
        // Both signals alternate between zero and their peak, small up to 1 and big up to 100. The
        // range therefore shows which of them was scaled: above 100 with big, below 2 without it.
        for (int i = 0; i <= 20; ++i)
            f.form.addRow(trendRow(i * 100, {}, {}, {"small", "big"}, {float(i % 2), 100.0f * float(i % 2)}));
        f.render();
        QVERIFY(f.outputs()->rangeHigh() > 100);
        f.get<QCheckBox>("SignalChk1")->click();
        QVERIFY(!f.outputs()->isSignalShown(1));
        f.render();
        QVERIFY(f.outputs()->rangeHigh() < 2);
        // The second click must bring back the signal and its share of the scale.
        f.get<QCheckBox>("SignalChk1")->click();
        f.render();
        QVERIFY(f.outputs()->rangeHigh() > 100);
        QVERIFY(f.get<QLabel>("InputNoneLbl")->isVisibleTo(&f.form)); // no inputs
    }

    void spanSetsTheSharedTimeWindow_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("toS");   // fed 0 .. toS seconds
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // The span column is the index in the combo box. With the newest row at 700 s, the 10 s
        // window starts at 690 s.
        QTest::newRow("10 s, scrolling") << 0 << 700 << 690000.0 << 700000.0;
        // With 3 s of data the window keeps its full 10 s width and starts at 0 instead of
        // reaching back before the run.
        QTest::newRow("10 s, filling from the left") << 0 << 3 << 0.0 << 10000.0;
        QTest::newRow("1 min") << 1 << 700 << 640000.0 << 700000.0;
        QTest::newRow("10 min") << 2 << 700 << 100000.0 << 700000.0;
        QTest::newRow("All") << 3 << 700 << 0.0 << 700000.0;
    }
    void spanSetsTheSharedTimeWindow()
    {
        QFETCH(int, span);
        QFETCH(int, toS);
        QFETCH(double, from);
        QFETCH(double, to);
        TrendFixture f;
        // Two rows a second are enough here, since the checks read the window's edges and not the
        // values.
        f.feed(0, toS, 2);
        f.get<QComboBox>("SpanComboBox")->setCurrentIndex(span);
        for (StripChart* chart : {f.inputs(), f.outputs()}) {
            QCOMPARE(chart->fromMs(), from);
            QCOMPARE(chart->toMs(), to);
        }
    }

    // Paused, the rows keep coming into the store but the window stands.
    void pauseKeepsTakingRowsAndResumeCatchesUp()
    {
        TrendFixture f;
        f.feed(0, 20);
        auto* pause = f.get<QPushButton>("PauseBtn");
        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("Resume"));
        QCOMPARE(pause->accessibleName(), QStringLiteral("Resume"));
        f.feed(21, 40);
        // The second feed starts at 21 s, so it adds i = 210 to 400, 191 rows. The store must hold
        // all 392 although the window has not moved.
        QCOMPARE(f.form.store().fine().size(), 201 + 191);
        QCOMPARE(f.outputs()->toMs(), 20000.0);
        // y is a tenth of the time in milliseconds: 20000 gives 2000, and after resuming 40000
        // gives 4000.
        QCOMPARE(f.value(1), QStringLiteral("2000")); // the values at the paused edge
        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("Pause"));
        QCOMPARE(f.outputs()->toMs(), 40000.0);
        QCOMPARE(f.value(1), QStringLiteral("4000"));
    }

    void cursorReadsEverySignalAtTheTimeUnderTheMouse()
    {
        TrendFixture f;
        f.feed(0, 9); // y = 100 * t in tenths of a second
        StripChart* chart = f.inputs();
        const QRect plot = chart->plotRect(chart->rect());
        // The middle of the plot is sure to have a time, so the result of timeAtX can be
        // dereferenced below.
        const QPoint at(plot.left() + plot.width() / 2, plot.center().y());
        const double time = *chart->timeAtX(at.x());
        f.moveMouse(chart, at);
        // Rows lie 100 ms apart, so a cursor at 4512 ms would read the row at 4500, where y is
        // 450.
        const double row = std::floor(time / 100) * 100; // the newest row at or before
        QCOMPARE(f.get<QLabel>("CursorLbl")->text(), "Cursor at " + zelk::runTimeText(row));
        QCOMPARE(f.value(1), floatToText(float(row / 10)));
        // Computed in float exactly as feed does it; in double the last digit of the text could
        // differ.
        QCOMPARE(f.value(0), floatToText(std::sin(float(row) / 1000.0f)));
        QCOMPARE(f.outputs()->fromMs(), chart->fromMs()); // one time axis, one cursor
        // Once the mouse leaves, the legend returns to the newest row, here 9 s with y at 900.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart, &leave);
        QCOMPARE(f.get<QLabel>("CursorLbl")->text(), QStringLiteral("Values at 9 s"));
        QCOMPARE(f.value(1), QStringLiteral("900"));
    }

    // The cursor reads the time of the row its values come from, so no more
    // digits than the rows' spacing (the run's step) gives.
    void cursorTimeHasTheResolutionOfTheData_data()
    {
        QTest::addColumn<int>("firstMs");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("cursorMs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("rowMs"); // whose values are read out
        // The time shown is the row's, not the cursor's: 32188.15 falls back to the row at 32180,
        // so the text ends at hundredths.
        QTest::newRow("10 ms steps") << 0 << 10 << 4001 << 32188.15 << "32.18 s" << 32180;
        QTest::newRow("1 ms steps") << 0 << 1 << 4001 << 3188.15 << "3.188 s" << 3188;
        QTest::newRow("5 ms steps") << 0 << 5 << 1001 << 3188.15 << "3.185 s" << 3185;
        // Rows at multiples of 250 ms put 3188.15 between 3000 and 3250, and the earlier one is
        // read.
        QTest::newRow("snapshots 4 a second") << 0 << 250 << 41 << 3188.15 << "3 s" << 3000;
        // Rows start at 3 ms, so the one read is 3 + 318 * 10 = 3183. Rounding the cursor down to
        // a multiple of the step would wrongly give 3180.
        QTest::newRow("rows off the whole seconds") << 3 << 10 << 501 << 3188.15 << "3.183 s" << 3183;
        QTest::newRow("on a row") << 0 << 10 << 501 << 3190.0 << "3.19 s" << 3190;
        // One row has no spacing to go by, so the cursor's own time is shown, cut to 1234 ms,
        // while the value still comes from the row at 1000.
        QTest::newRow("one row: whole milliseconds") << 1000 << 10 << 1 << 1234.7 << "1.234 s" << 1000;
    }
    void cursorTimeHasTheResolutionOfTheData()
    {
        QFETCH(int, firstMs);
        QFETCH(int, stepMs);
        QFETCH(int, rows);
        QFETCH(double, cursorMs);
        QFETCH(QString, shown);
        QFETCH(int, rowMs);
        TrendFixture f;
        std::vector<IoSnapshot> batch;
        for (int i = 0; i < rows; ++i) {
            const int ms = firstMs + i * stepMs;
            // y equals the row's time, so the value read out tells which row was chosen.
            batch.push_back(uyRow(ms, 0, float(ms)));
        }
        f.form.addRows(batch.data(), int(batch.size()));
        // Emitted directly because a mouse position falls on whole pixels and could not hit a time
        // such as 3188.15 exactly.
        Q_EMIT f.inputs()->cursorMoved(cursorMs);
        QCOMPARE(f.get<QLabel>("CursorLbl")->text(), "Cursor at " + shown);
        QCOMPARE(f.value(1), floatToText(float(rowMs)));
    }

    void runTimeTexts_data()
    {
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole seconds") << 9000.0 << "C" << "9 s";
        QTest::newRow("no trailing zeros") << 32180.0 << "C" << "32.18 s";
        QTest::newRow("milliseconds") << 5.0 << "C" << "0.005 s";
        QTest::newRow("zero") << 0.0 << "C" << "0 s";
        // Nine digits in all: a default of six significant digits would lose the milliseconds or
        // turn to an exponent.
        QTest::newRow("days of run: every digit") << 123456789.0 << "C" << "123456.789 s";
        QTest::newRow("before the start") << -500.0 << "C" << "-0.5 s";
        QTest::newRow("decimal comma") << 32180.0 << "de_DE" << "32,18 s";
    }
    void runTimeTexts()
    {
        QFETCH(double, ms);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString written = zelk::runTimeText(ms);
        // The default locale is shared by the whole process. It is put back before the comparison,
        // because a failing QCOMPARE returns at once and would leave it changed for later tests.
        QLocale::setDefault(before);
        QCOMPARE(written, text);
    }

    // Either axis: a tick counted up from below zero lands on minus zero.
    void tickLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("minus zero") << -0.0 << "0";
        // -0.3 / 0.5 is -0.6, whose ceiling is minus zero, and multiplying by 0.5 keeps the sign.
        // Printed as it is, it would read "-0".
        QTest::newRow("zero counted up from -0.3") << std::ceil(-0.3 / 0.5) * 0.5 << "0";
        QTest::newRow("negative") << -2.0 << "-2";
        QTest::newRow("fraction") << 2.5 << "2.5";
        // In double, 3 * 0.1 is slightly more than 0.3, and the label must not show the excess
        // digits.
        QTest::newRow("small step") << 3 * 0.1 << "0.3";
    }
    void tickLabels()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(tickText(value), text);
    }

    // Time going back (the run restarted) starts a new trace; the legend stays
    // when the signals are the same, and follows them when they are not.
    void restartStartsANewTrace()
    {
        TrendFixture f;
        f.feed(0, 30);
        f.get<QCheckBox>("SignalChk1")->click(); // y off
        // Time drops from 30 s to 0, which begins the second trace with this single row. The
        // signals are the same, so y stays switched off.
        f.form.addRow(uyRow(0, 0.5f, 7));
        QCOMPARE(f.form.store().traceCount(), 2);
        QCOMPARE(f.form.store().fine().size(), 1);
        QCOMPARE(f.outputs()->fromMs(), 0.0);
        QVERIFY(!f.get<QCheckBox>("SignalChk1")->isChecked());
        QCOMPARE(f.value(1), QStringLiteral("7"));
        // The time stays at 0 here, so the new names alone must rebuild the legend. Signal 1 is
        // now z and starts switched on, although y had been off in its place.
        f.form.addRow(trendRow(0, {"v"}, {1}, {"z"}, {2}));
        QCOMPARE(f.get<QCheckBox>("SignalChk1")->text(), QStringLiteral("z"));
        QVERIFY(f.get<QCheckBox>("SignalChk1")->isChecked());
        QVERIFY(f.outputs()->isSignalShown(1));
    }

    void fixedScaleStartsFromTheAutomaticOneAndRefusesBadText()
    {
        TrendFixture f;
        f.feed(0, 5);
        f.render();
        const float autoHigh = f.outputs()->rangeHigh();
        auto* automatic = f.get<QCheckBox>("OutputAutoScaleChk");
        auto* low = f.get<QLineEdit>("OutputMinTxt");
        auto* high = f.get<QLineEdit>("OutputMaxTxt");
        // The limits can be edited only after automatic scaling is switched off.
        QVERIFY(!low->isEnabled());
        automatic->click();
        QVERIFY(!f.outputs()->isAutoScale());
        // Switching to a fixed scale takes over the range in view, so the plot does not jump.
        QCOMPARE(high->text(), floatToText(autoHigh));
        QCOMPARE(f.outputs()->rangeHigh(), autoHigh);

        high->clear();
        // Text that is no number brings one error and leaves the range as it was.
        QTest::keyClicks(high, QStringLiteral("abc"));
        QTest::keyClick(high, Qt::Key_Return);
        QCOMPARE(f.prompts.errors(), QStringList{QStringLiteral("Invalid Number Entry")});
        QCOMPARE(f.outputs()->rangeHigh(), autoHigh);

        low->clear();
        QTest::keyClicks(low, QStringLiteral("2000"));
        high->clear();
        QTest::keyClicks(high, QStringLiteral("1000"));
        // Return in Max checks the two boxes together: 2000 is not below 1000, so neither limit is
        // applied.
        QTest::keyClick(high, Qt::Key_Return);
        QCOMPARE(f.prompts.errors().last(), QStringLiteral("Min must be less than Max"));
        QCOMPARE(f.outputs()->rangeHigh(), autoHigh);

        // Min still holds the 2000 from the refused attempt, so correcting Max alone is enough for
        // 2000 to 3000 to be taken.
        high->clear();
        QTest::keyClicks(high, QStringLiteral("3000"));
        QTest::keyClick(high, Qt::Key_Return);
        QCOMPARE(f.outputs()->rangeLow(), 2000.0f);
        QCOMPARE(f.outputs()->rangeHigh(), 3000.0f);
        // By 50 s y has reached 5000, well above the fixed limit. Returning to automatic must then
        // give a range beyond 5000.
        f.feed(6, 50); // new data does not move a fixed scale
        f.render();
        QCOMPARE(f.outputs()->rangeHigh(), 3000.0f);
        QVERIFY(f.inputs()->isAutoScale()); // each plot its own scale
        automatic->click();
        f.render();
        QVERIFY(f.outputs()->rangeHigh() > 5000);
    }

    void copyImagePutsThePlotsOnTheClipboard()
    {
        TrendFixture f;
        f.feed(0, 5);
        // Emptied first, so an image left from an earlier copy cannot pass the test.
        QApplication::clipboard()->clear();
        f.get<QPushButton>("CopyImageBtn")->click();
        const QImage copied = QApplication::clipboard()->image();
        QVERIFY(!copied.isNull());
        QCOMPARE(copied.size(), f.form.image().size());
    }

    void saveImageWritesAPng()
    {
        TrendFixture f;
        f.feed(0, 5);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trend.png"));
        // One answer is queued for the first save. The second save finds the queue empty and gets
        // "", which counts as Cancel.
        f.prompts.answers = {path};
        f.get<QPushButton>("SaveImageBtn")->click();
        // The file chooser is the one box shown: a successful save is not announced.
        QCOMPARE(f.prompts.shown.size(), std::size_t(1));
        QCOMPARE(f.prompts.shown[0].kind, test::ShownPrompt::SaveFile);
        QCOMPARE(f.prompts.shown[0].title, QStringLiteral("Save Image"));
        QCOMPARE(f.prompts.shown[0].preset, QStringLiteral("PNG images (*.png)"));
        QImage saved;
        QVERIFY(saved.load(path, "PNG"));
        QCOMPARE(saved.size(), f.form.image().size());

        f.prompts.clear(); // Cancel: nothing written, nothing said
        f.get<QPushButton>("SaveImageBtn")->click();
        QCOMPARE(f.prompts.errors(), QStringList());
    }

    void failedSaveSaysTheFileAndTheReason_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // On Linux /dev/full opens normally and fails on writing, so this row covers a late
        // failure, while the missing folder already fails on opening.
        QTest::newRow("full disk") << "/dev/full" << "No space left on device";
        QTest::newRow("missing folder") << QDir::temp().filePath("zelk-no-such-folder/trend.png")
                                        << "No such file or directory";
    }
    void failedSaveSaysTheFileAndTheReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        TrendFixture f;
        f.feed(0, 5);
        f.prompts.answers = {path};
        f.get<QPushButton>("SaveImageBtn")->click();
        // Giving arg both texts at once fills the places in one pass, so a percent sign in the
        // path is not taken for a place marker.
        QCOMPARE(f.prompts.errors(), QStringList{QStringLiteral("Could not save the image to %1: %2").arg(path, reason)});
    }

    // Where a signal is, its colour is: dense rows as runs of pixels, sparse
    // ones as lines between them; a signal switched off leaves no pixel.
    void chartDrawsEachSignalWhereItIs_data()
    {
        QTest::addColumn<int>("rowsPerSecond");
        QTest::newRow("dense") << 1000;
        QTest::newRow("sparse") << 1;
    }
    void chartDrawsEachSignalWhereItIs()
    {
        QFETCH(int, rowsPerSecond);
        TrendStore store(20000);
        // Over 10 s this gives 10001 rows for the dense case, many to each pixel column, and 11
        // for the sparse one, far apart.
        for (int i = 0; i <= 10 * rowsPerSecond; ++i) {
            const std::int32_t ms = i * 1000 / rowsPerSecond;
            store.append(uyRow(ms, float(ms) / 10000.0f, 0.25f)); // u: a ramp 0..1; y: flat
        }
        StripChart chart(store, QStringLiteral("Plot"));
        chart.setSignals({0, 1});
        // A fixed window and scale tie values to places: u is 0.5 at 5 s, the centre of the plot.
        chart.setWindow(0, 10000);
        chart.setFixedScale(0, 1);
        QImage image(600, 300, QImage::Format_RGB32);
        auto draw = [&] {
            QPainter painter(&image);
            chart.paintChart(painter, image.rect());
        };
        draw();
        const QRect plot = chart.plotRect(image.rect());
        // fx and fy are fractions of the plot from its top left corner, so a value of 0.25 lies at
        // fy 0.75. One pixel above and below is accepted for rounding.
        auto colourNear = [&](double fx, double fy, int signal) {
            const int x = plot.left() + int(fx * plot.width());
            const int y = plot.top() + int(fy * plot.height());
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixel(x, y + dy) == trendColour(signal).rgb())
                    return true;
            return false;
        };
        QVERIFY(colourNear(0.5, 0.5, 0));  // the ramp's middle
        // In the sparse case 2.5 s lies between the rows at 2 s and 3 s, so just the connecting
        // line can colour this point.
        QVERIFY(colourNear(0.25, 0.75, 0));
        QVERIFY(colourNear(0.1, 0.75, 1)); // flat at a quarter
        QVERIFY(colourNear(0.9, 0.75, 1));
        // Halfway along, the ramp is at 0.5, so a point at value 0.75 must not have its colour.
        QVERIFY(!colourNear(0.5, 0.25, 0));
        chart.setSignalShown(1, false);
        // Drawn over the same image, so the chart must paint over its earlier picture for y to
        // vanish.
        draw();
        QVERIFY(!colourNear(0.1, 0.75, 1));
        QVERIFY(colourNear(0.5, 0.5, 0));
    }

    void coarseSaysSoInItsCorner()
    {
        TrendFixture f;
        auto* coarse = f.get<QLabel>("CoarseLbl");
        QVERIFY(!coarse->isVisible());
        f.form.setCoarse(true);
        QVERIFY(coarse->isVisible());
        QCOMPARE(coarse->text(), QStringLiteral("coarse: 4 points a second"));
        f.form.setCoarse(false);
        QVERIFY(!coarse->isVisible());
    }

    // Screen readers name every control; every caption names its control.
    void everyControlIsNamedForScreenReaders()
    {
        TrendFixture f;
        // The legend's check boxes come from the rows, so one row is needed for them to be among
        // the controls checked.
        f.form.addRow(trendRow(0, {"u"}, {1}, {"y"}, {2}));
        for (QWidget* control : f.form.findChildren<QWidget*>()) {
            const bool interactive = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
                || qobject_cast<QLineEdit*>(control) || qobject_cast<StripChart*>(control);
            // Direct children of a combo box are its internal parts and are skipped; the combo box
            // itself carries the name.
            if (interactive && !qobject_cast<QComboBox*>(control->parentWidget()))
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
        // The buddy link ties a caption to its field for screen readers and shortcut keys.
        for (const char* caption : {"SpanLbl", "InputMinLbl", "InputMaxLbl", "OutputMinLbl", "OutputMaxLbl"})
            QVERIFY2(f.get<QLabel>(caption)->buddy(), caption);
        QCOMPARE(f.get<QLabel>("SpanLbl")->buddy(), f.get<QComboBox>("SpanComboBox"));
    }
};

// Supplies main with a QApplication. The class is declared in a .cpp file, so its moc code has to
// be included after it.
QTEST_MAIN(TestIoTrendForm)
#include "test_io_trend_form.moc"
