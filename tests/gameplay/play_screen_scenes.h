// The play screen scenes both programs draw for the play screen test, and what they set up.
#pragma once
#include <cstdint>

#include "render/renderer.h"

constexpr int32_t SCENE_ROW = 60;             // K, player 1's chart row, past the lead-in
constexpr int32_t SCENE_STRIKE_ROW = SCENE_ROW - 2;  // at fraction 0 on the strike line
constexpr int32_t SCENE_CHORD_ROW = SCENE_ROW + 2;
constexpr int32_t SCENE_CHORD_LOW_FRET = 2;
constexpr int32_t SCENE_CHORD_HIGH_FRET = 4;
constexpr int32_t SCENE_DANGER_METER = 10;    // below 16: the neck may flash
constexpr int32_t SCENE_FLASH_TICKS = 32;     // bit 5 of the play ticks: the flash is on
constexpr int32_t SCENE_COUNT_FIVE_ROW = 5;
constexpr int32_t SCENE_COUNT_ONE_ROW = 45;
constexpr int32_t SCENE_SEVEN_DIGIT_SCORE = 1234567;  // displayed; stored twice as much
constexpr int32_t SCENE_SIX_DIGIT_SCORE = 234567;
constexpr int32_t SCENE_BONUS = 5000;
constexpr int32_t SCENE_TEMPO_ROW = 50;  // its top view row 60 starts the second tempo section

// The scenes, by the name the programs take as their first argument.
//   plain        K = 60, fraction 0, no notes
//   strike       a fret-1 strum head in row K-2
//   lefty        the same for a left-handed player
//   chord        a chord of frets 2 and 4 in row K+2
//   danger       meter 10 with bit 5 of the play ticks set
//   danger_off   meter 10 with bit 5 clear
//   count5       K = 5, the count-in shows "5"
//   count1       K = 45, the count-in shows "1"
//   score7       score 1,234,567, digit glyphs replaced by one solid colour per digit
//   score6       score 234,567, the same glyphs
//   score0       score 0, the same glyphs
//   two_players  two players (cooperative), both at K = 60, player 1 with a bonus being
//                counted, the same glyphs
//   tempo        tempo sections from rows 50, 60 and 90 at K = 50, then a frame at K = 51
//   first_frame  the first frame after the song reset, then a second one at K + 1; a fret-1
//                head lies in row K-4 (and in the copy the judge reads), so judging would miss it
// Each program writes the frame as a PPM file (second argument) and the play state after it
// as "name value" lines in the same path with ".txt" appended (after the second frame of the
// two-frame scenes prefixed "second_").

// The solid colour that replaces the glyph of digit d (0..9) in the score scenes, as a
// 16-bit texel: opaque, full blue, red falling and green rising with the digit.
constexpr Pixel16 scene_digit_texel(int d) {
  return static_cast<Pixel16>(0x8000 | (31 << 10) | ((3 * d) << 5) | (31 - 3 * d));
}
