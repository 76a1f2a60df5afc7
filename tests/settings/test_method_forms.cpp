// What the discretization and IO-update dialogs share: a refusal reported
// by the dialog itself, a choice kept but unsent when left without OK, and
// keys that act only on the focused control.
#include "settings/io_update_form.h"
#include "settings/set_dmethod_form.h"

#include "tests/settings/form_fixture.h"

#include <QLocale>
#include <QTest>

#include <memory>

using namespace zelk;
using namespace zelk::test;

namespace {

// Holds either dialog through a QDialog pointer, so one test body serves both. The form is
// declared last and is therefore destroyed first, while the engine and prompts passed to it still
// exist.
struct Fixture {
    FakeEngine engine;
    FakePrompts prompts;
    std::unique_ptr<QDialog> form;

    // Any name other than "SetDMethodForm" builds the IO-update dialog. routineOf() splits the
    // names the same way; a third dialog would need a branch in both. The form is shown at once,
    // so tests start with a visible dialog.
    explicit Fixture(const QString& kind)
    {
        if (kind == QLatin1String("SetDMethodForm"))
            form = std::make_unique<SetDMethodForm>(engine, prompts, nullptr);
        else
            form = std::make_unique<IOUpdateForm>(engine, prompts, nullptr);
        form->show();
    }
    DialogDriver ui() { return DialogDriver(*form); }
};

// Names the engine routine expected from the dialog that Fixture builds for the same kind.
Routine routineOf(const QString& kind)
{
    return kind == QLatin1String("SetDMethodForm") ? Routine::CallSetDiscretizationMethod
                                                   : Routine::CallSetIOUpdateMethod;
}

} // namespace

class TestMethodForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void engineRefusalIsReportedAndCloses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failure");
        QTest::newRow("discretization") << "SetDMethodForm" << "Error Setting Discretization Method";
        QTest::newRow("IO update") << "IOUpdateForm" << "Error Setting IO Update Method";
    }
    void engineRefusalIsReportedAndCloses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        Fixture f(kind);
        f.engine.setResult(routineOf(kind), 0);
        // No option is picked first: OK on a fresh dialog already calls the engine, which is set
        // to answer 0 for refused.
        f.ui().click(QStringLiteral("OKBtn"));
        QCOMPARE(f.prompts.errors(), QStringList{failure});
        QCOMPARE(f.prompts.shown.front().title, QStringLiteral("ERROR"));
        QVERIFY(f.form->isHidden());
    }

    void leavingKeepsChoiceUnsent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("period"); // null: the dialog has no period
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<std::vector<std::int32_t>>("sent");
        // Both ways out run for both dialogs, four rows in all. The expected integers differ in
        // number: the discretization call carries the method code alone, the IO-update call the
        // code and then the period, as in 2 and 75.
        for (bool closeBox : {false, true}) {
            const char* how = closeBox ? "title-bar close box" : "Cancel button";
            QTest::addRow("discretization, %s", how)
                << "SetDMethodForm" << "ForwardOpt" << QString() << closeBox << std::vector<std::int32_t>{0};
            QTest::addRow("IO update, %s", how)
                << "IOUpdateForm" << "NoneOpt" << "75" << closeBox << std::vector<std::int32_t>{2, 75};
        }
    }
    void leavingKeepsChoiceUnsent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, option);
        QFETCH(QString, period);
        QFETCH(bool, closeBox);
        QFETCH(std::vector<std::int32_t>, sent);
        Fixture f(kind);
        DialogDriver ui = f.ui();
        ui.choose(option);
        if (!period.isNull())
            ui.type(QStringLiteral("PeriodTxt"), period);
        if (closeBox)
            f.form->close();
        else
            ui.click(QStringLiteral("CancelBtn"));
        QVERIFY(f.form->isHidden());
        // Checked before the dialog is shown again, because the OK further down does make a call.
        QVERIFY(f.engine.calls.empty());

        f.form->show();
        // The same form object is shown again, so the option and the period come from its
        // controls. OK then sends them without anything being retyped.
        QVERIFY(ui.checked(option));
        if (!period.isNull())
            QCOMPARE(ui.text(QStringLiteral("PeriodTxt")), period);
        ui.click(QStringLiteral("OKBtn"));
        QCOMPARE(f.engine.last(routineOf(kind))->integers, sent);
    }

    // No default and no cancel button: Esc, and Enter anywhere but on a
    // button, do nothing; Enter on a focused button presses it.
    void keysActOnTheFocusedControlOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");
        for (const char* kind : {"SetDMethodForm", "IOUpdateForm"})
            for (const char* button : {"OKBtn", "CancelBtn"})
                QTest::addRow("%s, Enter on %s", kind, button) << kind << button;
    }
    void keysActOnTheFocusedControlOnly()
    {
        QFETCH(QString, kind);
        QFETCH(QString, button);
        Fixture f(kind);
        DialogDriver ui = f.ui();
        // QDialog would by itself hide on Esc and press a default button on Enter, so these keys
        // show that neither reaction is left. They go to the form first and then, where there is
        // one, to the period box.
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        QTest::keyClick(f.form.get(), Qt::Key_Return);
        if (kind == QLatin1String("IOUpdateForm")) {
            auto* period = ui.find<QLineEdit>(QStringLiteral("PeriodTxt"));
            period->setFocus();
            QTest::keyClick(period, Qt::Key_Return);
        }
        QVERIFY(f.form->isVisible());
        QVERIFY(f.engine.calls.empty());

        auto* focused = ui.find<QPushButton>(button);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Return);
        QVERIFY(f.form->isHidden());
        // Both buttons hide the dialog, so the engine record is what tells them apart: one call
        // after OK, none after Cancel.
        QCOMPARE(f.engine.routines(),
                 button == QLatin1String("OKBtn") ? RoutineList{routineOf(kind)} : RoutineList{});
    }
};

QTEST_MAIN(TestMethodForms)
#include "test_method_forms.moc"
