// Text <-> the 9-byte name fields of the engine records, for QString; the
// byte rule itself is abi/fixed_name.h.
#pragma once

#include "abi/fixed_name.h"

#include <QString>

namespace zelk {

// The name's characters as Latin-1 bytes (a character outside it becomes
// '?'), cut at 9, then space padded. Terminated appends one NUL before the
// padding, so a name of 9 or more characters has no NUL either way.
FixedName toFixedName(const QString& text, NameForm form);
void writeFixedName(FixedName& field, const QString& text, NameForm form);

// As shown on screen: the bytes up to the first NUL, or all of them,
// trailing spaces included. Works for any fixed-width text field.
QString fixedText(const char* bytes, int width);
inline QString fixedText(const FixedName& name) { return fixedText(name.Bytes, NameWidth); }

} // namespace zelk
