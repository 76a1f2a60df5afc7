/*
 * Turns typed text into roots and collects them in an array the caller owns, with a display text
 * that grows along with the count.
 */
#include "plant/pole_list.h"

#include "engine/number_text.h"

namespace zelk {

QString rootListText(const ZpkRoot& root)
{
    return QLatin1Char('(') + intToText(root.Real) + QLatin1Char('+') + intToText(root.Complex)
        + QStringLiteral("i) ");
}

std::optional<ZpkRoot> readRoot(const QString& realText, const QString& complexText)
{
    const auto complex = textToInt(complexText);
    const auto real = textToInt(realText);
    if (!complex || !real)
        return std::nullopt;
    return ZpkRoot{*real, *complex};
}

void RootList::restart()
{
    // Roots already in the caller's array stay there until add() overwrites them; only the count
    // says which entries are valid.
    m_count = 0;
    m_text = m_heading;
}

bool RootList::add(ZpkRoot (&roots)[MaxRoots], const ZpkRoot& root)
{
    if (full())
        return false;
    // The count doubles as the next free index, so it is raised only after the store.
    roots[m_count] = root;
    m_text += rootListText(root);
    ++m_count;
    return true;
}

} // namespace zelk
