// Every window the main window opens is owned by (transient for) the main
// window: each dialog modal, with the border its kind gives it, and only the
// transfer-function matrix dialog listed by a task bar; the IO Trend
// modeless. What a task bar reads is read from a private X server; where
// none can start, those checks are skipped and the rest still runs.
#include "main/zelk_main.h"
#include "trend/io_trend_form.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/x11_screen.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <optional>

using namespace zelk;
using namespace zelk::test;

namespace {

struct Owned {
    QString name;
    bool transient = false;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::WindowFlags flags;
    std::optional<X11Window> x11;
};

Owned ownedFacts(const QWidget& form, const QWidget& owner)
{
    Owned facts;
    facts.name = form.objectName();
    facts.transient = form.parentWidget() == &owner && form.windowHandle()
        && form.windowHandle()->transientParent() == owner.windowHandle();
    facts.modality = form.windowModality();
    facts.flags = form.windowFlags();
    facts.x11 = readX11Window(form);
    return facts;
}

} // namespace

class TestDialogOwners : public QObject {
    Q_OBJECT
public:
    explicit TestDialogOwners(const X11Screen& screen) : m_screen(screen) {}

private Q_SLOTS:
    void ownedByTheMainWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("sizable");
        QTest::addColumn<bool>("listed"); // by a task bar
        QTest::newRow("state space") << "SetPlantSSBtn" << "StateSpaceForm" << false << false;
        QTest::newRow("transfer function") << "SetPlantTFBtn" << "NumDenomForm" << false << false;
        QTest::newRow("ZPK") << "SetPlantZPK" << "ZPKForm" << false << false;
        QTest::newRow("TF matrix") << "SetPlantTfMatrixBtn" << "NumDenomMatrix" << true << true;
        QTest::newRow("ZPK matrix") << "SetPlantZPKMatrixBtn" << "ZpkMatrixForm" << false << false;
        QTest::newRow("nonlinear") << "NonlinearBtn" << "NonlinearForm" << true << false;
        QTest::newRow("initial conditions") << "SetInitialConditionsBtn" << "InitialCondForm" << false << false;
        QTest::newRow("discretization") << "SetDMethod" << "SetDMethodForm" << true << false;
        QTest::newRow("IO method") << "UpdateMethodBtn" << "IOUpdateForm" << false << false;
        QTest::newRow("pseudo port") << "AddPortBtn" << "PseudoPortForm" << false << false;
        QTest::newRow("port schedule") << "SchedPhyPortsBtn" << "SchedulePortForm" << false << false;
    }
    void ownedByTheMainWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(bool, sizable);
        QFETCH(bool, listed);

        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<Owned> shown;
        Qt::WindowType type = Qt::Widget;
        window.setDialogRunner([&](QDialog& form) {
            QVERIFY(!shown);
            form.show();
            shown = ownedFacts(form, window);
            type = form.windowType();
            form.reject();
        });
        window.findChild<QPushButton*>(button)->click();
        QVERIFY(shown);
        QCOMPARE(shown->name, dialog);
        QVERIFY(shown->transient);
        QCOMPARE(type, Qt::Dialog);
        QCOMPARE(shown->modality, Qt::ApplicationModal);
        QVERIFY(shown->flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(shown->flags.testFlag(Qt::WindowMinimizeButtonHint), sizable);
        QCOMPARE(shown->flags.testFlag(Qt::WindowMaximizeButtonHint), sizable);
        QCOMPARE(shown->flags.testFlag(Qt::MSWindowsFixedSizeDialogHint), !sizable);
        checkX11(*shown, window, listed);
        if (listed) {
            QCOMPARE(shown->x11->types, QStringList{QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")});
            QVERIFY(shown->x11->states.contains(QStringLiteral("_NET_WM_STATE_MODAL")));
        }
    }

    // Shown again, the listed dialog is still of the normal type.
    void listedAgainAtTheNextShowing()
    {
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<Owned> shown;
        window.setDialogRunner([&](QDialog& form) {
            form.show();
            shown = ownedFacts(form, window);
            form.reject();
        });
        for (int showing = 0; showing < 2; ++showing)
            window.findChild<QPushButton*>(QStringLiteral("SetPlantTfMatrixBtn"))->click();
        QVERIFY(shown);
        checkX11(*shown, window, true);
    }

    // The windows beside the main one: owned by it, and modeless.
    void sideWindowsOwnedAndModeless_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("IO Trend") << "IoTrendForm";
        QTest::newRow("Test Signals") << "TestSignalForm";
    }
    void sideWindowsOwnedAndModeless()
    {
        QFETCH(QString, name);
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showIoTrend();
        window.showTestSignals();
        QWidget* side = window.findChild<QWidget*>(name);
        QVERIFY(side);
        QVERIFY(QTest::qWaitForWindowExposed(side));
        const Owned facts = ownedFacts(*side, window);
        QVERIFY(facts.transient);
        QCOMPARE(facts.modality, Qt::NonModal);
        QVERIFY(facts.flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(facts.flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!facts.flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
        // The main window goes on taking input while the window is open.
        QVERIFY(!QApplication::activeModalWidget());
        checkX11(facts, window, false);
    }

private:
    // Transient for the main window on the X server, as a window manager
    // reads it, and listed by a task bar or not.
    void checkX11(const Owned& facts, const QWidget& owner, bool listed)
    {
        if (!m_screen.running())
            QSKIP(qPrintable(m_screen.whyNot()));
        QVERIFY(facts.x11);
        const std::optional<X11Window> main = readX11Window(owner);
        QVERIFY(main);
        QCOMPARE(facts.x11->transientFor, main->id);
        QVERIFY2(facts.x11->listedByTaskBar() == listed,
                 qPrintable(facts.x11->types.join(u' ') + QStringLiteral(" / ") + facts.x11->states.join(u' ')));
        QVERIFY(main->listedByTaskBar());
    }

    const X11Screen& m_screen;
};

int main(int argc, char** argv)
{
    X11Screen screen; // before the application, which connects to it
    QApplication app(argc, argv);
    TestDialogOwners test(screen);
    return QTest::qExec(&test, argc, argv);
}

#include "test_dialog_owners.moc"
