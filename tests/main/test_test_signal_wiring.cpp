// View > Test Signals: a window of its own beside the main one, owned by
// it, made once and shown again, reading the engine anew at every showing.
#include "main/zelk_main.h"
#include "settings/test_signal_form.h"

#include "tests/support/fake_prompts.h"
#include "tests/support/test_signal_engine.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

using namespace zelk;
using namespace zelk::test;

class TestTestSignalWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnceOwnedAndModeless()
    {
        FakeEngine engine;
        offerSimdaqSignals(engine);
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.show();
        QVERIFY(!window.testSignalForm());
        engine.clearCalls();
        window.findChild<QAction*>(QStringLiteral("TestSignalsAction"))->trigger();
        TestSignalForm* form = window.testSignalForm();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Test Signals"));
        QCOMPARE(form->parentWidget(), &window);
        QVERIFY(form->isWindow());
        QCOMPARE(form->windowModality(), Qt::NonModal);
        QCOMPARE(engine.count(Routine::CallGetTestSignal), 5);

        // Open already: the menu brings it forward with what the engine holds now.
        engine.testSignals["AI3"] = {0, {2}};
        window.showTestSignals();
        QCOMPARE(window.testSignalForm(), form);
        QCOMPARE(engine.count(Routine::CallGetTestSignal), 10);
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("AI3Param0Txt"))->text(), QStringLiteral("2"));

        form->close();
        window.showTestSignals();
        QCOMPARE(window.testSignalForm(), form);
        QVERIFY(form->isVisible());
        QCOMPARE(engine.count(Routine::CallGetTestSignal), 15);
    }

    // A port map carries the signals: loading one re-reads an open window;
    // a refused load, or one with the window closed, asks nothing more.
    void portMapLoadRereads()
    {
        FakeEngine engine;
        offerSimdaqSignals(engine);
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.findChild<QAction*>(QStringLiteral("LoadPortsAction"))->trigger(); // closed: Cancel
        prompts.answers = {QStringLiteral("ports.prt")};
        window.findChild<QAction*>(QStringLiteral("LoadPortsAction"))->trigger();
        QCOMPARE(engine.count(Routine::CallGetTestSignal), 0);
        window.showTestSignals();
        engine.testSignals["AI2"] = {1, {2, 0, 2}};
        engine.setResult(Routine::CallLoadPorts, 0);
        prompts.answers = {QStringLiteral("ports.prt")};
        window.findChild<QAction*>(QStringLiteral("LoadPortsAction"))->trigger();
        QCOMPARE(engine.count(Routine::CallGetTestSignal), 5);
        engine.setResult(Routine::CallLoadPorts, 1);
        prompts.answers = {QStringLiteral("ports.prt")};
        window.findChild<QAction*>(QStringLiteral("LoadPortsAction"))->trigger();
        QCOMPARE(engine.count(Routine::CallGetTestSignal), 10);
        QCOMPARE(window.testSignalForm()->findChild<QLineEdit*>(QStringLiteral("AI2Param0Txt"))->text(),
                 QStringLiteral("2"));
    }
};

QTEST_MAIN(TestTestSignalWiring)
#include "test_test_signal_wiring.moc"
