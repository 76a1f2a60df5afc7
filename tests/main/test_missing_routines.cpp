// The main window on engine libraries that lack routines, loaded by the
// real loader: a routine the panel never calls is never missed, and one it
// calls is one box at its first call, after which its calls count as
// refused while everything else goes on. The libraries record their calls.
#include "engine/library_engine.h"
#include "main/zelk_main.h"

#include "tests/support/fake_prompts.h"

#include <QLibrary>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

// The panel as the program sets it up: a missing routine's report is an
// error box.
struct Panel {
    std::unique_ptr<LibraryEngine> engine;
    FakePrompts prompts;
    std::unique_ptr<ZelkMain> window;

    explicit Panel(const char* folder)
    {
        QString error;
        engine = LibraryEngine::load(&error, QString::fromLatin1(folder));
        if (!engine)
            qFatal("%s", qPrintable(error));
        engine->setMissingRoutineHandler([this](const QString& message) { prompts.showError(message); });
        window = std::make_unique<ZelkMain>(*engine, prompts);
    }

    // The routines the library ran since InitDll, in order.
    QStringList calls() const
    {
        using Record = const char* (*)();
        const auto record = reinterpret_cast<Record>(QLibrary(engine->fileName()).resolve("LackingEngineCalls"));
        return record ? QString::fromLatin1(record()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    void press(const char* name)
    {
        auto* button = window->findChild<QPushButton*>(QLatin1String(name));
        if (!button)
            qFatal("no button %s", name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString missingBox(const char* routine) const
    {
        return QStringLiteral("The engine library %1 has no routine %2; the panel takes every call of it as refused.")
            .arg(engine->fileName(), QLatin1String(routine));
    }
};

} // namespace

class TestMissingRoutines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // CleanUpDll is never called and the nonlinear plant is never set.
    void neverCalledIsNeverMissed()
    {
        Panel panel(WITHOUT_CLEANUP_NONLINEAR_DIR);
        for (int tick = 0; tick < 3; ++tick)
            panel.window->onUpdateInfoTimer();
        panel.press("StartBtn");
        panel.window->endProgram();
        QVERIFY(panel.prompts.shown.empty());
        const QStringList calls = panel.calls();
        QCOMPARE(calls.first(), QStringLiteral("InitDll"));
        QVERIFY(calls.contains(QStringLiteral("CallStartExecution")));
        QCOMPARE(calls.mid(calls.size() - 2), QStringList({"CallStopExecution", "CallTerminate"}));
        QCOMPARE(panel.window->infoMsgCount(), std::int16_t{3});
    }

    void missingAnswerIsNotReadyAfterOneBox()
    {
        Panel panel(WITHOUT_IS_READY_DIR);
        for (int press = 0; press < 3; ++press)
            panel.press("IsReadyBtn");
        QCOMPARE(panel.prompts.errors(), QStringList{panel.missingBox("CallIsReadyForExecution")});
        QCOMPARE(panel.prompts.notices(), QStringList(3, QStringLiteral("Not Ready For Execution")));
        // The error box comes first, then the answer it stands for.
        QCOMPARE(panel.prompts.shown.front().kind, ShownPrompt::Error);

        panel.press("StartBtn");
        QCOMPARE(panel.calls().last(), QStringLiteral("CallStartExecution"));
        QCOMPARE(panel.prompts.shown.size(), std::size_t{4});
    }

    // The monitor's first tick finds the routine missing; while its box is
    // open the timer goes on ticking, as it does under a modal box, and the
    // box is not shown again while info messages and snapshots still come.
    void missingMonitorRoutineIsOneBoxWhileTicksGoOn()
    {
        Panel panel(WITHOUT_HAS_CRITICAL_DIR);
        QSignalSpy snapshots(panel.window.get(), &ZelkMain::ioSnapshotFetched);
        int ticksWhileOpen = 0;
        panel.prompts.onShow = [&](const ShownPrompt&) {
            if (ticksWhileOpen > 0)
                return; // a box over the first one: its ticks are running already
            while (ticksWhileOpen < 4) {
                ++ticksWhileOpen;
                panel.window->onUpdateInfoTimer();
            }
        };
        panel.window->onUpdateInfoTimer();
        panel.window->onUpdateInfoTimer();

        QCOMPARE(ticksWhileOpen, 4);
        QCOMPARE(panel.prompts.errors(), QStringList{panel.missingBox("CallHasCriticalMsgs")});
        QCOMPARE(panel.prompts.shown.size(), std::size_t{1});
        QCOMPARE(snapshots.count(), 6);
        auto* infoList = panel.window->findChild<QListWidget*>(QStringLiteral("InfoMsgList"));
        QCOMPARE(infoList->count(), 6);
        QCOMPARE(panel.window->criticalMsgCount(), std::int16_t{0});
        QVERIFY(!panel.calls().contains(QStringLiteral("CallFetchCriticalMsg")));
    }
};

QTEST_MAIN(TestMissingRoutines)
#include "test_missing_routines.moc"
