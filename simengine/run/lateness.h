// Wake-up lateness of the run's steps, in a fixed histogram the run thread
// fills without allocating: 1 us bins up to 10 ms, the rest in the last bin
// (the maximum is kept exactly).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace plexa {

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

} // namespace plexa
