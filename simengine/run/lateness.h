// The run thread's timing book-keeping, all fixed-size so the thread fills
// it without allocating: the wake-up lateness of its steps, its late steps
// grouped into stalls, and how long to spin before each deadline.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace plexa {

// Wake-up lateness of the run's steps: 1 us bins up to 10 ms, the rest in
// the last bin (the maximum is kept exactly).
class LatenessHistogram {
public:
    static constexpr int Bins = 10000;

    void clear() noexcept
    {
        m_bins.fill(0);
        m_count = 0;
        m_maxNs = 0;
    }

    void add(std::int64_t ns) noexcept
    {
        ns = std::max<std::int64_t>(ns, 0);
        m_maxNs = std::max(m_maxNs, ns);
        ++m_bins[static_cast<std::size_t>(std::min<std::int64_t>(ns / 1000, Bins - 1))];
        ++m_count;
    }

    std::int64_t count() const noexcept { return m_count; }
    double maxUs() const noexcept { return static_cast<double>(m_maxNs) / 1000.0; }

    // Upper edge of the bin that holds quantile q, in microseconds.
    double quantileUs(double q) const noexcept
    {
        if (m_count == 0)
            return 0.0;
        const auto want = static_cast<std::int64_t>(q * static_cast<double>(m_count - 1)) + 1;
        std::int64_t seen = 0;
        for (int i = 0; i < Bins; ++i) {
            seen += static_cast<std::int64_t>(m_bins[static_cast<std::size_t>(i)]);
            if (seen >= want)
                return std::min(static_cast<double>(i + 1), maxUs());
        }
        return maxUs();
    }

private:
    std::array<std::uint64_t, Bins> m_bins{};
    std::int64_t m_count = 0;
    std::int64_t m_maxNs = 0;
};

// Late steps (ending after the next step's release) and the stalls they
// come in: one stall of the machine makes a run of consecutive late steps
// while the run catches up, and is one event however many steps it costs.
class StallCounter {
public:
    void clear() noexcept { *this = StallCounter{}; }

    // missedNs: the release the step should have ended by; endNs: when it did.
    void late(std::int64_t missedNs, std::int64_t endNs) noexcept
    {
        if (!m_inStall) {
            m_inStall = true;
            m_stallStartNs = missedNs;
            ++m_stalls;
        }
        m_stallEndNs = endNs;
        ++m_lateSteps;
    }

    void onTime() noexcept
    {
        if (!m_inStall)
            return;
        m_inStall = false;
        m_longestNs = std::max(m_longestNs, m_stallEndNs - m_stallStartNs);
    }

    std::int64_t lateSteps() const noexcept { return m_lateSteps; }
    std::int64_t stalls() const noexcept { return m_stalls; }
    // From the first missed release to the end of the last late step, the
    // stall still under way included.
    std::int64_t longestNs() const noexcept
    {
        return m_inStall ? std::max(m_longestNs, m_stallEndNs - m_stallStartNs) : m_longestNs;
    }

private:
    std::int64_t m_lateSteps = 0;
    std::int64_t m_stalls = 0;
    std::int64_t m_longestNs = 0;
    bool m_inStall = false;
    std::int64_t m_stallStartNs = 0;
    std::int64_t m_stallEndNs = 0;
};

// How long before each deadline the run thread stops sleeping and spins.
// A sleep ends late by however long the machine takes to wake the thread;
// spinning covers that, so the step starts on time, at the cost of a busy
// core. The spin is sized from the overshoot of the sleeps so far: its
// 99th percentile plus a margin, never more than the window. Counting a
// wake-up is O(1); the spin is re-sized every ResizeEvery wake-ups from a
// small histogram (1 us bins) that halves itself now and then, so the spin
// follows the machine as it gets busier or quieter.
class SpinSizer {
public:
    static constexpr int Bins = 128;
    static constexpr std::int64_t BinNs = 1000;
    static constexpr std::int64_t WarmUp = 64;        // wake-ups before the first sizing
    static constexpr std::int64_t ResizeEvery = 256;
    static constexpr std::int64_t HalveAt = 8192;     // wake-ups kept, roughly

    // adaptive false: always the whole window (the spin before sizing).
    void reset(std::int64_t windowNs, std::int64_t marginNs, bool adaptive) noexcept
    {
        m_bins.fill(0);
        m_count = 0;
        m_sinceResize = 0;
        m_windowNs = std::max<std::int64_t>(windowNs, 0);
        m_marginNs = std::max<std::int64_t>(marginNs, 0);
        m_adaptive = adaptive;
        m_spinNs = m_windowNs;
    }

    std::int64_t spinNs() const noexcept { return m_spinNs; }

    void addWake(std::int64_t overshootNs) noexcept
    {
        if (!m_adaptive)
            return;
        const std::int64_t bin = std::clamp<std::int64_t>(overshootNs / BinNs, 0, Bins - 1);
        ++m_bins[static_cast<std::size_t>(bin)];
        ++m_count;
        if (++m_sinceResize >= (m_count < ResizeEvery ? WarmUp : ResizeEvery))
            resize();
    }

private:
    void resize() noexcept
    {
        m_sinceResize = 0;
        const std::int64_t want = m_count - m_count / 100; // the 99th percentile
        std::int64_t seen = 0;
        int bin = 0;
        for (; bin < Bins - 1; ++bin) {
            seen += m_bins[static_cast<std::size_t>(bin)];
            if (seen >= want)
                break;
        }
        m_spinNs = std::min(m_windowNs, (bin + 1) * BinNs + m_marginNs);
        if (m_count >= HalveAt) {
            m_count = 0;
            for (auto& b : m_bins)
                m_count += (b /= 2);
        }
    }

    std::array<std::int64_t, Bins> m_bins{};
    std::int64_t m_count = 0;
    std::int64_t m_sinceResize = 0;
    std::int64_t m_windowNs = 0;
    std::int64_t m_marginNs = 0;
    std::int64_t m_spinNs = 0;
    bool m_adaptive = true;
};

} // namespace plexa
