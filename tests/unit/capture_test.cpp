// The capture step: what each frame's capture keys ask for, and when the
// recording indicator shows.
#include <vector>

#include <gtest/gtest.h>

#include "game/capture.h"

namespace game {
namespace {

TEST(CaptureSteps, F12AloneTakesAScreenshotAndControlF12TogglesARecording)
{
    RecordingState state = {};
    const CaptureKeys none = {false, false};
    const CaptureKeys f12 = {true, false};
    const CaptureKeys control_f12 = {true, true};
    const CaptureKeys control = {false, true};

    CaptureStep step = next_capture_step(state, none);
    EXPECT_FALSE(step.screenshot || step.start_recording || step.record_frame || step.stop_recording);
    EXPECT_FALSE(next_capture_step(state, control).screenshot);

    step = next_capture_step(state, f12);
    EXPECT_TRUE(step.screenshot);
    EXPECT_FALSE(state.recording);

    // The starting frame is the first frame of the recording, then every tenth.
    step = next_capture_step(state, control_f12);
    EXPECT_TRUE(step.start_recording && step.record_frame);
    EXPECT_FALSE(step.screenshot);
    std::vector<int> recorded;
    for (int frame = 1; frame <= 35; frame++) {
        if (next_capture_step(state, none).record_frame) recorded.push_back(frame);
    }
    EXPECT_EQ(recorded, (std::vector<int>{10, 20, 30}));

    // A screenshot while recording leaves the recording running.
    step = next_capture_step(state, f12);
    EXPECT_TRUE(step.screenshot);
    EXPECT_TRUE(state.recording);

    step = next_capture_step(state, control_f12);
    EXPECT_TRUE(step.stop_recording);
    EXPECT_FALSE(step.record_frame || step.screenshot);
    EXPECT_FALSE(state.recording);
    EXPECT_FALSE(next_capture_step(state, none).record_frame);
}

TEST(CaptureSteps, TheIndicatorBlinksEveryFifteenFramesOnlyWhileRecording)
{
    RecordingState state = {};
    EXPECT_FALSE(indicator_visible(state));
    next_capture_step(state, {true, true});
    std::vector<bool> shown;
    for (int frame = 0; frame < 60; frame++) {
        shown.push_back(indicator_visible(state));
        next_capture_step(state, {false, false});
    }
    for (int frame = 0; frame < 60; frame++) EXPECT_EQ(shown[frame], (frame / 15) % 2 == 0) << frame;
    next_capture_step(state, {true, true});
    EXPECT_FALSE(indicator_visible(state));
}

} // namespace
} // namespace game
