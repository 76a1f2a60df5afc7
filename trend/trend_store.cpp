/*
 * Keeps a bounded record of signal values over time and answers value and range queries on it. A
 * snapshot enters through append, which starts a new trace where needed, pushes the row into the
 * full-rate ring, and then pushes or widens a point in the 250 ms ring. Both kinds of write
 * rebuild the min/max blocks above the touched slot, and cover picks such blocks out again so that
 * a long span is read in few steps. The binary search relies on times that do not decrease within
 * a trace, which append ensures by starting over on an earlier time.
 */
#include "trend/trend_store.h"

#include "engine/fixed_name.h"
#include "trend/decimation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <cstring>

namespace zelk {

// A capacity of zero or less becomes 1, so slot arithmetic has a slot to work on. The arrays are
// sized from m_capacity, which must therefore stay declared ahead of them.
TrendRing::TrendRing(int capacity, bool ranged)
    : m_capacity(capacity > 0 ? capacity : 1)
    , m_time(new std::int32_t[static_cast<std::size_t>(m_capacity)]())
    , m_lowData(new float[point(m_capacity, 0)]())
{
    m_low = m_lowData.get();
    // Without ranges both pointers share one array, so the reading and writing code needs no
    // branch on the kind of tier.
    if (ranged) {
        m_highData.reset(new float[point(m_capacity, 0)]());
        m_high = m_highData.get();
    } else {
        m_high = m_low;
    }
    std::size_t total = 0;
    // Levels are laid out one after another in a shared array, and block counts are rounded up. A
    // capacity of 10 gives level 2 three blocks from offset 0 and level 3 two blocks from offset
    // 3, five in all.
    for (int level = FirstLevel; level < 31 && (1 << level) <= m_capacity; ++level) {
        m_topLevel = level;
        m_levelStart[level] = total;
        m_levelBlocks[level] = (m_capacity + (1 << level) - 1) >> level;
        total += static_cast<std::size_t>(m_levelBlocks[level]);
    }
    m_blockLow.reset(new float[total * MaxTrendSignals + 1]());
    m_blockHigh.reset(new float[total * MaxTrendSignals + 1]());
}

// Binary search over ring indices, not slots. With times 10, 20, 20, 30 and timeMs 20 it returns
// 1, the first of the equal times.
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

// Four floats handled as one value; comparing two of them gives a mask per lane, and ?: then
// chooses lane by lane.
typedef float Lanes __attribute__((vector_size(16)));
static_assert(MaxTrendSignals % 4 == 0, "a block's signals are whole vectors");

// An empty range starts inverted, so the first finite value replaces both ends, and low > high
// afterwards means that nothing finite was found.
constexpr float NoLow = std::numeric_limits<float>::infinity();
constexpr float NoHigh = -std::numeric_limits<float>::infinity();

// What a point adds to a range: its finite low and high; where one of them
// is not finite the other stands for both, and a point with neither adds
// nothing. So one unstable signal cannot flatten the others' scale.
inline void take(float low, float high, float& lo, float& hi)
{
    const bool lowFinite = std::isfinite(low);
    const bool highFinite = std::isfinite(high);
    if (!lowFinite && !highFinite)
        return;
    const float l = lowFinite ? low : high;
    const float h = highFinite ? high : low;
    lo = std::min(lo, l);
    hi = std::max(hi, h);
}

// The same for four signals side by side (x - x is 0 for finite x only).
inline void take(Lanes low, Lanes high, Lanes& lo, Lanes& hi)
{
    // Lanes with neither end finite get +infinity as low and, through -none, -infinity as high,
    // which leave the running range unchanged.
    const Lanes none = {NoLow, NoLow, NoLow, NoLow};
    const auto lowFinite = low - low == Lanes{};
    const auto highFinite = high - high == Lanes{};
    const Lanes l = lowFinite ? low : highFinite ? high : none;
    const Lanes h = highFinite ? high : lowFinite ? low : -none;
    lo = l < lo ? l : lo;
    hi = h > hi ? h : hi;
}

} // namespace

// Every block holding `slot` again, from the slots (the first level) or
// from its two halves: the blocks reflect whatever the slots hold, so a
// block is right once its last slot has been written.
void TrendRing::updateBlocks(int slot, int count)
{
    if (m_topLevel < FirstLevel)
        return; // a ring too small for a block
    {
        // The last block may be short: with a capacity of 10, slot 9 gives begin 8 and end 10.
        const int begin = (slot >> FirstLevel) << FirstLevel;
        const int end = std::min(begin + (1 << FirstLevel), m_capacity);
        float* lo = m_blockLow.get() + blockAt(FirstLevel, slot >> FirstLevel);
        float* hi = m_blockHigh.get() + blockAt(FirstLevel, slot >> FirstLevel);
        for (int s = 0; s < count; ++s) {
            float l = NoLow;
            float h = NoHigh;
            for (int i = begin; i < end; ++i)
                take(m_low[point(i, s)], m_high[point(i, s)], l, h);
            lo[s] = l;
            hi[s] = h;
        }
    }
    // Goes upwards one level at a time, because each level is computed from the one just below it,
    // which must already be current.
    for (int level = FirstLevel + 1; level <= m_topLevel; ++level) {
        const int block = slot >> level;
        const int half = block * 2;
        // Rounded-up block counts can leave a last block with one half. With a capacity of 10,
        // block 1 of level 3 has half 2 but no half 3.
        const bool second = half + 1 < m_levelBlocks[level - 1];
        const float* lowHalves = m_blockLow.get() + blockAt(level - 1, half);
        const float* highHalves = m_blockHigh.get() + blockAt(level - 1, half);
        float* lo = m_blockLow.get() + blockAt(level, block);
        float* hi = m_blockHigh.get() + blockAt(level, block);
        for (int s = 0; s < count; ++s) {
            // The second half is the next block of the level below, so its value for the same
            // signal lies MaxTrendSignals floats further on.
            lo[s] = second ? std::min(lowHalves[s], lowHalves[s + MaxTrendSignals]) : lowHalves[s];
            hi[s] = second ? std::max(highHalves[s], highHalves[s + MaxTrendSignals]) : highHalves[s];
        }
    }
}

// Calls slots(begin, end) and block(offset of its signals) for a cover of
// the indices [first, last): the span as one or two runs of slots (it may
// wrap at the ring's end); in each, the largest aligned block that starts
// at the run's next slot and ends within it, or the slots up to the next
// first-level block where none does. Twice the log of the span's length
// calls at most.
template <class Slots, class Block>
void TrendRing::cover(int first, int last, Slots&& slots, Block&& block) const
{
    // Callers clamp first and last to the stored points and skip empty spans. With a capacity of
    // 10, six points from slot 7 become the runs [7, 10) and [0, 3).
    const int begin = slot(first);
    const int count = last - first;
    const int head = std::min(count, m_capacity - begin);
    const int runs[2][2] = {{begin, begin + head}, {0, count - head}};
    for (const auto& run : runs) {
        int at = run[0];
        const int end = run[1];
        while (at < end) {
            // The largest power of two that still fits in the run; the trailing zero bits of the
            // slot then limit it to an aligned block. In a ring of 16 the run [3, 14) is read as
            // slot 3, blocks [4, 8) and [8, 12), then slots 12 and 13.
            const int fits = std::bit_width(static_cast<unsigned>(end - at)) - 1;
            const int aligned = at == 0 ? m_topLevel : std::countr_zero(static_cast<unsigned>(at));
            const int level = std::min({fits, aligned, m_topLevel});
            if (level < FirstLevel) {
                // Stops at the next multiple of 4, where a block may start again, or at the run's
                // end if that comes first.
                const int next = std::min(end, (at | ((1 << FirstLevel) - 1)) + 1);
                slots(at, next);
                at = next;
                continue;
            }
            block(blockAt(level, at >> level));
            at += 1 << level;
        }
    }
}

bool TrendRing::range(int signal, int first, int last, float& low, float& high) const
{
    first = std::max(first, 0);
    last = std::min(last, m_size);
    if (first >= last)
        return false;
    float lo = NoLow;
    float hi = NoHigh;
    cover(
        first, last,
        [&](int begin, int end) {
            for (int i = begin; i < end; ++i)
                take(m_low[point(i, signal)], m_high[point(i, signal)], lo, hi);
        },
        [&](std::size_t at) {
            // A block without finite values holds the inverted range, so it changes nothing here.
            lo = std::min(lo, m_blockLow[at + static_cast<std::size_t>(signal)]);
            hi = std::max(hi, m_blockHigh[at + static_cast<std::size_t>(signal)]);
        });
    // Still inverted, so the span held no finite value; low and high are left as the caller had
    // them.
    if (lo > hi)
        return false;
    low = lo;
    high = hi;
    return true;
}

void TrendRing::ranges(int count, int first, int last, float* low, float* high) const
{
    // Keeps the final copy within the local arrays. The loops work on all MaxTrendSignals in whole
    // vectors, and just the first count results are handed out.
    count = std::clamp(count, 0, MaxTrendSignals);
    float lo[MaxTrendSignals];
    float hi[MaxTrendSignals];
    std::fill(lo, lo + MaxTrendSignals, NoLow);
    std::fill(hi, hi + MaxTrendSignals, NoHigh);
    first = std::max(first, 0);
    last = std::min(last, m_size);
    if (first < last)
        cover(
            first, last,
            [&](int begin, int end) {
                for (int i = begin; i < end; ++i)
                    for (int s = 0; s < MaxTrendSignals; s += 4) {
                        Lanes l, h, pl, ph;
                        // Copied in and out because a float array need not have the 16-byte
                        // alignment that a direct vector access expects.
                        std::memcpy(&l, lo + s, sizeof l);
                        std::memcpy(&h, hi + s, sizeof h);
                        std::memcpy(&pl, m_low + point(i, s), sizeof pl);
                        std::memcpy(&ph, m_high + point(i, s), sizeof ph);
                        take(pl, ph, l, h);
                        std::memcpy(lo + s, &l, sizeof l);
                        std::memcpy(hi + s, &h, sizeof h);
                    }
            },
            [&](std::size_t at) {
                // All of them, four at a time.
                for (int s = 0; s < MaxTrendSignals; s += 4) {
                    Lanes l, h, bl, bh;
                    std::memcpy(&l, lo + s, sizeof l);
                    std::memcpy(&h, hi + s, sizeof h);
                    std::memcpy(&bl, m_blockLow.get() + at + static_cast<std::size_t>(s), sizeof bl);
                    std::memcpy(&bh, m_blockHigh.get() + at + static_cast<std::size_t>(s), sizeof bh);
                    // No test for finite values is needed, since blocks were built from finite
                    // values or hold the inverted range.
                    l = bl < l ? bl : l;
                    h = bh > h ? bh : h;
                    std::memcpy(lo + s, &l, sizeof l);
                    std::memcpy(hi + s, &h, sizeof h);
                }
            });
    std::copy(lo, lo + count, low);
    std::copy(hi, hi + count, high);
}

void TrendRing::clear()
{
    // Old values and blocks stay in memory but are out of reach: cover uses a block only if all
    // its slots lie in the span, and by then they have been written again.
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
        // A full ring overwrites its oldest slot and moves the start on by one, so index 0 is now
        // the next oldest point and the size stays at capacity.
        at = m_first;
        m_first = m_first + 1 == m_capacity ? 0 : m_first + 1;
        m_dropped = true;
    }
    m_time[at] = timeMs;
    for (int s = 0; s < count; ++s) {
        m_low[point(at, s)] = values[s];
        m_high[point(at, s)] = values[s];
    }
    updateBlocks(at, count);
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
        // A stored end that is not finite gives way to the first finite value: a point begun with
        // NaN and widened with 5 becomes 5 to 5.
        float& lo = m_low[point(at, s)];
        float& hi = m_high[point(at, s)];
        if (!std::isfinite(lo) || v < lo)
            lo = v;
        if (!std::isfinite(hi) || v > hi)
            hi = v;
    }
    updateBlocks(at, count);
}

TrendStore::TrendStore(int capacity)
    : m_fine(capacity, false)
    , m_coarse(capacity, true)
{
}

bool TrendStore::sameSignals(const IoSnapshot& row) const
{
    // The counts are compared first, so the name comparisons that follow cover equally many names
    // on both sides, byte for byte.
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
    // Also tells append that a trace exists; at 0 the next row starts one whatever it holds.
    ++m_traces;
}

TrendStore::Appended TrendStore::append(const IoSnapshot& row)
{
    Appended appended = Appended::Point;
    // A row with the same time as the newest stays in the trace as a further point.
    if (m_traces == 0 || (!m_fine.empty() && row.TimeMs < newestTimeMs()) || !sameSignals(row)) {
        startTrace(row);
        appended = Appended::NewTrace;
    }
    float values[MaxTrendSignals];
    std::memcpy(values, row.IoInputValues, sizeof(float) * static_cast<std::size_t>(m_inputs));
    // Outputs follow directly after the inputs in use, so output j is signal m_inputs + j.
    std::memcpy(values + m_inputs, row.IoOutputValues, sizeof(float) * static_cast<std::size_t>(m_outputs));
    const int count = signalCount();
    m_fine.push(row.TimeMs, values, count);

    // Floor division, so times before 0 fall into their own buckets too.
    const std::int32_t bucket = row.TimeMs >= 0 ? row.TimeMs / CoarseBucketMs
                                                : -((-row.TimeMs + CoarseBucketMs - 1) / CoarseBucketMs);
    // The empty check is needed because m_bucket outlives a cleared ring. Times 0 to 249 share
    // bucket 0, and -250 to -1 share bucket -1. The point keeps the time of its first row, not the
    // start of the bucket.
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
    // Once full-rate rows have been dropped, the coarse tier reaches at least as far back, as it
    // takes at most one point per row.
    return m_fine.wrapped() ? m_coarse.timeAt(0) : m_fine.timeAt(0);
}

std::int32_t TrendStore::newestTimeMs() const { return m_fine.empty() ? 0 : m_fine.timeAt(m_fine.size() - 1); }

const TrendRing& TrendStore::tierFrom(double fromMs) const
{
    // Until it drops a row the full-rate tier holds the whole trace, so it serves even a time
    // before the first row.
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
    // One before the first later row is the newest row at or before timeMs. For 12.4 the search
    // looks for 13, so of several rows at 12 the last is taken.
    const int index = tier.lowerBound(after) - 1;
    if (index < 0)
        return false;
    reading.low = tier.lowAt(signal, index);
    reading.high = tier.highAt(signal, index);
    reading.exact = &tier == &m_fine;
    return true;
}

void TrendStore::columnSpans(int signal, double fromMs, double toMs, int columns, ColumnSpan* out) const
{
    // Chosen once from the left edge, so all columns of a redraw come from the same tier.
    const TrendRing& tier = tierFrom(fromMs);
    Decimation decimation;
    decimation.setWindow(tier, fromMs, toMs, columns);
    decimation.spans(tier, signal, out);
}

} // namespace zelk
