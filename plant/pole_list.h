// The pole and zero lists of the ZPK dialogs.
//
// Use: a RootList per list ("Poles:  " or "Zeros:  "); restart() at every
// show (or new cell), add() per Add press with the root read by readRoot().
// add() writes the root at the list's count into the record's array and
// appends its text; it refuses once MaxRoots (12) are in, so it never
// writes past the array. A caller disables its Add button when full().
#pragma once

#include "abi/records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace zelk {

inline const QString PolesListHeading = QStringLiteral("Poles:  ");
inline const QString ZerosListHeading = QStringLiteral("Zeros:  ");

// "(-2+3i) ": the "+" stands whatever the imaginary part's sign, so -4 gives
// "(1+-4i) ".
QString rootListText(const ZpkRoot& root);

// Both parts read as whole numbers (halves to even); nullopt when either
// is not a number, so nothing is stored.
std::optional<ZpkRoot> readRoot(const QString& realText, const QString& complexText);

class RootList {
public:
    explicit RootList(QString heading) : m_heading(std::move(heading)), m_text(m_heading) {}

    void restart();
    // Stores `root` at roots[count()]; false (and nothing changed) when full.
    bool add(ZpkRoot (&roots)[MaxRoots], const ZpkRoot& root);

    std::int16_t count() const { return m_count; }
    bool full() const { return m_count >= MaxRoots; }
    const QString& text() const { return m_text; }

private:
    QString m_heading;
    QString m_text;
    std::int16_t m_count = 0;
};

} // namespace zelk
