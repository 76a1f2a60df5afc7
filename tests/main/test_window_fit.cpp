// The windows on small screens: the main window opens within the room the
// screen has, its smallest size fits too, and what does not fit scrolls, so
// every control can still be reached; and every window the program opens
// fits the screen it runs on, which the test is run on twice: 1366 x 768,
// and 1920 x 1080 at 200 % (960 x 540 logical pixels).
#include "engine/library_engine.h"
#include "main/zelk_main.h"
#include "settings/test_signal_form.h"
#include "trend/io_trend_form.h"
#include "ui/qt_prompts.h"
#include "ui/screen_fit.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/test_signal_engine.h"
#include "tests/trend/trend_rows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zelk;
using namespace zelk::test;

namespace {

// The program as it runs, with the real boxes and choosers beside the
// scripted prompts its windows are given.
struct Program {
    // The engine and the prompts stand before the window because it is built from them; members
    // are built in this order and destroyed in reverse, so both outlive the window.
    FakeEngine engine;
    FakePrompts prompts;
    ZelkMain window{engine, prompts};
    // These boxes have the window as parent but are not given to it: the cases call them directly,
    // while the window itself asks the scripted prompts.
    QtPrompts boxes{&window};

    Program() { offerSimdaqSignals(engine); }
};

// What is measured of a window while it is shown.
using Measure = std::function<void(QWidget&)>;

// Hands the next modal window to `measure` once it is shown, then closes it
// as its close box would.
void whenModalOpens(const Measure& measure, int triesLeft = 200)
{
    // Call this before the modal is opened, since the timer fires in the event loop that the modal
    // runs. The first look comes at once, the later ones every 10 ms, so 200 retries wait about
    // two seconds. The callback is copied into the timer because this function has returned by the
    // time it fires.
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [measure, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            // When the tries run out, nothing is measured and nothing is reported here; the test
            // notices it by its count of measurements.
            if (triesLeft > 0)
                whenModalOpens(measure, triesLeft - 1);
            return;
        }
        // Measuring comes first, as a closed window no longer has the shown state that is of
        // interest. The callback may open a second modal itself, and this one is closed after the
        // callback is done.
        measure(*modal);
        modal->close();
    });
}

// Reaches a dialog through the button that opens it. The button is given by object name and must
// exist in the main window.
void viaDialogButton(Program& p, const char* button, const Measure& measure)
{
    // The runner takes the place of a blocking run: it shows the dialog, measures it and rejects
    // it in one go, so no timer is needed. It holds the callback by reference, which is enough
    // because click() runs the connected code before it returns, while the callback is still
    // alive.
    p.window.setDialogRunner([&measure](QDialog& dialog) {
        dialog.show();
        measure(dialog);
        dialog.reject();
    });
    p.window.findChild<QPushButton*>(QLatin1String(button))->click();
}

// Gives CallSomeEngineRoutine0 to CallSomeEngineRoutine39, the 40 lines that make a box tall.
QStringList routineList()
{
    QStringList names;
    for (int k = 0; k < 40; ++k)
        names << QStringLiteral("CallSomeEngineRoutine%1").arg(k);
    return names;
}

// Each way into a window, as the program opens it. A new window is one more
// entry here.
struct WindowCase {
    // Serves as the tag of the data row and is kept as a bare pointer, so it has to be a string
    // literal or something else that lives as long as the list.
    const char* name;
    // Has to call the callback exactly once, while the window is up; the test fails on any other
    // count.
    std::function<void(Program&, const Measure&)> open;
};

// Built on the first call and unchanged afterwards, so an index written into a data row still
// means the same case when the test function looks it up.
const std::vector<WindowCase>& windowCases()
{
    static const std::vector<WindowCase> cases = [] {
        std::vector<WindowCase> list = {
            {"main window",
             [](Program& p, const Measure& measure) {
                 p.window.show();
                 measure(p.window);
             }},
            {"IO Trend with every signal",
             [](Program& p, const Measure& measure) {
                 p.window.show();
                 p.window.showIoTrend();
                 QStringList inputs;
                 QStringList outputs;
                 // Fills every input and output column, each with a long negative value, so that
                 // the form is measured with the most columns it can be asked to show.
                 for (int k = 0; k < MaxInputs; ++k)
                     inputs << QStringLiteral("input%1").arg(k);
                 for (int k = 0; k < MaxOutputs; ++k)
                     outputs << QStringLiteral("output%1").arg(k);
                 const IoSnapshot row = trendRow(1000, inputs, std::vector<float>(MaxInputs, -1234.567f), outputs,
                                                 std::vector<float>(MaxOutputs, -1234.567f));
                 p.window.ioTrendForm()->addRow(row);
                 // Adding a row may leave layout work in the event queue; it is handled here so
                 // that the size measured is the one after the row.
                 QApplication::processEvents();
                 measure(*p.window.ioTrendForm());
             }},
            {"Test Signals",
             [](Program& p, const Measure& measure) {
                 p.window.show();
                 p.window.showTestSignals();
                 measure(*p.window.testSignalForm());
             }},
            {"Getting Started",
             [](Program& p, const Measure& measure) {
                 p.window.show();
                 p.window.findChild<QAction*>(QStringLiteral("GettingStartedAction"))->trigger();
                 QWidget* form = p.window.findChild<QWidget*>(QStringLiteral("GettingStartedForm"));
                 // A failed check returns from this lambda only. The measurement is then skipped,
                 // and the count in the test function stays at 0.
                 QVERIFY(form);
                 measure(*form);
             }},
            {"error box",
             [](Program& p, const Measure& measure) {
                 whenModalOpens(measure);
                 p.boxes.showError(QStringLiteral("Error Adding Port"));
             }},
            {"notice box",
             [](Program& p, const Measure& measure) {
                 whenModalOpens(measure);
                 p.boxes.showNotice(QStringLiteral("ZELK 1.0\nEngine library: /usr/lib/x86_64-linux-gnu/zelk/engines/"
                                                   "a/rather/deep/folder/of/engine/builds/libPlexa.so"));
             }},
            {"refusal box with the engine's reason",
             [](Program& p, const Measure& measure) {
                 // The engine's text arrives while the box is already open, so what is measured is
                 // the box after it has taken in the reason, not the box as first shown. The 200
                 // nines have no space at which the line could be wrapped.
                 whenModalOpens([&p, measure](QWidget& box) {
                     p.boxes.criticalMessagesArrived(QStringLiteral("Cannot read the plant file, line 3: ")
                                                     + QString(200, QLatin1Char('9')));
                     // Lets the box lay itself out again with the new text before its size is
                     // read.
                     QApplication::processEvents();
                     measure(box);
                 });
                 p.boxes.showRefusal(QStringLiteral("Error Loading Plant"), BoxStyle::Error);
             }},
            {"box with a list of 40 lines",
             [](Program& p, const Measure& measure) {
                 whenModalOpens(measure);
                 // One heading line and 40 names give 41 lines of plain text, a test of height
                 // where the long-line case is one of width.
                 p.boxes.showError(QStringLiteral("The engine library /opt/engine/libPlexa.so lacks 40 of its 40 "
                                                  "routines:\n")
                                   + routineList().join(QLatin1Char('\n')));
             }},
            {"loader's box with the 40 routines as details",
             [](Program& p, const Measure& measure) {
                 // The outcome is filled in by hand, without loading a library. Naming every
                 // routine as missing gives the longest details this message can have.
                 LoadOutcome outcome;
                 outcome.Problem = LoadProblem::NoRoutines;
                 outcome.File = QStringLiteral("/usr/lib/x86_64-linux-gnu/zelk/libPlexa.so");
                 for (int k = 0; k < EngineRoutineCount; ++k)
                     outcome.Missing << QString::fromLatin1(routineName(static_cast<Routine>(k)));
                 whenModalOpens(measure);
                 p.boxes.showErrorWithDetails(outcome.message(), outcome.details());
             }},
            {"box with one long line",
             [](Program& p, const Measure& measure) {
                 whenModalOpens(measure);
                 p.boxes.showError(QStringLiteral("Could not save the image to /tmp/") + QString(400, QLatin1Char('d'))
                                   + QStringLiteral(".png: No such file or directory"));
             }},
            {"file name box",
             [](Program& p, const Measure& measure) {
                 whenModalOpens(measure);
                 p.boxes.askFileName(QStringLiteral("File Name?"), QStringLiteral("Load Plant"), QStringLiteral(".txt"),
                                     FileKind::PlantToLoad);
             }},
            {"file chooser from the file name box",
             [](Program& p, const Measure& measure) {
                 // Two modals are nested here. The inner watch is set before the click, because
                 // the chooser opens during the click. The file name box is only the way in and is
                 // not measured, which keeps the count at one.
                 whenModalOpens([measure](QWidget& box) {
                     whenModalOpens(measure);
                     box.findChild<QPushButton*>(QStringLiteral("BrowseBtn"))->click();
                 });
                 p.boxes.askFileName(QStringLiteral("File Name?"), QStringLiteral("Load Plant"), QStringLiteral(".txt"),
                                     FileKind::PlantToLoad);
             }},
            {"file chooser for an image",
             [](Program& p, const Measure& measure) {
                 whenModalOpens(measure);
                 p.boxes.askSaveFileName(QStringLiteral("Save Image"), QStringLiteral("PNG images (*.png)"));
             }},
        };
        // Each name is both the row's tag and the object name of the button to click. The lambda
        // copies the pointer, which stays good after the loop because it points to a literal. A
        // further dialog opened by a main window button needs only its name here.
        for (const char* button : {"SetPlantSSBtn", "SetPlantTFBtn", "SetPlantZPK", "SetPlantTfMatrixBtn",
                                   "SetPlantZPKMatrixBtn", "NonlinearBtn", "SetInitialConditionsBtn", "SetDMethod",
                                   "UpdateMethodBtn", "AddPortBtn", "SchedPhyPortsBtn"})
            list.push_back({button, [button](Program& p, const Measure& measure) {
                                p.window.show();
                                viaDialogButton(p, button, measure);
                            }});
        return list;
    }();
    return cases;
}

// The screens the test is run on (logical pixels).
bool aScreenOfTheTest(const QRect& screen)
{
    return screen.size() == QSize(1366, 768) || screen.size() == QSize(960, 540);
}

} // namespace

// The room and opening tests work on rectangles they are given. Only the last test measures
// against the real screen, and it is skipped when that screen is not one of the two sizes.
class TestWindowFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void room_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("room");
        // Where the available area is the whole screen, 68 pixels of height are held back: 768 -
        // 68 = 700. The width is not reduced in any row.
        QTest::newRow("1366 x 768, no panel known") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768)
                                                   << QSize(1366, 700);
        QTest::newRow("1920 x 1080 at 200 %") << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540) << QSize(960, 472);
        // The panel's 32 pixels are already missing from the available area, so only 30 more are
        // held back: 736 - 30 = 706.
        QTest::newRow("panel kept out already") << QRect(0, 32, 1366, 736) << QRect(0, 0, 1366, 768)
                                                << QSize(1366, 706);
        // The screen starts at x = 1366, which must not change the result: 1024 - 68 = 956.
        QTest::newRow("second screen to the right") << QRect(1366, 0, 1280, 1024) << QRect(1366, 0, 1280, 1024)
                                                    << QSize(1280, 956);
    }
    void room()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, screen);
        QFETCH(QSize, room);
        QCOMPARE(roomForWindow(available, screen), room);
    }

    void opensWithinTheRoom_data()
    {
        // The limit bounds both the opening size and the smallest size. It is written out by hand
        // and may be looser than the room: 960 x 540 allows 510 here, where the room test expects
        // 472.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("limit");
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << QSize(1366, 700);
        QTest::newRow("1920 x 1080 at 200 %") << QRect(0, 0, 960, 540) << QSize(960, 510);
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << QSize(800, 540);
        QTest::newRow("large screen: the size it asks for") << QRect(0, 0, 2560, 1440) << QSize(1100, 760);
    }
    void opensWithinTheRoom()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, limit);
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        // The window is never shown, and the same rectangle is passed twice, as for a screen with
        // no panel known.
        window.fitTo(available, available);
        QVERIFY2(window.width() <= limit.width() && window.height() <= limit.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
        // The layout's minimum and the explicitly set minimum both bind, so the larger is taken in
        // each direction: 600 x 400 and 640 x 300 would give 640 x 400.
        const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
        QVERIFY2(smallest.width() <= limit.width() && smallest.height() <= limit.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
        // Only the 2560 x 1440 row gets here. Its limit is the exact size expected, so a window
        // that grew or shrank on a large screen would fail.
        if (available.width() >= 2000)
            QCOMPARE(window.size(), limit);
    }

    // On the smallest screen every control can be brought into sight.
    void everyControlReachable()
    {
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.fitTo(QRect(0, 0, 960, 540), QRect(0, 0, 960, 540));
        window.show();
        // Positions and the scroll range are settled only once the window is really up.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("MainScrollArea"));
        QVERIFY(scroll);
        // The content keeps at least its minimum height instead of being squeezed into the
        // viewport.
        QVERIFY(scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height());
        QWidgetList controls;
        for (QPushButton* button : window.findChildren<QPushButton*>())
            controls << button;
        for (QListWidget* list : window.findChildren<QListWidget*>())
            controls << list;
        // Guards against a search that finds too little and so proves nothing. Only the sum of 36
        // is compared, and a push button or list added to the main window changes it.
        QCOMPARE(controls.size(), 29 + 7);
        const QRect viewport = scroll->viewport()->rect();
        for (QWidget* control : controls) {
            scroll->ensureWidgetVisible(control, 0, 0);
            // Taken after the scrolling, since the position within the viewport depends on it.
            // mapTo needs the viewport to be an ancestor, so every control found has to lie inside
            // the scroll area.
            const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            // A control taller than the viewport can never be wholly in sight, so for it a visible
            // part is enough.
            QVERIFY2(place.height() > viewport.height() ? viewport.intersects(place) : viewport.contains(place),
                     qPrintable(control->objectName()));
            QVERIFY2(control->width() > 0 && control->height() > 0, qPrintable(control->objectName()));
        }
        // Controls that do not shrink that far make the content scroll.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    // Every window opens with its frame inside the screen's room: a window
    // manager places a window whose frame fits, and a window the program
    // places itself is inside already.
    void everyWindowInsideTheScreen_data()
    {
        // The row carries only an index into the list of cases; the case's name becomes the tag,
        // which can also be used to run that case alone.
        QTest::addColumn<int>("index");
        for (std::size_t k = 0; k < windowCases().size(); ++k)
            QTest::newRow(windowCases()[k].name) << int(k);
    }
    void everyWindowInsideTheScreen()
    {
        QFETCH(int, index);
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        if (!aScreenOfTheTest(screen->geometry()))
            QSKIP("not on a screen of this test: run it through ctest, which gives it 1366 x 768 and 1920 x 1080 "
                  "at 200 %");
        const QRect available = screen->availableGeometry();
        // roomForWindow leaves the width whole, so the side borders are taken off here; the height
        // it returns is already reduced.
        const QSize room = roomForWindow(available, screen->geometry()) - QSize(FrameBordersRoom, 0);
        Program program;
        int measured = 0;
        QString name;
        QRect placed;
        QSize smallest;
        bool placedByTheProgram = false;
        // The values are copied out during the call, because a dialog or box may be gone once the
        // case returns.
        windowCases()[std::size_t(index)].open(program, [&](QWidget& window) {
            ++measured;
            name = window.objectName();
            placed = window.geometry();
            smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
            // Qt sets this attribute when a window has been given a position explicitly; without
            // it the window manager chooses the place.
            placedByTheProgram = window.testAttribute(Qt::WA_Moved);
        });
        // This has to come before the size checks: with no measurement the rectangle would still
        // be empty, and a width of 0 fits any room.
        QCOMPARE(measured, 1);
        const QString seen = QStringLiteral("%1 at %2,%3 %4 x %5, smallest %6 x %7, room %8 x %9")
                                 .arg(name)
                                 .arg(placed.x())
                                 .arg(placed.y())
                                 .arg(placed.width())
                                 .arg(placed.height())
                                 .arg(smallest.width())
                                 .arg(smallest.height())
                                 .arg(room.width())
                                 .arg(room.height());
        // Logged for passing rows too, so the sizes can be read from any run.
        qInfo("%s", qPrintable(seen));
        QVERIFY2(placed.width() <= room.width() && placed.height() <= room.height(), qPrintable(seen));
        QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(), qPrintable(seen));
        if (placedByTheProgram) {
            // geometry() leaves out the frame, so its room is added around it: half the border
            // room left, right and below, the title bar above. With borders of 8 and a title bar
            // of 30, a window of 100 x 50 at 10,40 would give a frame of 108 x 84 at 6,10.
            const QRect frame = placed.adjusted(-FrameBordersRoom / 2, -TitleBarRoom, FrameBordersRoom / 2,
                                                FrameBordersRoom / 2);
            QVERIFY2(available.contains(frame), qPrintable(seen));
        }
    }
};

// The class is declared in a .cpp file, so the moc output has to be included at its end.
QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
