#include "engine/fixed_name.h"

#include <QList>

#include <cstring>

namespace zelk {

FixedName toFixedName(const QString& text, NameForm form)
{
    FixedName name;
    std::memset(name.Bytes, ' ', NameWidth);
    int length = 0;
    // Walk code points, not UTF-16 units, so a character outside the Basic
    // Multilingual Plane is one '?' and not two.
    for (const uint codePoint : text.toUcs4()) {
        if (length == NameWidth)
            break;
        name.Bytes[length++] = codePoint <= 0xFF ? static_cast<char>(codePoint) : '?';
    }
    if (form == NameForm::Terminated && length < NameWidth)
        name.Bytes[length] = '\0';
    return name;
}

void writeFixedName(FixedName& field, const QString& text, NameForm form)
{
    field = toFixedName(text, form);
}

QString fixedText(const char* bytes, int width)
{
    const void* nul = std::memchr(bytes, '\0', static_cast<std::size_t>(width));
    const auto length = nul ? static_cast<const char*>(nul) - bytes : width;
    return QString::fromLatin1(bytes, length);
}

} // namespace zelk
