// Note judging over records: the frame's input, the strum rule, the passed row, the strum and hold passes, the fret looks.
#include "gameplay/judge.h"

#include <cstddef>

#include "chart/chart.h"
#include "core/game_state.h"
#include "gameplay/play_requests.h"
#include "gameplay/scoring.h"
#include "input/controller_reading.h"

namespace {

constexpr int32_t FRET_STRUMMED = FRET_HELD | FRET_STRUM_PENDING;
constexpr uint32_t ALL_FRETS = 0x1F;
constexpr int32_t EMPTY_STRUM_WAIT = 4;  // frames a strum without a fret waits before it is bad
constexpr int32_t WAH_OVERDRIVER = 100;  // whammy level while the keyboard latch is on
constexpr int32_t LEAD_IN_FRET = 4;      // fret 5 strummed in the lead-in silences the other part
constexpr int32_t SECOND_HALF_OFFSET = -8;  // a fraction offset from here on uses only slot 1


// Pause keys. Fret bits are the same in the keyboard and the pad word.
constexpr uint32_t FRET1 = 0x001, FRET3 = 0x004, FRET4 = 0x008;
constexpr uint32_t KEY_CLOSE_BITS = FRET1 | KEY_PICK;
constexpr uint32_t GUITAR_START_FRETS = 0x00F;  // frets 1 to 4 held with Start open the pause
constexpr uint32_t GUITAR_CLOSE_BITS = FRET1 | PAD_START;
constexpr uint32_t PAD_CLOSE_BITS = FRET1 | FRET3 | FRET4 | PAD_START;

// What one slot of the window offers a fret: its slot value (2 head, 1 sustain or played
// head, 0 nothing), the chosen cell code and the chart row it lies in.
struct SlotCell {
  int32_t value = 0;
  int32_t cell = CELL_EMPTY;
  uint16_t* row = nullptr;
};

// One judging step's input and what it asks for, threaded through the player steps.
struct Step {
  const FrameInput& input;
  JudgeRequests& out;
};

// The rest of one player's step after the passed row.
struct FrameMiss {
  uint32_t fret_mask = 0;  // the fret of the note missed at the passed row
  bool missed = false;     // a miss was counted for this player in this frame
};

int32_t cell_class(int32_t cell) {
  switch (cell) {
    case CELL_HOLD_HEAD:
    case CELL_STRUM_HEAD: return 3;
    case CELL_SUSTAIN_LIT:
    case CELL_SUSTAIN: return 2;
    case CELL_PLAYED: return 1;
    default: return 0;
  }
}

int32_t slot_value(int32_t cell) {
  int32_t c = cell_class(cell);
  return c > 1 ? c - 1 : c;
}

uint32_t fret_bit(int32_t f) { return 1u << f; }

void set_cell(uint16_t* row, int32_t f, int32_t cell) {
  *row = static_cast<uint16_t>((*row & ~(CELL_MASK << (3 * f))) | (cell << (3 * f)));
}

// Offline, both players reading one joystick share its Start and close buttons: only player 1's count.
bool shares_players_stick(const FrameInput& input) {
  int32_t first = input.players[0].device, second = input.players[1].device;
  bool first_own = first == DEVICE_GUITAR || first == DEVICE_PAD;
  bool second_own = second == DEVICE_GUITAR || second == DEVICE_PAD;
  return (first_own && reads_other_stick(second)) || (reads_other_stick(first) && second_own);
}

void all_lights_out(PlayerState& pl) {
  for (int32_t& light : pl.fret_light) light = 0;
}

void clear_whammy_trail(PlayerState& pl) {
  for (int32_t& w : pl.whammy_trail) w = 0;
}

void open_pause(Step& step, int32_t p) {
  step.out.paused = p + 1;
  step.out.pause_cursor = 0;
}

// A strum or a pending fret that found nothing to play.
void bad_strum(Step& step, PlayerState& pl) {
  all_lights_out(pl);
  pl.dead_mask |= ALL_FRETS;
  step.out.bad_strum_sound = true;
  pl.guitar_muted = 1;
}

// Keyboard and guitar frets: a released fret puts out the lights of frets not held by a hold hit.
void read_held_frets(PlayerState& pl, uint32_t held) {
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    if (held & fret_bit(f)) {
      pl.fret_state[f] |= FRET_HELD;
      continue;
    }
    pl.fret_state[f] = 0;
    pl.hold_hit_mask &= ~fret_bit(f);
    if (pl.fret_light[f] > 0) {
      for (int32_t g = 0; g < FRET_BUTTONS; ++g) {
        if (!(pl.hold_hit_mask & fret_bit(g))) pl.fret_light[g] = 0;
      }
    }
  }
}

// Pad frets: each press is the strum of that fret alone.
void read_pad_frets(PlayerState& pl, uint32_t held, uint32_t pressed) {
  pl.hold_hit_mask = 0;
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    if (held & fret_bit(f)) {
      pl.fret_state[f] |= FRET_HELD;
    } else {
      pl.fret_state[f] = 0;
      if (pl.fret_light[f] > 0) all_lights_out(pl);
    }
  }
  bool any = false;
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    if (pressed & fret_bit(f)) {
      pl.fret_state[f] |= FRET_STRUM_PENDING;
      any = true;
    }
  }
  if (any) clear_whammy_trail(pl);
}

// A strum becomes pending on the held frets, or waits up to three more frames for a fret.
void apply_strum(Step& step, int32_t p, bool strum_now) {
  PlayerState& pl = players[p];
  pl.hold_hit_mask = 0;
  clear_whammy_trail(pl);
  bool any = false;
  for (int32_t& state : pl.fret_state) {
    if (state & FRET_HELD) {
      state |= FRET_STRUM_PENDING;
      any = true;
    }
  }
  if (any) {
    pl.empty_strum_frames = 0;
    return;
  }
  int32_t waited = strum_now ? 0 : pl.empty_strum_frames;
  if (waited < EMPTY_STRUM_WAIT) {
    pl.empty_strum_frames = waited + 1;
    return;
  }
  bad_strum(step, pl);
  on_note_missed(p);
  pl.empty_strum_frames = 0;
}

void read_keyboard(Step& step, int32_t p) {
  PlayerState& pl = players[p];
  const PlayerInput& in = step.input.players[p];
  uint32_t pressed = in.pressed;
  uint32_t held = in.held;
  bool paused = step.out.paused != 0;
  if (!paused) {
    bool latch = pressed & KEY_OVERDRIVER_LATCH;
    step.out.keyboard_wah[p] = latch ? WAH_OVERDRIVER : 0;
    pl.whammy_trail[0] = latch ? step.input.audio_level : 0;
    read_held_frets(pl, held);
    bool strum_now = pressed & KEY_PICK;
    if (strum_now || pl.empty_strum_frames != 0) apply_strum(step, p, strum_now);
  } else {
    if (pressed & KEY_UP) step.out.pause_cursor = 0;
    else if (pressed & KEY_DOWN) step.out.pause_cursor = 1;
  }
  // Two keyboard players offline may share the pause keys: only player 1's count.
  if (p == 1 && is_keyboard(step.input.players[0].device) && !session.online) return;
  if (!paused && (pressed & KEY_ESC)) {
    open_pause(step, p);
  } else if (paused && step.out.pause_cursor == 0 && (pressed & KEY_CLOSE_BITS)) {
    step.out.paused = 0;
  }
}

void read_joystick(Step& step, int32_t p) {
  PlayerState& pl = players[p];
  const PlayerInput& in = step.input.players[p];
  pl.whammy_trail[0] = in.whammy;
  uint32_t pressed = in.pressed;
  uint32_t held = in.held;
  bool guitar = is_guitar(in.device);
  bool paused = step.out.paused != 0;
  if (!paused && guitar) {
    read_held_frets(pl, held);
    bool strum_now = pressed & (PAD_PICK_DOWN | PAD_PICK_UP);
    if (strum_now || pl.empty_strum_frames != 0) apply_strum(step, p, strum_now);
  } else if (!paused) {
    read_pad_frets(pl, held, pressed);
  } else {
    if (pressed & PAD_PICK_DOWN) step.out.pause_cursor = 1;
    if (pressed & PAD_PICK_UP) step.out.pause_cursor = 0;
  }
  if (p == 1 && !session.online && shares_players_stick(step.input)) return;
  bool start = pressed & PAD_START;
  if (!paused && start && (!guitar || (held & GUITAR_START_FRETS) == GUITAR_START_FRETS)) {
    open_pause(step, p);
    step.out.pad_press_taken[p] = true;  // the opening press must not reach the pause menu as well
  } else if (paused && step.out.pause_cursor == 0 && (pressed & (guitar ? GUITAR_CLOSE_BITS : PAD_CLOSE_BITS))) {
    step.out.paused = 0;
  }
}

// A device that gave no reading, or one outside 0..4, presses nothing.
void read_controls(Step& step, int32_t p) {
  const PlayerInput& in = step.input.players[p];
  if (!in.read) return;
  if (is_keyboard(in.device)) read_keyboard(step, p);
  else if (is_guitar(in.device) || is_pad(in.device)) read_joystick(step, p);
}

// Player 1 strumming fret 5 in the lead-in switches the other part's track off (single player).
void lead_in_gesture(Step& step, int32_t p) {
  PlayerState& pl = players[p];
  if (p != 0 || pl.chart_row >= LEAD_IN_ROWS || pl.fret_state[LEAD_IN_FRET] != FRET_STRUMMED) return;
  pl.fret_state[LEAD_IN_FRET] = FRET_HELD;
  if (!session.two_players) step.out.other_part_off = true;
}

// Row K-4 leaving the strike line: its first unhit head is one miss, and the row is erased.
FrameMiss judge_passed_row(Step& step, int32_t p) {
  PlayerState& pl = players[p];
  FrameMiss miss;
  // Chart row 0 lies before the first row a neck shows: it never passes as a miss.
  const uint16_t passed_cells = pl.passed_row && pl.passed_row != charts[p].rows ? *pl.passed_row : 0;
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    if (row_cell(passed_cells, f) <= CELL_PLAYED) continue;
    step.out.sfx |= SFX_NOTE_MISSED;
    pl.guitar_muted = 1;
    pl.dead_mask |= fret_bit(f);
    miss.fret_mask = fret_bit(f);
    miss.missed = true;
    if (pl.passed_row) *pl.passed_row = 0;
    all_lights_out(pl);
    on_note_missed(p);
    break;
  }
  if (pl.passed_row) *pl.passed_row &= static_cast<uint16_t>(~ROW_BONUS_MARK);
  return miss;
}

// Chart row K-3 + offset through the judge pointer, or null outside the chart.
uint16_t* window_row(int32_t p, int32_t offset) {
  uint16_t* base = players[p].judge_rows;
  if (!base) return nullptr;
  std::ptrdiff_t index = base - charts[p].rows + offset;
  return index <= CHART_LAST_ROW ? base + offset : nullptr;
}

// Slot k covers rows K-3+k and K-2+k; the later row wins only with a strictly higher class.
SlotCell read_slot(int32_t p, int32_t k, int32_t f) {
  uint16_t* earlier = window_row(p, k);
  if (!earlier) return {};
  SlotCell slot{slot_value(row_cell(*earlier, f)), row_cell(*earlier, f), earlier};
  uint16_t* later = window_row(p, k + 1);
  if (later && cell_class(row_cell(*later, f)) > cell_class(slot.cell)) {
    slot = {slot_value(row_cell(*later, f)), row_cell(*later, f), later};
  }
  return slot;
}

void add_note_points(int32_t p, int32_t points) {
  PlayerState& pl = players[p];
  pl.score += note_score_factor(p) * points * pl.multiplier;
}

// A hit on a bonus row advances the active phrase; its last row pays the bonus.
void count_phrase_row(PlayerState& pl, uint16_t* row) {
  if (!(*row & ROW_BONUS_MARK)) return;
  *row &= static_cast<uint16_t>(~ROW_BONUS_MARK);
  if (pl.phrase_notes_left <= 0) return;
  pl.phrase_notes_left -= 1;
  if (pl.phrase_notes_left == 0) pl.bonus = BONUS_POINTS;
}

// A note hit on fret f, by strum or by hold: counted, lit, alive, heard and paid.
void note_hit(int32_t p, int32_t f) {
  PlayerState& pl = players[p];
  pl.notes_hit += 1;
  pl.fret_light[f] = FRET_LIGHT_FRAMES;
  pl.dead_mask &= ~fret_bit(f);
  pl.guitar_muted = 0;
  add_note_points(p, NOTE_POINTS);
  on_note_hit(p);
}

// Pending strums take one head per slot; in a frame with a miss they use the heads up unpaid.
void strum_pass(int32_t p, int32_t first_slot, const FrameMiss& miss) {
  PlayerState& pl = players[p];
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    bool used = false;
    for (int32_t k = first_slot; k < 2; ++k) {
      SlotCell slot = read_slot(p, k, f);
      if (slot.value == 1 && slot.cell == CELL_PLAYED) {
        used = true;
        continue;
      }
      if (pl.fret_state[f] != FRET_STRUMMED || slot.value != 2) continue;
      if (!miss.missed) {
        note_hit(p, f);
        count_phrase_row(pl, slot.row);
      }
      set_cell(slot.row, f, CELL_PLAYED);
      used = true;
    }
    if (used) pl.fret_state[f] = FRET_HELD;
  }
}

// Held frets take hold heads and score sustains; strums still pending are bad strums.
void hold_pass(Step& step, int32_t p, int32_t first_slot, FrameMiss& miss) {
  PlayerState& pl = players[p];
  bool passed_over = false;  // the first empty slot of the pass is skipped
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    for (int32_t k = first_slot; k < 2; ++k) {
      SlotCell slot = read_slot(p, k, f);
      if (slot.value == 0 && !passed_over) {
        passed_over = true;
        continue;
      }
      if (slot.value == 1 && slot.cell == CELL_PLAYED) continue;
      if (pl.fret_state[f] == FRET_STRUMMED) {
        if (!miss.missed) on_note_missed(p);
        bad_strum(step, pl);
        pl.fret_state[f] = FRET_HELD;
        miss.missed = true;
        continue;
      }
      bool hold_head = slot.cell == CELL_HOLD_HEAD;
      if (pl.fret_state[f] != FRET_HELD || !(slot.value == 1 || hold_head)) continue;
      if (hold_head && !(miss.fret_mask & fret_bit(f))) {
        pl.hold_hit_mask |= fret_bit(f);
        note_hit(p, f);
      }
      if (pl.fret_light[f] < 1 || miss.missed) {
        all_lights_out(pl);
        pl.dead_mask |= ALL_FRETS;
      } else {
        pl.fret_light[f] = FRET_LIGHT_FRAMES;
        add_note_points(p, 1);
      }
      if (hold_head) set_cell(slot.row, f, CELL_PLAYED);
    }
  }
}

void update_fret_looks(PlayerState& pl) {
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    int32_t state = pl.fret_state[f];
    if (pl.fret_light[f] > 0) {
      pl.fret_light[f] -= 1;
      pl.fret_look[f] = state & FRET_HELD ? (FRET_LOOK_LIT | FRET_LOOK_HELD) : FRET_LOOK_LIT;
    } else {
      pl.fret_look[f] = state == FRET_HELD ? FRET_LOOK_HELD : 0;
    }
  }
}

void judge_player(Step& step, int32_t p) {
  read_controls(step, p);
  lead_in_gesture(step, p);
  if (step.out.paused) return;
  FrameMiss miss = judge_passed_row(step, p);
  int32_t first_slot = step.input.frac_offset[p] < SECOND_HALF_OFFSET ? 0 : 1;
  strum_pass(p, first_slot, miss);
  hold_pass(step, p, first_slot, miss);
  update_fret_looks(players[p]);
}

}  // namespace

bool judged_here(int32_t p) {
  bool online = session.online != 0;
  bool server = session.is_server != 0;
  if (p == 0) return !online || server;
  return session.two_players && (!online || !server);
}

JudgeRequests judge_frame(const FrameInput& input) {
  JudgeRequests out;
  out.paused = session.paused.load();
  out.pause_cursor = pause_cursor.load();
  Step step{input, out};
  // Online one player is judged here, and its step goes to the partner.
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    if (!judged_here(p)) continue;
    judge_player(step, p);
    out.send_state = session.online != 0;
  }
  return out;
}
