// The capture step: what each frame's capture keys ask for, and when the
// recording indicator shows.
#include <vector>

#include <gtest/gtest.h>

#include "game/capture.h"

namespace game {
namespace {

// Drives the capture step one frame at a time with made-up key counts, so no window or file is
// involved. In CaptureKeys the first count is F12 presses without Left Control, the second those
// with it. RecordingState carries over from call to call, so the order of calls matters, and a
// call whose result is ignored still moves the recording on by a frame.
TEST(CaptureSteps, F12AloneTakesAScreenshotAndControlF12TogglesARecording)
{
    RecordingState state = {};
    const CaptureKeys none = {0, 0};
    const CaptureKeys f12 = {1, 0};
    const CaptureKeys control_f12 = {0, 1};

    CaptureStep step = next_capture_step(state, none);
    EXPECT_FALSE(step.screenshots > 0 || step.start_recording || step.record_frame || step.stop_recording);

    step = next_capture_step(state, f12);
    EXPECT_EQ(step.screenshots, 1);
    EXPECT_FALSE(state.recording);

    // The starting frame is the first frame of the recording, then every tenth.
    step = next_capture_step(state, control_f12);
    EXPECT_TRUE(step.start_recording && step.record_frame);
    EXPECT_EQ(step.screenshots, 0);
    std::vector<int> recorded;
    // Frame 0 was the starting step above, so 35 further steps reach 10, 20 and 30 but stop short
    // of 40.
    for (int frame = 1; frame <= 35; frame++) {
        if (next_capture_step(state, none).record_frame) recorded.push_back(frame);
    }
    EXPECT_EQ(recorded, (std::vector<int>{10, 20, 30}));

    // A screenshot while recording leaves the recording running.
    step = next_capture_step(state, f12);
    EXPECT_EQ(step.screenshots, 1);
    EXPECT_TRUE(state.recording);

    step = next_capture_step(state, control_f12);
    EXPECT_TRUE(step.stop_recording);
    // The frame that stops a recording is not recorded itself.
    EXPECT_FALSE(step.record_frame || step.screenshots > 0);
    EXPECT_FALSE(state.recording);
    EXPECT_FALSE(next_capture_step(state, none).record_frame);
}

TEST(CaptureSteps, EveryF12PressSinceTheLastFrameIsAScreenshotAndControlF12TogglesOnceAFrame)
{
    struct Case {
        const char* what;
        CaptureKeys keys;
        int screenshots;
        bool toggles;
    };
    // Plain presses add up, while presses with Left Control count as one toggle however many there
    // are: two in a frame toggle once rather than cancelling out.
    const Case cases[] = {
        {"three presses in one frame's events", {3, 0}, 3, false},
        {"seventeen, more than raylib's queue of pressed keys holds", {17, 0}, 17, false},
        {"two presses with Left Control held", {0, 2}, 0, true},
        {"one press with Left Control and two without, in one frame", {2, 1}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool recording : {false, true}) {
            RecordingState state = {recording, 3};
            const CaptureStep step = next_capture_step(state, c.keys);
            EXPECT_EQ(step.screenshots, c.screenshots);
            EXPECT_EQ(step.start_recording, c.toggles && !recording);
            EXPECT_EQ(step.stop_recording, c.toggles && recording);
            // A toggle flips the state and anything else keeps it: when recording and toggling are
            // both true, the two are equal and the recording must have ended.
            EXPECT_EQ(state.recording, recording != c.toggles);
        }
    }
}

TEST(CaptureSteps, TheIndicatorBlinksEveryFifteenFramesOnlyWhileRecording)
{
    RecordingState state = {};
    EXPECT_FALSE(indicator_visible(state));
    next_capture_step(state, {0, 1});
    std::vector<bool> shown;
    for (int frame = 0; frame < 60; frame++) {
        // Asked before the step, so entry 0 belongs to the frame that started the recording.
        shown.push_back(indicator_visible(state));
        next_capture_step(state, {0, 0});
    }
    // Whole division gives blocks of fifteen: frames 0 to 14 show the indicator, 15 to 29 hide it,
    // 30 to 44 show it, 45 to 59 hide it.
    for (int frame = 0; frame < 60; frame++) EXPECT_EQ(shown[frame], (frame / 15) % 2 == 0) << frame;
    // Sixty frames in, the blink would be in a visible block again (60 / 15 is 4, even), so a
    // hidden indicator here comes from the stop.
    next_capture_step(state, {0, 1});
    EXPECT_FALSE(indicator_visible(state));
}

} // namespace
} // namespace game
