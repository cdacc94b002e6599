// A song's hall of fame: the new score's place, the three-letter name entry and the way out.
#pragma once
#include <cstdint>

constexpr int32_t HALL_NAME_LENGTH = 3;
constexpr int32_t HALL_NO_PLACE = -1;
constexpr int32_t HALL_HOLD_START = 100;   // hold-repeat counters on entry, in frames
constexpr int32_t HALL_FIRST_REPEAT = 25;  // frames from a new press to the first repeat
constexpr int32_t HALL_NEXT_REPEAT = 5;    // frames between further repeats
constexpr uint32_t HALL_LEAVE_MS = 1500;   // the last frame stays this long
constexpr uint32_t HALL_SAVE_ERROR_MS = 2000;

// The name a new high score starts with: "AAA", then the name last entered. Not saved.
extern char last_hof_name[HALL_NAME_LENGTH + 1];

// The name ring is space, "A" to "Z", space: step -1 goes backwards, +1 forwards. Any byte
// that is not a capital letter counts as a space.
char name_ring_step(char c, int32_t step);

struct HallOfFame {
  int32_t entry = -1;      // score entry of the song
  int32_t difficulty = 0;  // 0..4
  int32_t stars = 0;       // 3..5
  int32_t place = HALL_NO_PLACE;  // 0..2 when the score took a place
  int32_t cursor = 0;      // name character being edited, 0..2
  int32_t blink = 0;       // frames shown; the cursor blinks with bit 4 of blink + 1
  int32_t key_hold = HALL_HOLD_START;  // frames until a held key steps the letter again
  int32_t pad_hold = HALL_HOLD_START;  // the same for the pads
};

// Finds the song's entry (or claims one, aging the others) and enters score into the places
// of difficulty and stars under last_hof_name. False, with nothing changed, when the song
// index is outside the song table, the difficulty outside 0..4 or the stars outside 3..5.
bool open_hall_of_fame(HallOfFame& hall, int32_t song, int32_t difficulty, int32_t stars,
                       uint32_t score);

// One frame without its end: draw, both polls, the name entry. Returns 1 when left, else 0.
int32_t hall_of_fame_frame(HallOfFame& hall);

// On leaving with a new place: the entered name becomes last_hof_name and the entry becomes
// the newest. Returns 1 when there is a new score to save, else 0.
int32_t keep_entered_name(const HallOfFame& hall);
