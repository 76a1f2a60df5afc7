// The caution text that both matrix dialogs show.
#pragma once

#include <QString>

namespace zelk::multi {

// The caution of both matrix dialogs: two paragraphs, the second on a line
// of its own.
QString matrixCautionText();

} // namespace zelk::multi
