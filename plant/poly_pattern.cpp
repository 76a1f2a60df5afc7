/*
 * Builds the text of a symbolic fraction and draws the bar between its two halves. showFraction is
 * the path for new orders: it asks fractionPattern for both texts, sets them on the labels and
 * gives the bar an end that depends on the denominator order alone. fractionLayout is used once,
 * to stack the three widgets with a common left start.
 */
#include "plant/poly_pattern.h"

#include "engine/number_text.h"
#include "abi/records.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zelk {

namespace {

int clampOrder(int order) { return std::clamp(order, 0, MaxOrder); }

} // namespace

QString polynomialPattern(QChar letter, int order, bool discrete)
{
    const int n = clampOrder(order);
    const QString variable = discrete ? QStringLiteral("z") : QStringLiteral("s");
    QString text;
    // The coefficient index rises while the power falls, so index 0 goes with the highest power;
    // the last coefficient is added after the loop, without variable or plus sign.
    for (int i = 0; i < n; ++i)
        text += letter + intToText(i) + variable + QLatin1Char('^') + intToText(n - i) + QStringLiteral(" + ");
    text += letter + intToText(n);
    return text;
}

int centringRuns(qsizetype numeratorLength, qsizetype denominatorLength)
{
    // "A0s^1 + A1" has 10 characters and "B0s^2 + B1s^1 + B2" has 18: 8 / 5 = 1.6 rounds to 2
    // runs, or 8 spaces. A numerator longer than the denominator gives a negative value and so no
    // spaces.
    const double runs = std::nearbyint(static_cast<double>(denominatorLength - numeratorLength) / 5.0);
    return runs >= 1.0 ? static_cast<int>(runs) : 0;
}

QString centredOver(const QString& numerator, const QString& denominator)
{
    return QString(4 * centringRuns(numerator.size(), denominator.size()), QLatin1Char(' ')) + numerator;
}

FractionText fractionPattern(int numOrder, int denomOrder, bool discrete)
{
    const QString numerator = polynomialPattern(QLatin1Char('A'), numOrder, discrete);
    const QString denominator = polynomialPattern(QLatin1Char('B'), denomOrder, discrete);
    return {centredOver(numerator, denominator), denominator};
}

int fractionBarEndTwips(int denomOrder)
{
    const int d = clampOrder(denomOrder);
    int end = 625 * d + 750;
    // Order 9 ends at 6375 twips; order 10 ends at 7000 + 200 = 7200, as the text then holds
    // two-digit indices and powers.
    if (d >= 10)
        end += 200 * (d - 9);
    return end;
}

int twipsToPixels(int twips, int logicalDpi)
{
    // At 96 dpi, 625 twips are 41.67 pixels and round to 42.
    return static_cast<int>(std::lround(static_cast<double>(twips) * logicalDpi / 1440.0));
}

FractionBar::FractionBar(int startTwips, int endTwips, QWidget* parent)
    : QWidget(parent), m_startTwips(startTwips), m_endTwips(endTwips)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void FractionBar::setEndTwips(int endTwips)
{
    m_endTwips = endTwips;
    // The size hint depends on the end position, so the layout has to be told as well as the
    // painting.
    updateGeometry();
    update();
}

int FractionBar::startPixels() const { return twipsToPixels(m_startTwips, logicalDpiX()); }
int FractionBar::endPixels() const { return twipsToPixels(m_endTwips, logicalDpiX()); }

QSize FractionBar::sizeHint() const
{
    // One extra pixel makes room for the end pixel itself; a height of 3 leaves a blank row above
    // and below the line at y = 1.
    return {std::max(startPixels(), endPixels()) + 1, 3};
}

void FractionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawLine(startPixels(), 1, endPixels(), 1);
}

void showFraction(QLabel* numerator, FractionBar* bar, QLabel* denominator, int numOrder, int denomOrder,
                  bool discrete)
{
    const FractionText text = fractionPattern(numOrder, denomOrder, discrete);
    numerator->setText(text.numerator);
    denominator->setText(text.denominator);
    bar->setEndTwips(fractionBarEndTwips(denomOrder));
}

QVBoxLayout* fractionLayout(QLabel* numerator, FractionBar* bar, QLabel* denominator)
{
    const int indent = twipsToPixels(bar->startTwips(), bar->logicalDpiX());
    for (QLabel* label : {numerator, denominator}) {
        label->setContentsMargins(indent, 0, 0, 0);
        // Plain text keeps the leading spaces that centre the numerator; rich text would collapse
        // them.
        label->setTextFormat(Qt::PlainText);
    }
    auto* fraction = new QVBoxLayout;
    fraction->setSpacing(2);
    fraction->addWidget(numerator);
    fraction->addWidget(bar);
    fraction->addWidget(denominator);
    return fraction;
}

} // namespace zelk
