// The queue of recorded frames waiting for the encoder: its order, its slots
// given back, and the frames dropped when every slot is taken.
#include <gtest/gtest.h>

#include "game/frame_queue.h"

namespace game {
namespace {

TEST(FrameQueue, HoldsAtMostItsSlotsInOrderAndDropsTheRest)
{
    FrameQueue queue;
    make_frame_queue(queue, 3, 2, 1);
    for (int i = 1; i <= 5; i++) {
        QueuedFrame* slot = free_frame_slot(queue);
        if (i > 3) {
            EXPECT_EQ(slot, nullptr) << "frame " << i << " found a slot in a full queue";
            continue;
        }
        ASSERT_NE(slot, nullptr) << "frame " << i;
        slot->taken = i;
        commit_frame(queue);
    }
    EXPECT_EQ(queue.dropped, 2);
    ASSERT_NE(oldest_frame(queue), nullptr);
    EXPECT_EQ(oldest_frame(queue)->taken, 1);

    release_oldest_frame(queue);
    QueuedFrame* slot = free_frame_slot(queue);
    ASSERT_NE(slot, nullptr) << "a released slot is not free again";
    slot->taken = 6;
    commit_frame(queue);
    for (double want : {2.0, 3.0, 6.0}) {
        ASSERT_NE(oldest_frame(queue), nullptr);
        EXPECT_EQ(oldest_frame(queue)->taken, want);
        release_oldest_frame(queue);
    }
    EXPECT_EQ(oldest_frame(queue), nullptr);
    EXPECT_EQ(queue.dropped, 2);
}

} // namespace
} // namespace game
