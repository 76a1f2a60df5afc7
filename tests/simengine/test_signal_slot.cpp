// The slot a test signal crosses to the run thread by: a reader never sees
// half of one signal and half of another, never waits, and takes each new
// signal once.
#include "simengine/devices/test_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

plexa::TestSignal numbered(float n)
{
    // Every field tells the same store apart, so a torn read shows.
    return {plexa::TestSignalKind::Sine, {n, n, n, n}};
}

} // namespace

TEST(TestSignalSlot, TakesEachNewSignalOnce)
{
    plexa::TestSignalSlot slot;
    plexa::TestSignal held = numbered(0);
    std::uint32_t seen = 0;
    EXPECT_FALSE(slot.takeNew(held, seen)); // nothing stored yet
    slot.store(numbered(7));
    ASSERT_TRUE(slot.takeNew(held, seen));
    EXPECT_EQ(held, numbered(7));
    EXPECT_FALSE(slot.takeNew(held, seen));
    slot.store(numbered(8));
    slot.store(numbered(9)); // two stores between steps: the newest counts
    ASSERT_TRUE(slot.takeNew(held, seen));
    EXPECT_EQ(held, numbered(9));
}

TEST(TestSignalSlot, ReaderNeverSeesATornSignal)
{
    plexa::TestSignalSlot slot;
    // The writer stores until the reader has taken enough signals to have
    // met stores under way, however the two threads are scheduled.
    constexpr long Wanted = 2000;
    std::atomic<long> taken{0};
    std::atomic<bool> done{false};
    std::atomic<int> stores{0};
    std::thread writer([&] {
        for (int n = 1; taken.load() < Wanted && n < 100'000'000; ++n) {
            slot.store(numbered(float(n % 16'000'000 + 1)));
            stores.store(n);
        }
        done.store(true);
    });
    plexa::TestSignal held = numbered(0);
    std::uint32_t seen = 0;
    bool torn = false;
    for (bool finished = false; !finished;) {
        finished = done.load(); // one more look after the last store
        if (!slot.takeNew(held, seen))
            continue;
        taken.fetch_add(1);
        torn |= !(held.Params[0] == held.Params[1] && held.Params[1] == held.Params[2] &&
                  held.Params[2] == held.Params[3]);
    }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_GE(taken.load(), Wanted);
    EXPECT_EQ(held, numbered(float(stores.load() % 16'000'000 + 1)));
}
