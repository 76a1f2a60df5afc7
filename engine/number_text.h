// The one place where numbers become text and text becomes numbers.
//
// Reading follows the user's locale (QLocale() unless one is given);
// anything that is not a finite number in range is refused with nullopt,
// so a caller can refuse before changing any state.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace zelk {

// A decimal number in the locale, blanks around it allowed, group
// separators refused, rounded to the nearest float. NaN, infinities and
// magnitudes beyond the float range are refused.
std::optional<float> textToFloat(const QString& text, const QLocale& locale = QLocale());

// A number rounded to the nearest whole number, halves to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -1.5 -> -2); beyond int32 is refused.
std::optional<std::int32_t> textToInt(const QString& text, const QLocale& locale = QLocale());

// The shortest text that reads back as the same float, at most 7
// significant digits, the locale's decimal separator, '-' for negatives,
// no group separators; exponent form below 1e-5 and from 1e7 on.
QString floatToText(float value, const QLocale& locale = QLocale());

// Plain decimal, '-' for negatives.
QString intToText(std::int64_t value);

// Milliseconds as seconds with two decimals in the locale (12345 -> 12.34),
// cut rather than rounded, so a clock never reads a time not yet reached.
QString secondsText(std::int64_t milliseconds, const QLocale& locale = QLocale());

} // namespace zelk
