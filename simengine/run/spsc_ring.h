// A bounded single-producer single-consumer queue, allocated once.
//
// The producer (the run thread) never waits: push fails when the ring is
// full and the caller counts the loss. Elements are handed over by the
// release store of the write index, so the consumer reads a slot only
// after the producer has finished with it.
//
// The slots are a mapping of their own, every page written when it is
// made (so the run thread never faults one in) and given back whole to
// the system on release: a ring of megabytes made and dropped at every
// run leaves nothing behind with the allocator.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

namespace plexa {

template <class T>
class SpscRing {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "slots are plain records in a mapping");

public:
    // No slots until allocate().
    SpscRing() = default;
    // Capacity is rounded up to a power of two.
    explicit SpscRing(std::size_t capacity) { allocate(capacity); }
    ~SpscRing() { release(); }
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    // Only while neither side uses the ring: it starts empty. Throws
    // std::bad_alloc when the system has no memory for it.
    void allocate(std::size_t capacity)
    {
        release();
        std::size_t c = 1;
        while (c < capacity)
            c <<= 1;
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t bytes = (c * sizeof(T) + page - 1) / page * page;
        void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            throw std::bad_alloc();
        T* slots = static_cast<T*>(mapping);
        for (std::size_t i = 0; i < c; ++i)
            ::new (static_cast<void*>(slots + i)) T();
        m_slots = slots;
        m_bytes = bytes;
        m_mask = c - 1;
        m_head.store(0, std::memory_order_relaxed);
        m_tail.store(0, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (m_slots)
            ::munmap(m_slots, m_bytes);
        m_slots = nullptr;
        m_bytes = 0;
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
    T* m_slots = nullptr;
    std::size_t m_bytes = 0; // of the mapping
    std::size_t m_mask = 0;
    alignas(64) std::atomic<std::size_t> m_head{0}; // written by the producer
    alignas(64) std::atomic<std::size_t> m_tail{0}; // written by the consumer
};

} // namespace plexa
