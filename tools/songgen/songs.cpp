// The demo songs the generator writes, and where they go in the songs folder.
#include "tools/songgen/songs.h"

namespace {

// A quarter of the 480-tick beat, so a 4/4 bar has 16 steps and a 3/4 bar has 12.
constexpr uint32_t SIXTEENTH = 120;
// A 4/4 bar has 12 of these steps, so text written for sixteenths does not fit a swung section.
constexpr uint32_t SWUNG = 160;  // one third of a beat

// Microseconds per quarter note, 60000000 divided by the beats per minute and rounded: 60000000 /
// 76 = 789473.7, stored as 789474.
constexpr uint32_t BPM_76 = 789474, BPM_88 = 681818, BPM_100 = 600000, BPM_120 = 500000, BPM_140 = 428571;

// Straight songs: HARD eighths, MEDIUM quarters, EASY halves. Swung: HARD swung eighths.
constexpr ReductionRules STRAIGHT{{960, 480, 240}, 240};
// HARD's gap has to be 160 here: a swung off-beat at tick 320 is only 160 ticks from the next beat
// at 480, and a gap of 240 would not let both stay.
constexpr ReductionRules SWUNG_EIGHTHS{{960, 480, 160}, 320};

// A rock song in E minor with a faster second half: 120 then 140 beats per minute.
Arrangement first_light() {
  // Lead digits index this list from 0, so 0 is E4 and 4 is D5. Changing a pitch here changes each
  // lead line that uses the list.
  const char* low = "E4 G4 A4 B4 D5";
  // The same five note names as low, starting one higher, so the digit 4 now sounds E5 instead of
  // D5.
  const char* high = "G4 A4 B4 D5 E5";
  // The lanes are kick, snare and cymbal, 16 steps each. The snare falls on steps 4 and 12 counted
  // from 0, which are beats 2 and 4.
  const DrumGroove rock{"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x."};
  // Kick on all four beats plus step 14, with the hat open on beats 1 and 3.
  const DrumGroove wide{"x...x...x...x.x.", "....x.......x...", "o.x.x.x.o.x.x.x."};
  const DrumGroove drive{"x.x...x.x.x...x.", "....x.......x...", "x.x.x.x.x.x.x.x."};
  // Toms are written in the snare lane: after the snare on beat 2 come four high toms on beat 3
  // and four low toms on beat 4. It takes over the last bar of a section, so it must be as long as
  // the groove it replaces.
  const DrumGroove fill{"x.......x.......", "....x...ttttTTTT", "x.......x......."};
  // Eight bars, shared by the 120 and the 140 section; steps are ticks, so the same text simply
  // plays faster. Adjacent literals join into one string, so the '|' at the end of a literal is
  // needed to keep the bars apart. Each bar must total 16, as in the first: 6 + 1 + 1 + 8.
  const char* chorus_lead =
      "4:6s 3:1 4:1 2:8s | 0+3:4 r:2 0+3:2 1:2 2:1 1:1 2:4 | 3:6s 2:1 3:1 1:4 3:2 4:2 |"
      "2:12s 3:1 2:1 1:1 0:1 | 4:6s 3:1 4:1 2:8s | 0+3:4 r:2 0+3:2 1:2 2:1 1:1 2:4 |"
      "1+3:4 2+4:4 1+3:4 0+3:2 1:1 2:1 | 4:12s r:4";
  // Two bars that differ in their sixteenths; an eight-bar section plays the pair four times.
  const char* eights = "C:2! C:2 C:2 C:2 C:2! C:2 C:2 C:2 | C:2! C:2 C:2 C:1 C:1 C:2! C:2 C:2 C:1 C:1";
  // The tempo changes at the fourth section: 20 bars at 120 last 40 seconds, and the 18 bars at
  // 140 about 31 more. Chord lengths are in beats while the other lines count steps, so "Em:4"
  // covers a whole 16-step bar. The closing section spells out both of its bars, as its second one
  // is silent but for the tail of the first.
  return {"First Light", DEMO_ARTIST,
          {
              {.bars = 4, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SIXTEENTH,
               .chords = "Em:4 C:4 G:4 D:4", .lead_pitches = low,
               .lead = "3:8s 2:4 1:4 | 0:12s 1:4 | 1:8s 2:4 3:4 | 4:12s r:4",
               .rhythm = "S:16", .bass = "R:8 R:8",
               .drums = {"x.......x.......", "................", "x...x...x...x..."}, .fill = fill,
               .crash = true},
              {.bars = 8, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SIXTEENTH,
               .chords = "Em:4 Em:4 C:4 D:4", .lead_pitches = low,
               .lead = "0:2 0:1 0:1 1:2 2:2 r:2 2:1 3:1 2:1 1:1 0:2 | 3:4s 2:2 1:1 2:1 0:8s |"
                       "0:2 0:1 0:1 1:2 2:2 r:2 2:2 3:1 4:1 3:2 | 3:12s 2:1 1:1 0:1 1:1 |"
                       "2:1 1:1 2:1 3:1 4:2 3:2 2:2 1:2 2:2 0:2 | 3:8s 4:2 3:1 4:1 3:4 |"
                       "2:2 1:1 0:1 1:2 2:2 2:1 3:1 4:2 3:4 | 0:12s r:4",
               .rhythm = "C:2 M:2 M:2 M:2 C:2 M:2 M:2 M:2 | C:2 M:1 M:1 M:2 M:2 C:2 M:1 M:1 M:2 M:2",
               .bass = "R:2 R:2 R:2 R:2 R:2 R:2 5:2 8:2",
               .drums = rock, .fill = fill, .crash = true},
              {.bars = 8, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SIXTEENTH,
               .chords = "C:4 G:4 D:4 Em:4", .lead_pitches = high, .lead = chorus_lead, .rhythm = eights,
               .bass = "R:2 R:2 8:2 R:2 R:2 R:2 5:2 R:2", .drums = wide, .fill = fill, .crash = true, .pad = true},
              {.bars = 8, .beats_per_bar = 4, .us_per_quarter = BPM_140, .unit = SIXTEENTH,
               .chords = "Em:4 D:4 C:4 D:4", .lead_pitches = low,
               .lead = "0:1 1:1 2:1 3:1 4:1 3:1 2:1 1:1 0:4s r:4 | 4:2 3:1 2:1 3:2 4:2 3:8s |"
                       "2:1 3:1 4:1 3:1 2:1 1:1 0:1 1:1 2:1 3:1 4:1 3:1 2:4s | 1:2 2:2 3:2 4:2 3:8s |"
                       "0:1 1:1 2:1 3:1 4:1 3:1 2:1 1:1 0:4s r:4 | 4:1 3:1 2:1 1:1 0:1 1:1 2:1 3:1 4:8s |"
                       "0:1 2:1 1:1 3:1 2:1 4:1 3:1 1:1 0:2 2:2 4:4 | 4:12s r:4",
               .rhythm = "C:4 M:2 M:2 C:4 M:2 M:2", .bass = "R:2 R:2 R:2 R:2 R:2 R:2 R:2 R:2",
               .drums = drive, .fill = fill, .crash = true},
              {.bars = 8, .beats_per_bar = 4, .us_per_quarter = BPM_140, .unit = SIXTEENTH,
               .chords = "C:4 G:4 D:4 Em:4", .lead_pitches = high, .lead = chorus_lead, .rhythm = eights,
               .bass = "R:2 R:2 8:2 R:2 R:2 R:2 5:2 R:2", .drums = wide, .fill = fill, .crash = true, .pad = true},
              {.bars = 2, .beats_per_bar = 4, .us_per_quarter = BPM_140, .unit = SIXTEENTH,
               .chords = "Em:4", .lead_pitches = low, .lead = "0+3:16s | r:16", .rhythm = "S:16 | S:12 r:4",
               .bass = "R:16 | R:12 r:4", .drums = {"x...............|................", "", ""},
               .crash = true, .pad = true},
          },
          STRAIGHT};
}

// A song in A minor with a waltz in 3/4 in the middle and a slowing ending (100, 88, 76).
Arrangement amber_waltz() {
  // The same five note names as upper, from C4 instead of E4, so one digit means a different pitch
  // in each list.
  const char* middle = "C4 D4 E4 G4 A4";
  const char* upper = "E4 G4 A4 C5 D5";
  // Kick on steps 0, 6 and 10, between and around the snare on beats 2 and 4.
  const DrumGroove straight{"x.....x...x.....", "....x.......x...", "x.x.x.x.x.x.x.x."};
  // Kick on each beat, and open hats on beats 1 and 3 lift the chorus above the closed hats of
  // straight.
  const DrumGroove open{"x...x...x...x...", "....x.......x...", "o.x.x.x.o.x.x.x."};
  // Snare hits on steps 4, 8 and 10 lead into high and low toms taking turns on the last four
  // steps.
  const DrumGroove fill{"x.......x.......", "....x...x.x.tTtT", "x.......x......."};
  // Eight bars of 16 steps, the first two coming back as bars five and six. The section using it
  // has eight bars, so the line is played once.
  const char* chorus =
      "4:4s 3:2 4:1 3:1 2:4 3:2 2:2 | 1+3:8s 2:2 3:1 2:1 1:4 | 2:2 3:2 4:2 3:1 4:1 3:4 2:4 |"
      "2+4:12s r:4 | 4:4s 3:2 4:1 3:1 2:4 3:2 2:2 | 1+3:8s 2:2 3:1 2:1 1:4 |"
      "0:1 1:1 2:1 3:1 4:1 3:1 2:1 1:1 2:1 3:1 4:1 3:1 4:4s | 0+3:12s r:4";
  // The waltz section has 12 steps a bar, so its drum lanes are written in place: the 16-step
  // grooves above would not fill its bar correctly. Its chords total 8 * 3 = 24 beats. The section
  // after it sets four beats again, and the last two sections lower the tempo to 88 and then 76
  // with two bars each. Each section carries its own tempo and meter, so moving one takes both
  // along.
  return {"Amber Waltz", DEMO_ARTIST,
          {
              {.bars = 4, .beats_per_bar = 4, .us_per_quarter = BPM_100, .unit = SIXTEENTH,
               .chords = "Am:4 F:4 C:4 G:4", .lead_pitches = upper,
               .lead = "2:8s 3:4 2:4 | 1:8s 0:8s | 1:4 2:4 3:8s | 4:12s r:4", .rhythm = "C:4 C:4 C:4 C:4",
               .bass = "R:8 R:4 5:4", .drums = {"x.......x.......", "........x.......", "x...x...x...x..."},
               .fill = fill, .crash = true, .pad = true},
              {.bars = 8, .beats_per_bar = 4, .us_per_quarter = BPM_100, .unit = SIXTEENTH,
               .chords = "Am:4 Am:4 F:4 G:4", .lead_pitches = middle,
               .lead = "4:2 4:1 4:1 3:2 2:2 3:4s 2:2 1:2 | 1:2 2:1 1:1 0:4s r:4 0:1 1:1 2:2 |"
                       "3:2 2:1 3:1 4:2 3:2 4:4s 3:2 2:2 | 2:8s 1:2 2:1 1:1 0:4 |"
                       "4:2 4:1 4:1 3:2 2:2 3:4s 2:2 1:2 | 1:2 2:1 3:1 4:2 3:1 2:1 3:4 2:4 |"
                       "1:1 2:1 3:1 4:1 3:1 2:1 1:1 0:1 1:4s r:4 | 0:12s r:4",
               .rhythm = "C:3 C:3 C:2 r:2 C:2 M:2 M:2", .bass = "R:4 R:2 5:2 R:4 8:2 5:2", .drums = straight,
               .fill = fill, .crash = true},
              {.bars = 8, .beats_per_bar = 3, .us_per_quarter = BPM_100, .unit = SIXTEENTH,
               .chords = "Am:3 Dm:3 G:3 C:3 F:3 Dm:3 Em:3 Em:3", .lead_pitches = upper,
               .lead = "2:4 3:2 2:1 3:1 4:4 | 4:8s 3:2 2:2 | 1:4 2:2 3:2 2:2 1:2 | 0:8s 1:4 |"
                       "2:2 3:2 4:2 3:2 4:4 | 4:4 3:2 2:2 3:4 | 1:1 2:1 3:1 2:1 1:2 0:2 1:4 | 0:12s",
               .rhythm = "S:4 C:4 C:4", .bass = "R:4 5:4 5:4",
               .drums = {"x...........", "....x...x...", "x.x.x.x.x.x."}, .crash = true, .pad = true},
              {.bars = 8, .beats_per_bar = 4, .us_per_quarter = BPM_100, .unit = SIXTEENTH,
               .chords = "F:4 G:4 Em:4 Am:4", .lead_pitches = middle, .lead = chorus,
               .rhythm = "C:2 C:2 C:2 C:2 C:2 C:2 C:2 C:2 | C:2 C:2 C:1 C:1 C:2 C:2 C:2 C:1 C:1 C:2",
               .bass = "R:2 R:2 R:2 R:2 R:2 R:2 5:2 8:2",
               .drums = open, .fill = fill, .crash = true, .pad = true},
              {.bars = 2, .beats_per_bar = 4, .us_per_quarter = BPM_88, .unit = SIXTEENTH,
               .chords = "F:4 G:4", .lead_pitches = middle, .lead = "4:4s 3:4 2:8s | 1:4 2:4 3:8s",
               .rhythm = "S:8 C:4 C:4", .bass = "R:8 R:4 5:4",
               .drums = {"x.......x.......", "........x.......", "x...x...x...x..."}, .crash = true,
               .pad = true},
              {.bars = 2, .beats_per_bar = 4, .us_per_quarter = BPM_76, .unit = SIXTEENTH, .chords = "Am:4",
               .lead_pitches = middle, .lead = "2+4:16s | r:16", .rhythm = "S:16 | S:12 r:4",
               .bass = "R:16 | R:12 r:4", .drums = {"x...............|................", "", ""},
               .crash = true, .pad = true},
          },
          STRAIGHT};
}

// A twelve-bar shuffle in G at 120, swung eighths written as triplets.
Arrangement open_road() {
  // The five pitches for the intro, the call and the ending; digit 2 is G4, the root of the home
  // chord, where many phrases come to rest.
  const char* low = "D4 F4 G4 Bb4 C5";
  // The same note names from G4 up, used in the middle chorus; there the root is digit 0, not 2.
  const char* high = "G4 Bb4 C5 D5 F5";
  // Twelve chords of four beats make 48 beats, one pass of a twelve-bar section. The closing D7
  // leads back to the G7 that opens the next one.
  const char* blues = "G7:4 C7:4 G7:4 G7:4 C7:4 C7:4 G7:4 G7:4 D7:4 C7:4 G7:4 D7:4";
  // Three steps to a beat: the cymbal plays the first and third of each, the third being at 2 *
  // 160 = 320 ticks, the off-beat of SWUNG_EIGHTHS. The snare on steps 3 and 9 marks beats 2 and
  // 4.
  const DrumGroove shuffle{"x.....x.....", "...x.....x..", "x.xx.xx.xx.x"};
  // Two high toms and four low toms fill the second half of the 12-step bar, all in the snare
  // lane.
  const DrumGroove fill{"x.....x.....", "...x..ttTTTT", "x.xx.x......"};
  // Each "C:2 M:1" fills one beat of three steps, long then short, which gives the swing. The
  // second bar breaks up beat 3 as "C:1 M:1 M:1".
  const char* boogie = "C:2 M:1 C:2 M:1 C:2 M:1 C:2 M:1 | C:2 M:1 C:2 M:1 C:1 M:1 M:1 C:2 M:1";
  // One bar of chord degrees, not pitches, so the same text follows G7, C7 and D7 as the chords
  // change. The pairs of 2 and 1 steps add up to 12.
  const char* walk = "R:2 3:1 5:2 6:1 7:2 6:1 5:2 3:1";
  // Twelve bars of 12 steps to match blues, used by the first and the last full chorus. Rests
  // count towards the bar: "r:9 2:1 3:1 4:1" is 9 + 3 = 12.
  const char* call =
      "2:2 3:1 2:2 0:1 2:6s | r:6 4:1 4:1 3:1 2:3 | 2:2 3:1 4:2 3:1 2:6s | r:9 2:1 3:1 4:1 |"
      "4:6s 3:2 4:1 3:3 | 2:2 1:1 2:2 3:1 2:3 r:3 | 2:2 3:1 2:2 0:1 2:6s | r:6 0:1 1:1 2:1 3:1 4:2 |"
      "0:2 1:1 2:2 3:1 4:6s | 3:2 2:1 1:2 0:1 2:6s | 2:3 2:3 0+2:6s | r:6 0:1 1:1 2:1 3:1 4:2";
  // Three twelve-bar choruses stand between a two-bar intro and a two-bar ending, 40 bars or 80
  // seconds at 120. In the intro and the ending the drum lanes hold two bars, so the '|' must sit
  // at the same place in all three lanes. The unit and the reduction rules belong together: SWUNG
  // steps need SWUNG_EIGHTHS for the off-beats to be found at tick 320.
  return {"Open Road Shuffle", DEMO_ARTIST,
          {
              {.bars = 2, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SWUNG, .chords = "G7:4 D7:4",
               .lead_pitches = low, .lead = "r:6 0:1 1:1 2:1 3:1 4:2 | 3:2 2:1 1:2 0:1 2:6s",
               .rhythm = "r:12 | C:2 M:1 C:2 M:1 S:6", .bass = "r:12 | R:2 3:1 5:2 6:1 R:6",
               .drums = {"............|x.....x.....", "............|...x..ttTTTT", "x.x.x.x.x.x.|x.xx.xx.xx.x"}},
              {.bars = 12, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SWUNG, .chords = blues,
               .lead_pitches = low, .lead = call, .rhythm = boogie, .bass = walk, .drums = shuffle, .fill = fill,
               .crash = true},
              {.bars = 12, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SWUNG, .chords = blues,
               .lead_pitches = high,
               .lead = "0:1 1:1 2:1 3:2 4:1 3:2 2:1 0:3 | 2:6s 1:2 0:1 1:3 |"
                       "0:1 1:1 2:1 3:1 4:1 3:1 2:1 1:1 0:1 1:3 | 0+3:12s |"
                       "4:2 3:1 4:2 3:1 2:6s | 1:2 2:1 1:2 0:1 1:6s |"
                       "0:1 1:1 2:1 3:1 4:1 3:1 2:2 1:1 0:3 | 0:12s |"
                       "3:2 4:1 3:2 2:1 3:6s | 2:2 3:1 2:2 1:1 2:6s | 0+3:3 0+3:3 0+2:6s |"
                       "3:1 2:1 1:1 0:1 1:1 2:1 3:6s",
               .rhythm = boogie, .bass = walk, .drums = shuffle, .fill = fill, .crash = true, .pad = true},
              {.bars = 12, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SWUNG, .chords = blues,
               .lead_pitches = low, .lead = call, .rhythm = boogie, .bass = walk,
               .drums = {"x.....x.....", "...x.....x..", "o.xx.xo.xx.x"}, .fill = fill, .crash = true,
               .pad = true},
              {.bars = 2, .beats_per_bar = 4, .us_per_quarter = BPM_120, .unit = SWUNG, .chords = "G7:4",
               .lead_pitches = low, .lead = "2:1 1:1 0:1 2:9s | r:12", .rhythm = "C:3 C:3 S:6 | S:10 r:2",
               .bass = "R:2 3:1 5:2 6:1 R:6 | R:10 r:2",
               .drums = {"x.....x.....|x...........", "...x.....x..|............", "x.xx.xx.xx.x|c..........."},
               .crash = true, .pad = true},
          },
          SWUNG_EIGHTHS};
}

// A song's arrangement under another name, for the same song laid out another way.
Arrangement band_split(Arrangement song, const char* name) {
  // song is a copy, so only this one is renamed. The name is kept as a pointer, not copied, so it
  // must outlive the arrangement, as a string literal does.
  song.name = name;
  return song;
}

}  // namespace

// The order matters: main derives the Ogg serial numbers from a song's index, 16 apart, so
// inserting a song before others changes the bytes of their audio files. New songs go at the end
// to avoid that. Folders must differ, because the songs write files of the same names. The last
// two entries share the music of open_road(); the trailing true selects the band-split layout for
// the second of them.
std::vector<DemoSong> demo_songs() {
  return {
      {std::string(DEMO_PACK_FOLDER) + "/first_light", first_light()},
      {std::string(DEMO_PACK_FOLDER) + "/amber_waltz", amber_waltz()},
      {"open_road_shuffle", open_road()},
      {"named_tracks_shuffle", band_split(open_road(), "Open Road Shuffle (Band Split)"), true},
  };
}
