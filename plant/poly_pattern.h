// The symbolic fraction of a transfer function, as the TF dialogs draw it.
//
// Use: fractionPattern(numOrder, denomOrder, discrete) gives the numerator
// text (already centred over the denominator) and the denominator text, e.g.
// "        A0s^1 + A1" over "B0s^2 + B1s^1 + B2". fractionBarEndTwips(order)
// is where the bar's right end goes; FractionBar draws the bar between two
// twip positions on its own widget, converted with the widget's logical DPI.
// Orders outside 0..MaxOrder are clamped, so no order can make these loop
// long or build a text past the record's coefficients.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zelk {

// "A0s^2 + A1s^1 + A2" for letter 'A', order 2, continuous; "A0" for order 0.
QString polynomialPattern(QChar letter, int order, bool discrete);

// Runs of four spaces that centre a numerator text over a denominator text:
// (denominator length - numerator length) / 5, rounded to nearest (halves
// to even), never below 0.
int centringRuns(qsizetype numeratorLength, qsizetype denominatorLength);

// `numerator` with the centring runs put in front of it.
QString centredOver(const QString& numerator, const QString& denominator);

struct FractionText {
    QString numerator;   // centred
    QString denominator;
};

FractionText fractionPattern(int numOrder, int denomOrder, bool discrete);

// 625 x order + 750 twips, plus 200 x (order - 9) from order 10 on.
int fractionBarEndTwips(int denomOrder);

// Twips are 1/1440 inch; rounded to the nearest pixel.
int twipsToPixels(int twips, int logicalDpi);

// A horizontal line from startTwips to endTwips across its own width, at
// its top edge; its extent in twips is kept for whoever needs to read it.
class FractionBar : public QWidget {
    Q_OBJECT
public:
    FractionBar(int startTwips, int endTwips, QWidget* parent = nullptr);

    void setEndTwips(int endTwips);
    int startTwips() const { return m_startTwips; }
    int endTwips() const { return m_endTwips; }
    int startPixels() const;
    int endPixels() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_startTwips;
    int m_endTwips;
};

// Shows the fraction of these orders in the two labels and moves the bar's
// right end to fractionBarEndTwips(denomOrder).
void showFraction(QLabel* numerator, FractionBar* bar, QLabel* denominator, int numOrder, int denomOrder,
                  bool discrete);

// Numerator over bar over denominator, the labels' text starting where the
// bar does.
QVBoxLayout* fractionLayout(QLabel* numerator, FractionBar* bar, QLabel* denominator);

} // namespace zelk
