/*
 * Turns one frame's key counts into a capture step, moving the recording state between idle and
 * running.
 */
#include "game/capture.h"

namespace game {

CaptureStep next_capture_step(RecordingState& state, CaptureKeys keys)
{
    CaptureStep step = {};
    const bool toggle = keys.control_f12_presses > 0;
    step.screenshots = keys.f12_presses;
    if (!state.recording) {
        if (toggle) {
            state = {true, 0};
            step.start_recording = true;
            step.record_frame = true;
        }
        return step;
    }
    if (toggle) {
        state = {false, 0};
        step.stop_recording = true;
        return step;
    }
    state.frames++;
    // The starting frame was recorded as 0, so with an interval of 10 the next ones taken are 10,
    // 20 and 30.
    step.record_frame = state.frames % RECORDING_FRAME_INTERVAL == 0;
    return step;
}

bool indicator_visible(const RecordingState& state)
{
    return state.recording && (state.frames / INDICATOR_BLINK_FRAMES) % 2 == 0;
}

} // namespace game
