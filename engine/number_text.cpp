/*
 * Both readers parse through one helper to a finite double and only then narrow it, checking the
 * range before the cast. The writers assemble their text by hand and take only the decimal point
 * from the locale.
 */
#include "engine/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zelk {
namespace {

std::optional<double> readNumber(const QString& text, QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // QLocale also parses words such as "inf" and "nan" successfully, so ok alone does not mean a
    // finite number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Doubles from here on round to infinity as floats (round half to even
// past FLT_MAX, whose last mantissa bit is odd).
constexpr double FloatOverflow = 0x1.ffffffp127;

} // namespace

std::optional<float> textToFloat(const QString& text, const QLocale& locale)
{
    const auto value = readNumber(text, locale);
    if (!value || std::fabs(*value) >= FloatOverflow)
        return std::nullopt;
    constexpr double floatMax = std::numeric_limits<float>::max();
    // Values just past FLT_MAX still round to it, but casting them is undefined, so the result is
    // set by hand: 3.4028235e38 gives FLT_MAX.
    if (std::fabs(*value) > floatMax)
        return static_cast<float>(std::copysign(floatMax, *value));
    return static_cast<float>(*value);
}

std::optional<std::int32_t> textToInt(const QString& text, const QLocale& locale)
{
    const auto value = readNumber(text, locale);
    if (!value)
        return std::nullopt;
    const double rounded = std::nearbyint(*value); // the default mode rounds halves to even
    // Tested after rounding and before the cast, which is undefined out of range: 2147483647.4 is
    // accepted, 2147483647.5 rounds to 2147483648 and is refused.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

QString floatToText(float value, const QLocale& locale)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // Shortest round trip in scientific form gives the digits and the
    // exponent; more than 7 digits are rounded to 7.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* end = result.ptr;
    char digits[16];
    int digitCount = 0;
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[digitCount++] = *p;
    // Formatted again from the value, not from the digits, so it is rounded once and a carry
    // reaches the exponent. 10000001 becomes 1.000000e+07, trimmed below to the single digit 1.
    if (digitCount > 7) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
        end = result.ptr;
        digitCount = 0;
        for (p = buffer + (negative ? 1 : 0); p < end && *p != 'e'; ++p)
            if (*p != '.')
                digits[digitCount++] = *p;
        while (digitCount > 1 && digits[digitCount - 1] == '0')
            --digitCount;
    }
    int exponent = 0;
    // p stands on the 'e' after either loop. from_chars accepts a minus sign but not a plus, so a
    // plus is skipped.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

    const QString point = locale.decimalPoint();
    QString text;
    text.reserve(24);
    if (negative)
        text += QLatin1Char('-');
    if (exponent < -5 || exponent >= 7) {
        text += QLatin1Char(digits[0]);
        if (digitCount > 1) {
            text += point;
            text += QLatin1StringView(digits + 1, digitCount - 1);
        }
        text += exponent < 0 ? QLatin1StringView("e-") : QLatin1StringView("e+");
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            text += QLatin1Char('0');
        text += QString::number(magnitude);
    } else if (exponent >= 0) {
        // Digits before the point, padded with zeros when there are too few: 1200 has digits 12
        // and exponent 3, so two zeros follow. Zero itself comes through here as "0".
        const int whole = exponent + 1;
        for (int i = 0; i < whole; ++i)
            text += QLatin1Char(i < digitCount ? digits[i] : '0');
        if (digitCount > whole) {
            text += point;
            text += QLatin1StringView(digits + whole, digitCount - whole);
        }
    } else {
        // 0.00123 has exponent -3, so two zeros stand between the point and 123.
        text += QLatin1Char('0');
        text += point;
        for (int i = 0; i < -exponent - 1; ++i)
            text += QLatin1Char('0');
        text += QLatin1StringView(digits, digitCount);
    }
    return text;
}

QString intToText(std::int64_t value)
{
    return QString::number(value);
}

QString secondsText(std::int64_t milliseconds, const QLocale& locale)
{
    // Whole numbers only, so no binary fraction can round a digit up.
    const bool negative = milliseconds < 0;
    // Negated as unsigned, since the lowest int64 has no positive counterpart.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(milliseconds) : static_cast<std::uint64_t>(milliseconds);
    const std::uint64_t hundredths = (magnitude % 1000) / 10;
    QString text;
    // No sign when the digits shown are all zero: -9 gives 0.00, -10 gives -0.01.
    if (negative && magnitude >= 10)
        text += QLatin1Char('-');
    text += QString::number(magnitude / 1000);
    text += locale.decimalPoint();
    // Keeps two decimals: 5040 leaves 4 hundredths and must read 5.04, not 5.4.
    if (hundredths < 10)
        text += QLatin1Char('0');
    text += QString::number(hundredths);
    return text;
}

} // namespace zelk
