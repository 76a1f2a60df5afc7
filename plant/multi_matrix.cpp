/*
 * Supplies the caution as plain text with one line feed between its paragraphs; breaking the lines
 * further is left to the label that shows it.
 */
#include "plant/multi_matrix.h"

namespace zelk::multi {

QString matrixCautionText()
{
    // The state limit is written out in the wording and follows no constant.
    return QStringLiteral(
               "Take Caution when defining a plant by this method.  The total order of all of the "
               "transfer functions added together must not exceed the maximum number of states "
               "(12).  The 'is discrete' flag and the frequency must be set before entering any "
               "transfer functions.")
        + QLatin1Char('\n')
        + QStringLiteral("Outputs make up the rows of the matrix, Inputs make up the columns.  "
                         "Make sure that they match properly.");
}

} // namespace zelk::multi
