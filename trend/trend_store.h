// The trend's memory: the plant's inputs and outputs over time, bounded.
//
// Two tiers, both rings allocated once: every row as it came (the last
// `capacity` rows), and one min/max point per 250 ms of run time (the last
// `capacity` of those, close to seven hours), so a long span still has its
// peaks after the full-rate tier has let go of them. Appending never
// allocates; a day-long run neither grows memory nor slows the redraw.
//
// Each tier also keeps the lowest and highest finite value of every aligned
// block of 4, 8, 16, ... of its slots, brought up to date as a point is
// written, so the range of any span reads a few blocks (twice the log of
// its length at most) and a redraw costs its columns, not its points.
//
// One trace at a time: a row whose time lies before the last one (the run
// was restarted) or whose signals differ (another plant) starts a new trace
// and drops the old one.
#pragma once

#include "abi/records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace zelk {

inline constexpr int MaxTrendSignals = MaxInputs + MaxOutputs;

struct ColumnSpan;

// One tier: a ring of points, each a time in ms and, per signal, the lowest
// and the highest value it stands for (the same value in the full-rate tier).
class TrendRing {
public:
    TrendRing(int capacity, bool ranged);

    int capacity() const { return m_capacity; }
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool wrapped() const { return m_dropped; } // has let go of its oldest points

    std::int32_t timeAt(int index) const { return m_time[slot(index)]; }
    float lowAt(int signal, int index) const { return m_low[point(slot(index), signal)]; }
    float highAt(int signal, int index) const { return m_high[point(slot(index), signal)]; }

    // The first index whose time is at or after `timeMs` (size() if none).
    int lowerBound(double timeMs) const;

    // The lowest and highest finite value of `signal` over the indices
    // [first, last); false when there is none. Reads blocks, not points.
    bool range(int signal, int first, int last, float& low, float& high) const;
    // The same for signals [0, count) at once, into low[] and high[]; a
    // signal without any has low > high.
    void ranges(int count, int first, int last, float* low, float* high) const;

    void clear();
    void push(std::int32_t timeMs, const float* values, int count);
    // Widens the newest point to take in `values` (ranged tier only).
    void widenNewest(const float* values, int count);

private:
    int slot(int index) const
    {
        const int s = m_first + index;
        return s >= m_capacity ? s - m_capacity : s;
    }
    // A slot's signals lie side by side, so the points a span starts and
    // ends with are a few cache lines for all signals.
    static std::size_t point(int slot, int signal)
    {
        return static_cast<std::size_t>(slot) * MaxTrendSignals + static_cast<std::size_t>(signal);
    }
    // Blocks of 2^level slots, from FirstLevel up to the largest that fits;
    // a block's signals lie side by side.
    static constexpr int FirstLevel = 2;
    std::size_t blockAt(int level, int block) const
    {
        return (m_levelStart[level] + static_cast<std::size_t>(block)) * MaxTrendSignals;
    }
    void updateBlocks(int slot, int count);
    template <class Slots, class Block>
    void cover(int first, int last, Slots&& slots, Block&& block) const;

    int m_capacity;
    int m_topLevel = FirstLevel - 1; // no blocks below a capacity of 4
    std::size_t m_levelStart[32]{};
    int m_levelBlocks[32]{};
    std::unique_ptr<float[]> m_blockLow;  // [level][block][signal]
    std::unique_ptr<float[]> m_blockHigh;
    int m_first = 0;
    int m_size = 0;
    bool m_dropped = false;
    std::unique_ptr<std::int32_t[]> m_time;
    std::unique_ptr<float[]> m_lowData;  // [slot][signal]
    std::unique_ptr<float[]> m_highData; // ranged tier only
    float* m_low = nullptr;
    float* m_high = nullptr; // == m_low in the full-rate tier
};

class TrendStore {
public:
    static constexpr int DefaultCapacity = 100000;
    static constexpr std::int32_t CoarseBucketMs = 250;

    explicit TrendStore(int capacity = DefaultCapacity);

    enum class Appended { Point, NewTrace };
    Appended append(const IoSnapshot& row);

    int inputCount() const { return m_inputs; }
    int outputCount() const { return m_outputs; }
    int signalCount() const { return m_inputs + m_outputs; }
    // Inputs first (0 .. inputCount-1), then outputs; names as the field reads.
    const QStringList& names() const { return m_names; }
    bool isInput(int signal) const { return signal < m_inputs; }
    int traceCount() const { return m_traces; }

    bool empty() const { return m_fine.empty(); }
    std::int32_t oldestTimeMs() const;
    std::int32_t newestTimeMs() const;

    const TrendRing& fine() const { return m_fine; }
    const TrendRing& coarse() const { return m_coarse; }
    // The tier that holds the span starting at `fromMs`: the full-rate one
    // while it still reaches back that far.
    const TrendRing& tierFrom(double fromMs) const;

    // The value of `signal` at `timeMs`: the newest row at or before it in
    // the full-rate tier; older than that, the low and high of the 250 ms
    // point. False when the trace holds nothing that old.
    struct Reading {
        float low = 0;
        float high = 0;
        bool exact = true; // low == high, from a row as it came
    };
    bool valueAt(int signal, double timeMs, Reading& reading) const;

    // `signal` over [fromMs, toMs] split into `columns` equal columns, from
    // the tier that holds fromMs: what each column holds of it, as a redraw
    // draws it (decimation.h), in out[0 .. columns-1]. Its cost is the
    // columns', whatever the number of points in the span.
    void columnSpans(int signal, double fromMs, double toMs, int columns, ColumnSpan* out) const;

private:
    bool sameSignals(const IoSnapshot& row) const;
    void startTrace(const IoSnapshot& row);

    TrendRing m_fine;
    TrendRing m_coarse;
    int m_inputs = 0;
    int m_outputs = 0;
    FixedName m_inputNames[MaxInputs]{};
    FixedName m_outputNames[MaxOutputs]{};
    QStringList m_names;
    int m_traces = 0;
    std::int32_t m_bucket = 0; // 250 ms bucket of the coarse tier's newest point
};

} // namespace zelk
