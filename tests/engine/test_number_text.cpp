/*
 * Pins down how numbers turn into text and back under a given locale: floats at up to seven
 * significant digits, integers rounded half to even, and milliseconds shown as seconds with two
 * decimals. The rows of each _data slot feed the slot of the same name. Reading yields an
 * optional, which is empty for text that is malformed or out of range. Apart from the last test,
 * which swaps the default locale and puts it back, the tests share only two constant locales.
 */
#include "engine/number_text.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zelk;

namespace {
// Both locales are fixed here so that the expected texts do not depend on the settings of the
// machine running the test.
const QLocale C(QLocale::C);
const QLocale German(QLocale::German, QLocale::Germany);
} // namespace

class TestNumberText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void floatToText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("german");
        QTest::newRow("one") << 1.0f << "1" << "1";
        QTest::newRow("half") << 0.5f << "0.5" << "0,5";
        QTest::newRow("minus two and a quarter") << -2.25f << "-2.25" << "-2,25";
        QTest::newRow("zero") << 0.0f << "0" << "0";
        QTest::newRow("ten") << 10.0f << "10" << "10";
        QTest::newRow("tenth, shortest") << 0.1f << "0.1" << "0,1";
        QTest::newRow("third, 7 digits") << 1.0f / 3.0f << "0.3333333" << "0,3333333";
        // The eighth digit is dropped with rounding: 2.7182818 becomes 2.718282.
        QTest::newRow("rounded up to 7 digits") << 2.7182818f << "2.718282" << "2,718282";
        QTest::newRow("no group separator") << 123456.0f << "123456" << "123456";
        // The largest whole number of seven digits is the last one in fixed form; one more, 1e7,
        // switches to an exponent.
        QTest::newRow("largest fixed") << 9999999.0f << "9999999" << "9999999";
        QTest::newRow("exponent from 1e7") << 1.0e7f << "1e+07" << "1e+07";
        QTest::newRow("large with digits") << 1.5e10f << "1.5e+10" << "1,5e+10";
        QTest::newRow("small fixed") << 0.00001f << "0.00001" << "0,00001";
        QTest::newRow("exponent below 1e-5") << 0.000001f << "1e-06" << "1e-06";
        QTest::newRow("tiny negative") << -2.5e-20f << "-2.5e-20" << "-2,5e-20";
        // Seven digits are too few to give this value back: 3.402823e+38 reads as a smaller float
        // than the maximum.
        QTest::newRow("float max") << std::numeric_limits<float>::max() << "3.402823e+38" << "3,402823e+38";
        QTest::newRow("denormal") << std::numeric_limits<float>::denorm_min() << "1e-45" << "1e-45";
        QTest::newRow("carry to next power") << 9.9999999f << "10" << "10";
    }
    void floatToText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QFETCH(QString, german);
        QCOMPARE(zelk::floatToText(value, C), text);
        QCOMPARE(zelk::floatToText(value, German), german);
    }

    // Every text of at most 7 digits reads back as the float it came from
    // when the float itself needs no more.
    void floatTextReadsBack()
    {
        // The values are chosen to need no more than seven digits, since a float in general can
        // need nine to read back exactly.
        for (float value : {0.1f, 1.0f / 7.0f * 7.0f, 123.456f, -0.015625f, 3.0e-5f, 6.02e23f}) {
            const auto back = zelk::textToFloat(zelk::floatToText(value, C), C);
            QVERIFY(back);
            QCOMPARE(*back, value);
        }
    }

    void textToFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<float>("value");
        QTest::newRow("integer") << "3" << false << true << 3.0f;
        QTest::newRow("decimal point") << "2.5" << false << true << 2.5f;
        QTest::newRow("blanks around") << "  -1.25 " << false << true << -1.25f;
        QTest::newRow("exponent") << "1e-3" << false << true << 0.001f;
        QTest::newRow("rounded to float") << "0.1" << false << true << 0.1f;
        // As a double this text lies slightly above the largest float, about 3.40282347e38, but it
        // rounds to it. A range check made on the double before rounding would refuse it.
        QTest::newRow("float max text") << "3.4028235e38" << false << true << std::numeric_limits<float>::max();
        QTest::newRow("decimal comma") << "2,5" << true << true << 2.5f;
        // The point is the German group separator. Skipping it would silently turn 2.5 into 25, so
        // the text is refused instead.
        QTest::newRow("point refused under comma") << "2.5" << true << false << 0.0f;
        QTest::newRow("group separator refused") << "1,000" << false << false << 0.0f;
        QTest::newRow("german group refused") << "1.000,5" << true << false << 0.0f;
        QTest::newRow("empty") << "" << false << false << 0.0f;
        QTest::newRow("blank") << "   " << false << false << 0.0f;
        QTest::newRow("letters") << "abc" << false << false << 0.0f;
        QTest::newRow("trailing junk") << "1.5x" << false << false << 0.0f;
        QTest::newRow("two numbers") << "1 2" << false << false << 0.0f;
        QTest::newRow("nan") << "nan" << false << false << 0.0f;
        QTest::newRow("inf") << "inf" << false << false << 0.0f;
        // This fits a double but not a float, so the limit has to be checked for the narrower
        // type; 1e400 in the next row overflows even the double.
        QTest::newRow("beyond float") << "1e39" << false << false << 0.0f;
        QTest::newRow("beyond double") << "1e400" << false << false << 0.0f;
    }
    void textToFloat()
    {
        QFETCH(QString, text);
        QFETCH(bool, german);
        QFETCH(bool, ok);
        QFETCH(float, value);
        const auto result = zelk::textToFloat(text, german ? German : C);
        QCOMPARE(result.has_value(), ok);
        // Refused rows carry 0 only to fill the column, and the empty optional must not be
        // dereferenced.
        if (ok)
            QCOMPARE(*result, value);
    }

    void textToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "25" << true << 25;
        // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding half up would
        // give 3 and 4.
        QTest::newRow("2.5 to even") << "2.5" << true << 2;
        QTest::newRow("3.5 to even") << "3.5" << true << 4;
        QTest::newRow("-1.5 to even") << "-1.5" << true << -2;
        QTest::newRow("10.5") << "10.5" << true << 10;
        QTest::newRow("11.5") << "11.5" << true << 12;
        QTest::newRow("-0.5 to zero") << "-0.5" << true << 0;
        QTest::newRow("24.5") << "24.5" << true << 24;
        QTest::newRow("nearest") << "1.6" << true << 2;
        QTest::newRow("int max") << "2147483647" << true << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, and the minus sign
        // would apply only after the literal had its type.
        QTest::newRow("int min") << "-2147483648" << true << -2147483647 - 1;
        QTest::newRow("beyond int max") << "2147483648" << false << 0;
        QTest::newRow("beyond int min") << "-2147483649" << false << 0;
        // The text itself is below 2147483648, but the tie rounds to that even number, which no
        // int32 holds. The range therefore has to be judged on the rounded value.
        QTest::newRow("rounds beyond") << "2147483647.5" << false << 0;
        QTest::newRow("huge") << "1e20" << false << 0;
        QTest::newRow("text") << "ten" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void textToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const auto result = zelk::textToInt(text, C);
        QCOMPARE(result.has_value(), ok);
        if (ok)
            QCOMPARE(*result, value);
    }

    void decimalCommaInt()
    {
        QCOMPARE(zelk::textToInt(QStringLiteral("2,5"), German), std::optional<std::int32_t>(2));
        QCOMPARE(zelk::textToInt(QStringLiteral("2.5"), German), std::optional<std::int32_t>());
    }

    void intToText()
    {
        QCOMPARE(zelk::intToText(0), QStringLiteral("0"));
        QCOMPARE(zelk::intToText(-25), QStringLiteral("-25"));
        QCOMPARE(zelk::intToText(1234567), QStringLiteral("1234567"));
    }

    void secondsText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("hundredths kept") << qint64(12350) << "12.35";
        // 12349 ms is 12.349 s; the last digit is cut, so the text never runs ahead of the time.
        // Rounding would show 12.35.
        QTest::newRow("cut, not rounded up") << qint64(12349) << "12.34";
        QTest::newRow("below a hundredth") << qint64(9) << "0.00";
        QTest::newRow("leading zero of the hundredths") << qint64(1050) << "1.05";
        QTest::newRow("negative") << qint64(-1500) << "-1.50";
        // The sign goes with what is shown: -5 ms is cut to zero hundredths, and -0.00 is not
        // wanted.
        QTest::newRow("negative below a hundredth has no sign") << qint64(-5) << "0.00";
        QTest::newRow("int32 top") << qint64(2147483647) << "2147483.64";
        // This value has no positive counterpart in 64 bits, so simply negating it to get its
        // digits would overflow.
        QTest::newRow("int64 bottom") << std::numeric_limits<qint64>::min() << "-9223372036854775.80";
    }
    void secondsText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(zelk::secondsText(ms, QLocale::c()), text);
    }

    void secondsTextDecimalComma() { QCOMPARE(zelk::secondsText(12350, German), QStringLiteral("12,35")); }

    // The default locale is the user's: both directions follow it.
    void followsDefaultLocale()
    {
        // A default-constructed QLocale is a copy of the current default, which makes it the value
        // to restore.
        const QLocale saved;
        QLocale::setDefault(German);
        const QString shown = zelk::floatToText(0.5f);
        const auto read = zelk::textToFloat(QStringLiteral("0,25"));
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the German default to later tests.
        QLocale::setDefault(saved);
        QCOMPARE(shown, QStringLiteral("0,5"));
        QCOMPARE(read, std::optional<float>(0.25f));
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "test_number_text.moc"
