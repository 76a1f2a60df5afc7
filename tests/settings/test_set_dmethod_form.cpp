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
    std::vector<std::int32_t> sent()
    {
        const EngineCall* call = engine.last(QStringLiteral("CallSetDiscretizationMethod"));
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
        QCOMPARE(f.engine.routines(), QStringList{"CallSetDiscretizationMethod"});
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
        QVERIFY(!f.option(QStringLiteral("ForwardOpt"))->isChecked());
        f.get(QStringLiteral("OKBtn"))->click();
        QCOMPARE(f.sent(), std::vector<std::int32_t>{1});
    }

    void engineRefusalIsReportedAndCloses()
    {
        Fixture f;
        f.engine.setResult(QStringLiteral("CallSetDiscretizationMethod"), 0);
        f.form.show();
        f.get(QStringLiteral("OKBtn"))->click();
        QCOMPARE(f.prompts.errors(), QStringList{"Error Setting Discretization Method"});
        QCOMPARE(f.prompts.shown.front().title, QStringLiteral("ERROR"));
        QVERIFY(f.form.isHidden());
    }

    void leavingKeepsChoiceUnsent_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("title-bar close box") << true;
    }
    void leavingKeepsChoiceUnsent()
    {
        QFETCH(bool, closeBox);
        Fixture f;
        f.form.show();
        f.option(QStringLiteral("ForwardOpt"))->click();
        if (closeBox)
            f.form.close();
        else
            f.get(QStringLiteral("CancelBtn"))->click();
        QVERIFY(f.form.isHidden());
        QVERIFY(f.engine.calls.empty());

        f.form.show();
        QVERIFY(f.option(QStringLiteral("ForwardOpt"))->isChecked());
        f.get(QStringLiteral("OKBtn"))->click();
        QCOMPARE(f.sent(), std::vector<std::int32_t>{0});
    }

    // No default and no cancel button: the keys act on the focused control only.
    void keysActOnTheFocusedControlOnly()
    {
        Fixture f;
        f.form.show();
        QTest::keyClick(&f.form, Qt::Key_Escape);
        QVERIFY(f.form.isVisible());
        QTest::keyClick(&f.form, Qt::Key_Return);
        QVERIFY(f.form.isVisible());
        QVERIFY(f.engine.calls.empty());

        QPushButton* ok = f.get(QStringLiteral("OKBtn"));
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(f.engine.routines(), QStringList{"CallSetDiscretizationMethod"});
        QVERIFY(f.form.isHidden());
    }
};

QTEST_MAIN(TestSetDMethodForm)
#include "test_set_dmethod_form.moc"
