#include "trend/decimation.h"

#include <algorithm>
#include <cmath>

namespace zelk {
namespace {

// The first index at or after `from` whose time is at or after `timeMs`:
// doubling steps from `from`, then halving, so a column a few points past
// the last costs a few reads, not a search of the whole tier.
int lowerBoundFrom(const TrendRing& tier, int from, double timeMs)
{
    const int size = tier.size();
    if (from >= size || static_cast<double>(tier.timeAt(from)) >= timeMs)
        return from;
    int below = from; // time before timeMs
    int step = 1;
    int above = from + 1;
    while (above < size && static_cast<double>(tier.timeAt(above)) < timeMs) {
        below = above;
        step *= 2;
        above = std::min(size, from + step);
    }
    // time(below) < timeMs <= time(above), or above == size
    while (above - below > 1) {
        const int middle = below + (above - below) / 2;
        if (static_cast<double>(tier.timeAt(middle)) < timeMs)
            below = middle;
        else
            above = middle;
    }
    return above;
}

} // namespace

void Decimation::setWindow(const TrendRing& tier, double fromMs, double toMs, int columns)
{
    if (columns < 1)
        columns = 1;
    m_starts.resize(static_cast<std::size_t>(columns) + 1);
    const double width = (toMs - fromMs) / columns;
    m_starts[0] = tier.lowerBound(fromMs);
    for (int c = 1; c < columns; ++c)
        m_starts[static_cast<std::size_t>(c)] =
            lowerBoundFrom(tier, m_starts[static_cast<std::size_t>(c) - 1], fromMs + width * c);
    // Times are whole ms: the first past toMs ends the window.
    m_starts[static_cast<std::size_t>(columns)] =
        lowerBoundFrom(tier, m_starts[static_cast<std::size_t>(columns) - 1], std::floor(toMs) + 1.0);
    m_before = m_starts[0] - 1;
    m_after = m_starts[static_cast<std::size_t>(columns)] < tier.size() ? m_starts[static_cast<std::size_t>(columns)] : -1;
}

namespace {

// The column's first and last value, where the line enters and leaves it.
void ends(const TrendRing& tier, int signal, int first, int end, ColumnSpan& span)
{
    span.first = tier.lowAt(signal, first);
    span.last = tier.highAt(signal, end - 1);
    if (!std::isfinite(span.first))
        span.first = span.low;
    if (!std::isfinite(span.last))
        span.last = span.high;
}

} // namespace

void Decimation::spans(const TrendRing& tier, const std::vector<int>& signals, ColumnSpan* out) const
{
    const int count = columns();
    int needed = 0;
    for (int signal : signals)
        needed = std::max(needed, signal + 1);
    float low[MaxTrendSignals];
    float high[MaxTrendSignals];
    for (int c = 0; c < count; ++c) {
        const int first = begin(c);
        const int end = begin(c + 1);
        if (first < end)
            tier.ranges(needed, first, end, low, high);
        for (std::size_t k = 0; k < signals.size(); ++k) {
            ColumnSpan& span = out[k * static_cast<std::size_t>(count) + static_cast<std::size_t>(c)];
            const int signal = signals[k];
            span.any = first < end && signal >= 0 && signal < MaxTrendSignals && low[signal] <= high[signal];
            if (!span.any)
                continue;
            span.low = low[signal];
            span.high = high[signal];
            ends(tier, signal, first, end, span);
        }
    }
}

void Decimation::spans(const TrendRing& tier, int signal, ColumnSpan* out) const
{
    const int count = columns();
    for (int c = 0; c < count; ++c) {
        ColumnSpan& span = out[c];
        const int first = begin(c);
        const int end = begin(c + 1);
        span.any = first < end && tier.range(signal, first, end, span.low, span.high);
        if (span.any)
            ends(tier, signal, first, end, span);
    }
}

} // namespace zelk
