/*
 * Checks which method code the dialog sends for the option selected when OK is clicked. Fixture
 * joins the form to a fake engine that logs calls; a test shows the form, clicks an option, clicks
 * OK and reads the code back through sent().
 */
#include "settings/set_dmethod_form.h"

#include "tests/settings/form_fixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

struct Fixture : FormFixture<SetDMethodForm> {
    QRadioButton* option(const QString& name) { return get<QRadioButton>(name); }
    // Returns an empty vector when the routine was not called, so a missing call fails the
    // comparison with {code} instead of dereferencing null.
    std::vector<std::int32_t> sent()
    {
        const EngineCall* call = engine.last(Routine::CallSetDiscretizationMethod);
        return call ? call->integers : std::vector<std::int32_t>{};
    }
};

} // namespace

class TestSetDMethodForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codeSent_data()
    {
        QTest::addColumn<QString>("option"); // empty: none selected
        QTest::addColumn<int>("code");
        // With no option clicked the dialog still sends a code, 2, the same as for Bilinear.
        QTest::newRow("nothing selected sends bilinear") << QString() << 2;
        QTest::newRow("Forward") << QStringLiteral("ForwardOpt") << 0;
        QTest::newRow("Backward") << QStringLiteral("BackwardOpt") << 1;
        QTest::newRow("Bilinear") << QStringLiteral("BIlinearOpt") << 2;
    }
    void codeSent()
    {
        QFETCH(QString, option);
        QFETCH(int, code);
        Fixture f;
        f.form.show();
        if (!option.isEmpty())
            f.option(option)->click();
        f.get(QStringLiteral("OKBtn"))->click();
        QCOMPARE(f.engine.routines(), RoutineList{Routine::CallSetDiscretizationMethod});
        QCOMPARE(f.sent(), std::vector<std::int32_t>{code});
        QVERIFY(f.prompts.shown.empty());
        QVERIFY(f.form.isHidden());
    }

    void optionsAreOneGroup()
    {
        Fixture f;
        f.form.show();
        f.option(QStringLiteral("ForwardOpt"))->click();
        f.option(QStringLiteral("BackwardOpt"))->click();
        // Selecting the second option has to clear the first; the code sent, 1, then belongs to
        // Backward.
        QVERIFY(!f.option(QStringLiteral("ForwardOpt"))->isChecked());
        f.get(QStringLiteral("OKBtn"))->click();
        QCOMPARE(f.sent(), std::vector<std::int32_t>{1});
    }
};

QTEST_MAIN(TestSetDMethodForm)
#include "test_set_dmethod_form.moc"
