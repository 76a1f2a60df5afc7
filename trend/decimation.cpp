#include "trend/decimation.h"

#include <cmath>

namespace zelk {

void Decimation::setWindow(const TrendRing& tier, double fromMs, double toMs, int columns)
{
    if (columns < 1)
        columns = 1;
    m_starts.resize(static_cast<std::size_t>(columns) + 1);
    const double width = (toMs - fromMs) / columns;
    m_starts[0] = tier.lowerBound(fromMs);
    for (int c = 1; c < columns; ++c)
        m_starts[static_cast<std::size_t>(c)] = tier.lowerBound(fromMs + width * c);
    // Times are whole ms: the first past toMs ends the window.
    m_starts[static_cast<std::size_t>(columns)] = tier.lowerBound(std::floor(toMs) + 1.0);
    m_before = m_starts[0] - 1;
    m_after = m_starts[static_cast<std::size_t>(columns)] < tier.size() ? m_starts[static_cast<std::size_t>(columns)] : -1;
}

void Decimation::spans(const TrendRing& tier, int signal, ColumnSpan* out) const
{
    const int count = columns();
    for (int c = 0; c < count; ++c) {
        ColumnSpan& span = out[c];
        const int first = begin(c);
        const int end = begin(c + 1);
        span.any = first < end && tier.range(signal, first, end, span.low, span.high);
        if (!span.any)
            continue;
        span.first = tier.lowAt(signal, first);
        span.last = tier.highAt(signal, end - 1);
        if (!std::isfinite(span.first))
            span.first = span.low;
        if (!std::isfinite(span.last))
            span.last = span.high;
    }
}

} // namespace zelk
