// Min/max per pixel column: what a column of pixels can show of the points
// that fall into it, so drawing costs the width of the plot, not the number
// of points held.
#pragma once

#include "trend/trend_store.h"

#include <vector>

namespace zelk {

// One column of one signal: the first and last value in it (so the line
// joins its neighbours where the signal really went) and the range between.
struct ColumnSpan {
    float first = 0;
    float low = 0;
    float high = 0;
    float last = 0;
    bool any = false;
};

class Decimation {
public:
    // Splits [fromMs, toMs] into `columns` equal columns of `tier`'s points;
    // a point at toMs falls into the last column.
    void setWindow(const TrendRing& tier, double fromMs, double toMs, int columns);

    int columns() const { return static_cast<int>(m_starts.size()) - 1; }
    // Points [begin(c), begin(c + 1)) fall into column c.
    int begin(int column) const { return m_starts[static_cast<std::size_t>(column)]; }
    // The newest point before the window and the oldest after it, or -1:
    // lines run on to the edges instead of stopping at the last column hit.
    int before() const { return m_before; }
    int after() const { return m_after; }

    // Fills out[0 .. columns-1] for `signal` of the tier given to setWindow.
    void spans(const TrendRing& tier, int signal, ColumnSpan* out) const;
    // The same for several signals at once, signals[k]'s columns at
    // out[k * columns()]: each column's blocks are read once for all.
    void spans(const TrendRing& tier, const std::vector<int>& signals, ColumnSpan* out) const;

private:
    std::vector<int> m_starts;
    int m_before = -1;
    int m_after = -1;
};

} // namespace zelk
