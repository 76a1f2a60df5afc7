// The steps between the panel's snapshots, for CallFetchIOHistory.
//
// The run thread keeps every step's values, thinned to at most
// IoHistoryMaxRowsPerSecond rows a second of run time, in a ring allocated
// before the first step of the first run; the panel's thread takes them
// oldest first. The run thread never waits: a row that finds the ring full
// is dropped, and the gap shows in the TimeMs of the next row kept.
#pragma once

#include "abi/routines.h"
#include "simengine/run/spsc_ring.h"

#include <cstddef>
#include <cstdint>

namespace plexa {

class IoHistory {
public:
    // Over four seconds at the most rows a second: a panel that asks ten
    // times a second never loses a row to a busy moment.
    static constexpr std::size_t Capacity = 8192;

    // Before a run's first step, with no run going: sizes the ring once and
    // sets the thinning for the run's rate. Rows of an earlier run not yet
    // fetched stay first; their later times tell the two runs apart.
    void beginRun(int hz)
    {
        if (!m_rows.allocated())
            m_rows.allocate(Capacity);
        const int most = zelk::IoHistoryMaxRowsPerSecond;
        m_stride = hz > most ? (hz + most - 1) / most : 1;
        m_countdown = 1; // the first step is kept
    }

    // Run thread: whether this step's row is one the thinning keeps.
    bool due() noexcept
    {
        if (--m_countdown > 0)
            return false;
        m_countdown = m_stride;
        return true;
    }
    // Run thread: false when the ring was full and the row is dropped.
    bool push(const zelk::IoSnapshot& row) noexcept { return m_rows.push(row); }

    // Panel's thread: up to maxRows rows, oldest first; how many.
    std::int32_t fetch(zelk::IoSnapshot* rows, std::int32_t maxRows) noexcept
    {
        std::int32_t written = 0;
        while (written < maxRows && m_rows.pop(rows[written]))
            ++written;
        return written;
    }

    // Only with no run going: frees the ring.
    void release() noexcept { m_rows.release(); }

private:
    SpscRing<zelk::IoSnapshot> m_rows;
    int m_stride = 1;    // run thread's while a run goes
    int m_countdown = 1;
};

} // namespace plexa
