/*
 * Checks the dialog that sends an update method and a period to the engine. A test picks a radio
 * button, types a period and presses OK; the fake engine's record then holds two integers, the
 * method code first and the period second. A period that cannot be read as a 32-bit integer stops
 * OK before the engine is called and leaves the dialog open for another try.
 */
#include "settings/io_update_form.h"

#include "tests/settings/form_fixture.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

struct Fixture : FormFixture<IOUpdateForm> {
    QLineEdit* period() { return get<QLineEdit>(QStringLiteral("PeriodTxt")); }
    void ok() { get(QStringLiteral("OKBtn"))->click(); }
    // Without a call it returns an empty list, so a comparison fails with a readable message
    // instead of following a null pointer.
    std::vector<std::int32_t> sent()
    {
        const EngineCall* call = engine.last(Routine::CallSetIOUpdateMethod);
        return call ? call->integers : std::vector<std::int32_t>{};
    }
};

} // namespace

class TestIOUpdateForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void methodAndPeriodSent_data()
    {
        QTest::addColumn<QString>("option"); // empty: none selected
        QTest::addColumn<QString>("typed");  // null: the box as first shown
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("period");
        QTest::newRow("fresh dialog sends push all, period 0") << QString() << QString() << 0 << 0;
        QTest::newRow("Push All") << QStringLiteral("AllOpt") << QStringLiteral("100") << 0 << 100;
        // Halves go to the even neighbour. Rounding them upwards would give 3 here and 4 in the
        // next row, so this row is the one that tells the two rules apart.
        QTest::newRow("Push Periodic, 2.5 rounds to 2") << QStringLiteral("PeriodicOpt") << QStringLiteral("2.5") << 1 << 2;
        QTest::newRow("Push Periodic, 3.5 rounds to 4") << QStringLiteral("PeriodicOpt") << QStringLiteral("3.5") << 1 << 4;
        QTest::newRow("Request Only with period 500") << QStringLiteral("NoneOpt") << QStringLiteral("500") << 2 << 500;
        QTest::newRow("negative period passed as typed") << QStringLiteral("PeriodicOpt") << QStringLiteral("-20") << 1 << -20;
    }
    void methodAndPeriodSent()
    {
        QFETCH(QString, option);
        QFETCH(QString, typed);
        QFETCH(int, code);
        QFETCH(int, period);
        Fixture f;
        f.form.show();
        if (!option.isEmpty())
            f.get<QRadioButton>(option)->click();
        if (!typed.isNull())
            typeInto(f.period(), typed);
        f.ok();
        QCOMPARE(f.engine.routines(), RoutineList{Routine::CallSetIOUpdateMethod});
        QCOMPARE(f.sent(), (std::vector<std::int32_t>{code, period}));
        QVERIFY(f.prompts.shown.empty());
        QVERIFY(f.form.isHidden());
    }

    void periodNotANumberKeepsDialogOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << QStringLiteral("fast");
        QTest::newRow("empty") << QString(QLatin1String(""));
        // Above 2147483647, the largest value of the integers the engine call carries.
        QTest::newRow("beyond 32 bits") << QStringLiteral("3000000000");
    }
    void periodNotANumberKeepsDialogOpen()
    {
        QFETCH(QString, typed);
        Fixture f;
        f.form.show();
        f.get<QRadioButton>(QStringLiteral("PeriodicOpt"))->click();
        typeInto(f.period(), typed);
        f.ok();
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(f.engine.calls.empty());
        QVERIFY(f.form.isVisible());

        // The second try happens in the same showing and picks no option again: the code 1 that is
        // sent comes from the click made before the refusal.
        typeInto(f.period(), QStringLiteral("40"));
        f.ok();
        QCOMPARE(f.sent(), (std::vector<std::int32_t>{1, 40}));
        QVERIFY(f.form.isHidden());
    }
};

QTEST_MAIN(TestIOUpdateForm)
#include "test_io_update_form.moc"
