// The main window on small screens: it opens within the room the screen
// has, its smallest size fits too, and what does not fit scrolls, so every
// control can still be reached.
#include "main/zelk_main.h"
#include "settings/test_signal_form.h"
#include "ui/screen_fit.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/test_signal_engine.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace zelk;
using namespace zelk::test;

class TestWindowFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void room_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("room");
        QTest::newRow("1366 x 768, no panel known") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768)
                                                   << QSize(1366, 700);
        QTest::newRow("1920 x 1080 at 200 %") << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540) << QSize(960, 472);
        QTest::newRow("panel kept out already") << QRect(0, 32, 1366, 736) << QRect(0, 0, 1366, 768)
                                                << QSize(1366, 706);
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
        window.fitTo(available, available);
        QVERIFY2(window.width() <= limit.width() && window.height() <= limit.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
        const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
        QVERIFY2(smallest.width() <= limit.width() && smallest.height() <= limit.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("MainScrollArea"));
        QVERIFY(scroll);
        QVERIFY(scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height());
        QWidgetList controls;
        for (QPushButton* button : window.findChildren<QPushButton*>())
            controls << button;
        for (QListWidget* list : window.findChildren<QListWidget*>())
            controls << list;
        QCOMPARE(controls.size(), 29 + 7);
        const QRect viewport = scroll->viewport()->rect();
        for (QWidget* control : controls) {
            scroll->ensureWidgetVisible(control, 0, 0);
            const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            QVERIFY2(place.height() > viewport.height() ? viewport.intersects(place) : viewport.contains(place),
                     qPrintable(control->objectName()));
            QVERIFY2(control->width() > 0 && control->height() > 0, qPrintable(control->objectName()));
        }
        // Controls that do not shrink that far make the content scroll.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    // The windows beside the main one open within the room, frame included.
    void sideWindowsFit_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768);
        QTest::newRow("1920 x 1080 at 200 %") << QRect(0, 0, 960, 540);
    }
    void sideWindowsFit()
    {
        QFETCH(QRect, available);
        constexpr int FrameRoom = 16; // the window manager's borders, both sides
        const QSize room = roomForWindow(available, available) - QSize(FrameRoom, 0);
        FakeEngine engine;
        offerSimdaqSignals(engine);
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.showTestSignals();
        QWidget* form = window.testSignalForm();
        const QSize shown = form->size();
        QVERIFY2(shown.width() <= room.width() && shown.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    }
};

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
