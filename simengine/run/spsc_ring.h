// A bounded single-producer single-consumer queue, allocated once.
//
// The producer (the run thread) never waits: push fails when the ring is
// full and the caller counts the loss. Elements are handed over by the
// release store of the write index, so the consumer reads a slot only
// after the producer has finished with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace plexa {

template <class T>
class SpscRing {
public:
    // No slots until allocate().
    SpscRing() = default;
    // Capacity is rounded up to a power of two.
    explicit SpscRing(std::size_t capacity) { allocate(capacity); }

    // Only while neither side uses the ring: it starts empty.
    void allocate(std::size_t capacity)
    {
        std::size_t c = 1;
        while (c < capacity)
            c <<= 1;
        m_slots = std::make_unique<T[]>(c);
        m_mask = c - 1;
        m_head.store(0, std::memory_order_relaxed);
        m_tail.store(0, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        m_slots.reset();
        m_mask = 0;
        m_head.store(0, std::memory_order_relaxed);
        m_tail.store(0, std::memory_order_relaxed);
    }
    bool allocated() const noexcept { return m_slots != nullptr; }

    std::size_t capacity() const noexcept { return m_slots ? m_mask + 1 : 0; }

    bool push(const T& value) noexcept
    {
        if (!m_slots)
            return false;
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) > m_mask)
            return false;
        m_slots[head & m_mask] = value;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    bool pop(T& value) noexcept
    {
        if (!m_slots)
            return false;
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return false;
        value = m_slots[tail & m_mask];
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    bool empty() const noexcept
    {
        return m_tail.load(std::memory_order_acquire) == m_head.load(std::memory_order_acquire);
    }

private:
    std::unique_ptr<T[]> m_slots;
    std::size_t m_mask = 0;
    alignas(64) std::atomic<std::size_t> m_head{0}; // written by the producer
    alignas(64) std::atomic<std::size_t> m_tail{0}; // written by the consumer
};

} // namespace plexa
