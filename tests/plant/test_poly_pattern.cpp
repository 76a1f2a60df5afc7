/*
 * Checks the text layout of a transfer function shown as a fraction, and the geometry of the bar
 * drawn with it. fractionPattern builds both polynomials from their orders and pads a shorter
 * numerator with spaces to centre it. fractionBarEndTwips gives the bar's end in twips, and
 * twipsToPixels converts such lengths for a given screen density.
 */
#include "plant/poly_pattern.h"

#include <QTest>

using namespace zelk;

class TestPolyPattern : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fraction_data();
    void fraction();
    void barEnd_data();
    void barEnd();
    void twipsToPixels_data();
    void twipsToPixels();
};

void TestPolyPattern::fraction_data()
{
    QTest::addColumn<int>("numOrder");
    QTest::addColumn<int>("denomOrder");
    QTest::addColumn<bool>("discrete");
    QTest::addColumn<QString>("numerator");
    QTest::addColumn<QString>("denominator");

    const QString d2 = QStringLiteral("B0s^2 + B1s^1 + B2");
    const QString d3 = QStringLiteral("B0s^3 + B1s^2 + B2s^1 + B3");
    // Padding comes in runs of four spaces, one run for each 5 characters of length difference,
    // rounded to nearest. Here the denominator has 18 characters and the numerator 10: 8/5 = 1.6
    // gives two runs, or 8 spaces. Against order 3, with 26 characters, 16/5 = 3.2 gives three
    // runs.
    QTest::newRow("1 over 2: two runs (8/5)") << 1 << 2 << false << QString(8, ' ') + "A0s^1 + A1" << d2;
    QTest::newRow("2 over 3: two runs (8/5)") << 2 << 3 << false << QString(8, ' ') + "A0s^2 + A1s^1 + A2" << d3;
    QTest::newRow("1 over 3: three runs (16/5)") << 1 << 3 << false << QString(12, ' ') + "A0s^1 + A1" << d3;
    QTest::newRow("0 over 0: bare coefficients") << 0 << 0 << false << "A0" << "B0";
    QTest::newRow("0 over 1: 8/5 rounds up to two runs") << 0 << 1 << false << "        A0" << "B0s^1 + B1";
    QTest::newRow("2 over 2: equal lengths, no run") << 2 << 2 << false << "A0s^2 + A1s^1 + A2" << d2;
    QTest::newRow("discrete uses z") << 1 << 2 << true << QString(8, ' ') + "A0z^1 + A1"
                                     << "B0z^2 + B1z^1 + B2";
    QTest::newRow("numerator above denominator: no negative runs") << 3 << 0 << false
                                                                   << "A0s^3 + A1s^2 + A2s^1 + A3" << "B0";
    // The denominator is 84 characters long and "A0" is 2, so 82/5 = 16.4 gives 16 runs.
    QTest::newRow("order 10 counts two-digit powers")
        << 0 << 10 << false << QString(4 * 16, ' ') + "A0"
        << "B0s^10 + B1s^9 + B2s^8 + B3s^7 + B4s^6 + B5s^5 + B6s^4 + B7s^3 + B8s^2 + B9s^1 + B10";
    // The expected text comes from the function itself at order 12, so this row checks only that
    // 1000 gives the same result as 12.
    QTest::newRow("order past 12 is clamped") << 0 << 1000 << false
                                              << fractionPattern(0, 12, false).numerator
                                              << fractionPattern(0, 12, false).denominator;
    QTest::newRow("negative order is clamped to 0") << -1 << -5 << false << "A0" << "B0";
}

void TestPolyPattern::fraction()
{
    QFETCH(int, numOrder);
    QFETCH(int, denomOrder);
    QFETCH(bool, discrete);
    const FractionText text = fractionPattern(numOrder, denomOrder, discrete);
    QTEST(text.numerator, "numerator");
    QTEST(text.denominator, "denominator");
}

void TestPolyPattern::barEnd_data()
{
    QTest::addColumn<int>("denomOrder");
    QTest::addColumn<int>("endTwips");
    QTest::newRow("order 0") << 0 << 750;
    QTest::newRow("order 2") << 2 << 2000;
    QTest::newRow("order 3") << 3 << 2625;
    QTest::newRow("order 9: nothing added yet") << 9 << 625 * 9 + 750;
    // The end is 625 per order plus 750, with 200 more for each order above 9: order 10 gives 6250
    // + 750 + 200 = 7200, and order 12 gives 7500 + 750 + 600 = 8850.
    QTest::newRow("order 10: extra 200") << 10 << 7200;
    QTest::newRow("order 12: extra 600") << 12 << 8850;
    QTest::newRow("order beyond 12 clamped") << 99 << 8850;
}

void TestPolyPattern::barEnd()
{
    QFETCH(int, denomOrder);
    QTEST(fractionBarEndTwips(denomOrder), "endTwips");
}

void TestPolyPattern::twipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    // An inch has 1440 twips, so pixels are twips * dpi / 1440, here 480 * 96 / 1440 = 32. The
    // next row gives 133.33, which becomes 133.
    QTest::newRow("480 at 96 dpi") << 480 << 96 << 32;
    QTest::newRow("2000 at 96 dpi rounds") << 2000 << 96 << 133;
    QTest::newRow("8850 at 192 dpi") << 8850 << 192 << 1180;
    QTest::newRow("500 at 96 dpi (input box)") << 500 << 96 << 33;
}

void TestPolyPattern::twipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(int, dpi);
    // The namespace is needed: inside the class the plain name finds the test slot, which hides
    // the function.
    QTEST(zelk::twipsToPixels(twips, dpi), "pixels");
}

QTEST_MAIN(TestPolyPattern)
#include "test_poly_pattern.moc"
