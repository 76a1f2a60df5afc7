#include "engine/fixed_name.h"

#include <QByteArray>
#include <QList>

namespace zelk {

FixedName toFixedName(const QString& text, NameForm form)
{
    // Walk code points, not UTF-16 units, so a character outside the Basic
    // Multilingual Plane is one '?' and not two.
    QByteArray bytes;
    bytes.reserve(NameWidth);
    for (const uint codePoint : text.toUcs4()) {
        if (bytes.size() == NameWidth)
            break;
        bytes.append(codePoint <= 0xFF ? static_cast<char>(codePoint) : '?');
    }
    FixedName name;
    writeNameBytes(name, std::string_view(bytes.constData(), std::size_t(bytes.size())), form);
    return name;
}

void writeFixedName(FixedName& field, const QString& text, NameForm form)
{
    field = toFixedName(text, form);
}

QString fixedText(const char* bytes, int width)
{
    return QString::fromLatin1(bytes, qsizetype(fieldTextLength(bytes, std::size_t(width))));
}

} // namespace zelk
