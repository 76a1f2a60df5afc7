// The exchange between the Modbus server's threads and the run thread.
//
// Each direction is a triple buffer: the writer fills a slot of its own and
// swaps it into the middle with one atomic exchange; the reader swaps the
// middle out when it holds something newer. Neither side ever waits for the
// other, so a client thread that stalls mid-request cannot hold up a step,
// and a step never hands over half an image. Every publication carries a
// sequence number, so a reader can tell a new image from the one it has.
#pragma once

#include "simengine/devices/device_link.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace plexa {

// The newest value written, for one writer thread and one reader thread at
// a time (the callers serialise their own side).
template <class T>
class LatestValue {
public:
    struct Sequenced {
        T Value{};
        std::uint64_t Sequence = 0;
    };

    void publish(const T& value) noexcept
    {
        Sequenced& slot = m_slots[m_back];
        slot.Value = value;
        slot.Sequence = ++m_written;
        m_back = m_middle.exchange(m_back | Fresh, std::memory_order_acq_rel) & IndexMask;
    }

    // The newest value and its sequence number (0: nothing published yet).
    const Sequenced& take() noexcept
    {
        if (m_middle.load(std::memory_order_relaxed) & Fresh)
            m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & IndexMask;
        return m_slots[m_front];
    }

private:
    static constexpr std::uint8_t Fresh = 4;
    static constexpr std::uint8_t IndexMask = 3;

    std::array<Sequenced, 3> m_slots{};
    std::uint8_t m_back = 0;  // the writer's
    std::uint8_t m_front = 2; // the reader's
    std::uint64_t m_written = 0;
    alignas(64) std::atomic<std::uint8_t> m_middle{1};
};

// The device's two images: inputs written by clients, outputs written by
// the run. The server side (writeInputs, readOutputs, countClamped) is
// called by one server thread at a time; the run side by the run thread.
class RegisterImage {
public:
    void writeInputs(const LinkInputs& in) noexcept { m_inputs.publish(in); }
    const LatestValue<LinkOutputs>::Sequenced& readOutputs() noexcept { return m_outputs.take(); }
    void countClamped(std::int64_t n) noexcept { m_clamped.fetch_add(n, std::memory_order_relaxed); }

    void beginRun() noexcept
    {
        m_outputs.publish(LinkOutputs{});
        m_clamped.store(0, std::memory_order_relaxed);
    }
    void takeInputs(LinkInputs& in) noexcept { in = m_inputs.take().Value; }
    void publish(const LinkOutputs& out) noexcept { m_outputs.publish(out); }
    std::int64_t clampedInputs() const noexcept { return m_clamped.load(std::memory_order_relaxed); }

private:
    LatestValue<LinkInputs> m_inputs;
    LatestValue<LinkOutputs> m_outputs;
    std::atomic<std::int64_t> m_clamped{0};
};

} // namespace plexa
