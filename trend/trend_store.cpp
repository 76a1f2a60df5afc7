#include "trend/trend_store.h"

#include "engine/fixed_name.h"

#include <cmath>
#include <cstring>

namespace zelk {

TrendRing::TrendRing(int capacity, bool ranged)
    : m_capacity(capacity > 0 ? capacity : 1)
    , m_time(new std::int32_t[static_cast<std::size_t>(m_capacity)]())
    , m_lowData(new float[offset(MaxTrendSignals)]())
{
    m_low = m_lowData.get();
    if (ranged) {
        m_highData.reset(new float[offset(MaxTrendSignals)]());
        m_high = m_highData.get();
    } else {
        m_high = m_low;
    }
}

int TrendRing::lowerBound(double timeMs) const
{
    int first = 0;
    int count = m_size;
    while (count > 0) {
        const int half = count / 2;
        if (static_cast<double>(timeAt(first + half)) < timeMs) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

namespace {

// NaN never passes the comparisons; infinities are left out by the caller's
// check, so one unstable signal cannot flatten the others' scale.
void widen(const float* low, const float* high, int count, float& lo, float& hi)
{
    for (int i = 0; i < count; ++i) {
        if (low[i] < lo)
            lo = low[i];
        if (high[i] > hi)
            hi = high[i];
    }
}

bool finiteRange(float lo, float hi) { return std::isfinite(lo) && std::isfinite(hi) && lo <= hi; }

} // namespace

bool TrendRing::range(int signal, int first, int last, float& low, float& high) const
{
    if (first < 0)
        first = 0;
    if (last > m_size)
        last = m_size;
    if (first >= last)
        return false;
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    const float* lows = m_low + offset(signal);
    const float* highs = m_high + offset(signal);
    const int begin = slot(first);
    const int count = last - first;
    const int head = std::min(count, m_capacity - begin); // up to the ring's end
    widen(lows + begin, highs + begin, head, lo, hi);
    widen(lows, highs, count - head, lo, hi);
    if (!finiteRange(lo, hi) && (std::isinf(lo) || std::isinf(hi))) {
        // Rare: an infinite value, or nothing but NaN. Look again, finite only.
        lo = std::numeric_limits<float>::max();
        hi = -std::numeric_limits<float>::max();
        bool any = false;
        for (int i = first; i < last; ++i) {
            const float l = lowAt(signal, i);
            const float h = highAt(signal, i);
            if (std::isfinite(l)) {
                lo = std::min(lo, l);
                hi = std::max(hi, l);
                any = true;
            }
            if (std::isfinite(h)) {
                lo = std::min(lo, h);
                hi = std::max(hi, h);
                any = true;
            }
        }
        if (!any)
            return false;
    }
    low = lo;
    high = hi;
    return true;
}

void TrendRing::clear()
{
    m_first = 0;
    m_size = 0;
    m_dropped = false;
}

void TrendRing::push(std::int32_t timeMs, const float* values, int count)
{
    int at;
    if (m_size < m_capacity) {
        at = slot(m_size);
        ++m_size;
    } else {
        at = m_first;
        m_first = m_first + 1 == m_capacity ? 0 : m_first + 1;
        m_dropped = true;
    }
    m_time[at] = timeMs;
    for (int s = 0; s < count; ++s) {
        m_low[offset(s) + at] = values[s];
        m_high[offset(s) + at] = values[s];
    }
}

void TrendRing::widenNewest(const float* values, int count)
{
    if (m_size == 0)
        return;
    const int at = slot(m_size - 1);
    for (int s = 0; s < count; ++s) {
        const float v = values[s];
        if (!std::isfinite(v))
            continue;
        float& lo = m_low[offset(s) + at];
        float& hi = m_high[offset(s) + at];
        if (!std::isfinite(lo) || v < lo)
            lo = v;
        if (!std::isfinite(hi) || v > hi)
            hi = v;
    }
}

TrendStore::TrendStore(int capacity)
    : m_fine(capacity, false)
    , m_coarse(capacity, true)
{
}

bool TrendStore::sameSignals(const IoSnapshot& row) const
{
    return clampCount(row.NumIoInputs, MaxInputs) == m_inputs && clampCount(row.NumIoOutputs, MaxOutputs) == m_outputs
        && std::memcmp(row.IoInputNames, m_inputNames, sizeof(FixedName) * static_cast<std::size_t>(m_inputs)) == 0
        && std::memcmp(row.IoOutputNames, m_outputNames, sizeof(FixedName) * static_cast<std::size_t>(m_outputs)) == 0;
}

void TrendStore::startTrace(const IoSnapshot& row)
{
    m_fine.clear();
    m_coarse.clear();
    m_inputs = clampCount(row.NumIoInputs, MaxInputs);
    m_outputs = clampCount(row.NumIoOutputs, MaxOutputs);
    std::memcpy(m_inputNames, row.IoInputNames, sizeof m_inputNames);
    std::memcpy(m_outputNames, row.IoOutputNames, sizeof m_outputNames);
    m_names.clear();
    for (int i = 0; i < m_inputs; ++i)
        m_names << fixedText(m_inputNames[i]);
    for (int j = 0; j < m_outputs; ++j)
        m_names << fixedText(m_outputNames[j]);
    ++m_traces;
}

TrendStore::Appended TrendStore::append(const IoSnapshot& row)
{
    Appended appended = Appended::Point;
    if (m_traces == 0 || (!m_fine.empty() && row.TimeMs < newestTimeMs()) || !sameSignals(row)) {
        startTrace(row);
        appended = Appended::NewTrace;
    }
    float values[MaxTrendSignals];
    std::memcpy(values, row.IoInputValues, sizeof(float) * static_cast<std::size_t>(m_inputs));
    std::memcpy(values + m_inputs, row.IoOutputValues, sizeof(float) * static_cast<std::size_t>(m_outputs));
    const int count = signalCount();
    m_fine.push(row.TimeMs, values, count);

    // Floor division, so times before 0 fall into their own buckets too.
    const std::int32_t bucket = row.TimeMs >= 0 ? row.TimeMs / CoarseBucketMs
                                                : -((-row.TimeMs + CoarseBucketMs - 1) / CoarseBucketMs);
    if (m_coarse.empty() || bucket != m_bucket) {
        m_coarse.push(row.TimeMs, values, count);
        m_bucket = bucket;
    } else {
        m_coarse.widenNewest(values, count);
    }
    return appended;
}

std::int32_t TrendStore::oldestTimeMs() const
{
    if (m_fine.empty())
        return 0;
    return m_fine.wrapped() ? m_coarse.timeAt(0) : m_fine.timeAt(0);
}

std::int32_t TrendStore::newestTimeMs() const { return m_fine.empty() ? 0 : m_fine.timeAt(m_fine.size() - 1); }

const TrendRing& TrendStore::tierFrom(double fromMs) const
{
    if (!m_fine.wrapped() || m_fine.empty() || static_cast<double>(m_fine.timeAt(0)) <= fromMs)
        return m_fine;
    return m_coarse;
}

bool TrendStore::valueAt(int signal, double timeMs, Reading& reading) const
{
    if (signal < 0 || signal >= signalCount())
        return false;
    const double after = std::floor(timeMs) + 1.0; // first whole ms past timeMs
    const TrendRing& tier = tierFrom(timeMs);
    const int index = tier.lowerBound(after) - 1;
    if (index < 0)
        return false;
    reading.low = tier.lowAt(signal, index);
    reading.high = tier.highAt(signal, index);
    reading.exact = &tier == &m_fine;
    return true;
}

} // namespace zelk
