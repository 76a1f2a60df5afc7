/*
 * Checks how typed text becomes a whole-number complex root and how such roots gather in a list of
 * limited length. readRoot turns two strings into a root or returns nothing, and a RootList then
 * writes roots into an array the caller owns. The list itself keeps only the count and the display
 * text, so the array passed to add() must be the same one from call to call.
 */
#include "plant/pole_list.h"

#include <QTest>

using namespace zelk;

class TestPoleList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readAndList_data();
    void readAndList();
    void refusesNonNumbers_data();
    void refusesNonNumbers();
    void listTextAccumulates();
    void twelveRootLimit();
};

void TestPoleList::readAndList_data()
{
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("complex");
    QTest::addColumn<int>("storedReal");
    QTest::addColumn<int>("storedComplex");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative real, zero imaginary") << "-1" << "0" << -1 << 0 << "(-1+0i) ";
    // The text puts a plus before the imaginary part whatever its sign, so -4 shows as "+-4i".
    QTest::newRow("plus sign kept before a negative imaginary") << "1" << "-4" << 1 << -4 << "(1+-4i) ";
    QTest::newRow("0.6 and 2.5 round to 1 and 2 (half to even)") << "0.6" << "2.5" << 1 << 2 << "(1+2i) ";
    QTest::newRow("1.5 and -0.5 round to 2 and 0") << "1.5" << "-0.5" << 2 << 0 << "(2+0i) ";
    QTest::newRow("0.5 and 1.5 round to 0 and 2") << "0.5" << "1.5" << 0 << 2 << "(0+2i) ";
    // Half to even again: -1.5 goes to -2 and 3.5 goes to 4, whereas 2.5 above went to 2.
    QTest::newRow("-1.5 rounds to -2") << "-1.5" << "3.5" << -2 << 4 << "(-2+4i) ";
}

void TestPoleList::readAndList()
{
    QFETCH(QString, real);
    QFETCH(QString, complex);
    const auto root = readRoot(real, complex);
    QVERIFY(root);
    // The cast matters because QTEST needs the same type as the int column.
    QTEST(int(root->Real), "storedReal");
    QTEST(int(root->Complex), "storedComplex");
    QTEST(rootListText(*root), "text");
}

void TestPoleList::refusesNonNumbers_data()
{
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("complex");
    QTest::newRow("real not a number") << "abc" << "0";
    QTest::newRow("complex not a number") << "0" << "1x";
    QTest::newRow("empty real") << "" << "0";
    // This text does parse as a number, but it lies above 2147483647, the largest value an int32
    // holds.
    QTest::newRow("beyond int32") << "1e12" << "0";
}

void TestPoleList::refusesNonNumbers()
{
    QFETCH(QString, real);
    QFETCH(QString, complex);
    QVERIFY(!readRoot(real, complex));
}

void TestPoleList::listTextAccumulates()
{
    ZpkRoot roots[MaxRoots]{};
    RootList list(PolesListHeading);
    QCOMPARE(list.text(), QStringLiteral("Poles:  "));
    QVERIFY(list.add(roots, {-1, 0}));
    QVERIFY(list.add(roots, {-2, 3}));
    QCOMPARE(list.text(), QStringLiteral("Poles:  (-1+0i) (-2+3i) "));
    QCOMPARE(list.count(), 2);
    QCOMPARE(roots[1].Real, -2);
    QCOMPARE(roots[1].Complex, 3);

    // restart() takes the count and text back to the bare heading but leaves the array alone, so
    // the next add overwrites entry 0 only.
    list.restart();
    QCOMPARE(list.text(), QStringLiteral("Poles:  "));
    QCOMPARE(list.count(), 0);
    QVERIFY(list.add(roots, {5, 6}));
    QCOMPARE(roots[0].Real, 5);
    QCOMPARE(roots[1].Real, -2); // entries beyond the new count are kept
}

void TestPoleList::twelveRootLimit()
{
    // One spare entry after the array shows a thirteenth add writes nothing.
    struct {
        ZpkRoot roots[MaxRoots];
        ZpkRoot guard;
    } record{};
    record.guard = {77, 77};
    RootList list(ZerosListHeading);
    for (int k = 0; k < MaxRoots; ++k) {
        QVERIFY(!list.full());
        QVERIFY(list.add(record.roots, {k, -k}));
    }
    QVERIFY(list.full());
    const QString full = list.text();
    // A refused add must change nothing: the count stays at 12, the text is the same, and the
    // entry behind the array keeps its 77.
    QVERIFY(!list.add(record.roots, {99, 99}));
    QCOMPARE(list.count(), MaxRoots);
    QCOMPARE(list.text(), full);
    QCOMPARE(record.guard.Real, 77);
    QCOMPARE(record.roots[11].Real, 11);
}

QTEST_MAIN(TestPoleList)
#include "test_pole_list.moc"
