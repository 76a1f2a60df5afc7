// The slot a test signal crosses to the run thread by: a reader never sees
// half of one signal and half of another, never waits, and takes each new
// signal once.
#include "simengine/test_signal.h"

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
    std::atomic<bool> started{false}, done{false};
    constexpr int Stores = 200000;
    std::thread writer([&] {
        while (!started.load()) {
        }
        for (int n = 1; n <= Stores; ++n)
            slot.store(numbered(float(n)));
        done.store(true);
    });
    plexa::TestSignal held = numbered(0);
    std::uint32_t seen = 0;
    float last = 0;
    long taken = 0;
    bool torn = false, backwards = false;
    started.store(true);
    for (bool finished = false; !finished;) {
        finished = done.load(); // one more look after the last store
        if (!slot.takeNew(held, seen))
            continue;
        ++taken;
        torn |= !(held.Params[0] == held.Params[1] && held.Params[1] == held.Params[2] &&
                  held.Params[2] == held.Params[3]);
        backwards |= held.Params[0] < last;
        last = held.Params[0];
    }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_GT(taken, 1);
    EXPECT_EQ(held, numbered(float(Stores)));
}
