// The play frame's update step: every record one play frame changes, before the frame is drawn.
#pragma once
#include <cstdint>

#include "gameplay/judge.h"

constexpr int32_t LEAD_IN_LAST_ROW = 49;  // the count-in and lead-in labels run up to this row
constexpr int32_t COUNT_IN_STEP_ROWS = 10;

// One frame's changes, in the order the frame makes them: the judge on the frame's input (with
// the fraction offsets the frame before saved), its requests and the send, the partner's state, the judge pointers dropped, the crowd timers, the clear
// colour and tempo toggle, the positions saved for the next judge, the song-end crowd, the view
// rows and phrases, the count-in's sounds and the bonus counted into the score. Main thread,
// after the local players' chart positions are set.
void update_play_frame(const FrameInput& input);
// A judging step's requests into the request words, the session's pause state and the online link.
void apply_judge_requests(const JudgeRequests& requests);
// After a song's last play frame: the whammy trails take the step the last frame left due.
void finish_play_frames();
