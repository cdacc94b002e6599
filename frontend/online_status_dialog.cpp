// The online status dialog: one frame per call, over the panel in the menus or black during play.
#include "frontend/online_status_dialog.h"

#include "core/game_state.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_reading.h"
#include "online/net_link.h"
#include "render/text.h"

namespace {

// Each call draws a whole frame from the link's current state and reports whether the player wants
// to leave, so the loop belongs to the caller. The link status is read once per frame and decides
// the status text, the peer name and whether the announced song is kept. A kept song moves the
// message block up to make room below it. Ending the frame is a separate step, because the kind of
// event poll depends on whether a song is loaded.
constexpr Colour32 STATUS_COLOUR = 0xFF00F0F0;
constexpr Colour32 PEER_COLOUR = 0xFFF08080;
constexpr Colour32 TITLE_COLOUR = 0xFF00F000;
constexpr Colour32 ARTIST_COLOUR = 0xFFFFFF00;
constexpr int MESSAGE_Y = 224;
constexpr int MESSAGE_Y_WITH_CHOICE = 128;
constexpr uint8_t STYLE_BATTLE = 0;
constexpr uint8_t STYLE_COOPERATIVE = 1;

const char* const STATUS_TEXTS[] = {"Offline", "Online", "Busy"};

void draw_black_background() {
  background_colour = 0xFF000000;
  set_depth_test(0);
  set_smooth_shading(1);
  bind_texture(1);
  set_alpha_test(0);
  fill_rect(0xFF000000, 0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT, 0);
  flush_batch();
  set_alpha_test(1);
}

void print_line(int y, Colour32 colour, const char* format, const char* text) {
  text_colour = colour;
  text_cursor_x = 0;
  text_cursor_y = y;
  text_printf(format, text);
}

void draw_choice(int y, const SongMessage& choice) {
  text_size = 2;
  // y arrives as the peer line's row and moves on with each print: 232 for the peer gives 296 for
  // the title, 328 for the artist and 392 for the style.
  print_line(y += 64, TITLE_COLOUR, "%.63s", choice.title);
  print_line(y += 32, ARTIST_COLOUR, "%.63s", choice.artist);
  y += 64;
  if (choice.cooperative == STYLE_COOPERATIVE) print_line(y, STATUS_COLOUR, "%s", "Cooperative");
  if (choice.cooperative == STYLE_BATTLE) print_line(y, STATUS_COLOUR, "%s", "Guitar Battle");
}

bool leave_pressed() {
  poll_keyboard(KEYS_MENU);
  // The keyboard result is stored before the pads are polled, so both sources are read in each
  // frame even when a key already asks to leave.
  const bool keys = (keys_pressed[0].load() & KEYS_GO_BACK) != 0;
  poll_pads(PADS_MENU);
  return keys || (pad_pressed[0].load() & PAD_GO_BACK) != 0;
}

}  // namespace

int32_t online_status_frame(int32_t on_panel, const char* message, SongMessage* choice) {
  if (on_panel) {
    draw_panel();
  } else {
    draw_black_background();
  }
  const int32_t is_server = session.is_server.load();
  const int32_t status = net_link_status(is_server);
  // This writes to the caller's message, so a song announced before the link dropped stays hidden
  // until a new message sets the kind again.
  if (status == LINK_OFFLINE && choice) choice->kind = PKT_IDLE;
  const bool shown = choice && choice->kind != PKT_IDLE;

  text_size = 1;
  text_background = 0;
  text_centred = 1;
  int y = shown ? MESSAGE_Y_WITH_CHOICE : MESSAGE_Y;
  print_line(y, STATUS_COLOUR, "%s", message);
  // A status outside 0..LINK_BUSY falls back to entry 0 instead of indexing beyond the table.
  print_line(y += 56, STATUS_COLOUR, "%s", STATUS_TEXTS[status >= 0 && status <= LINK_BUSY ? status : 0]);
  char peer[PLAYER_NAME_SIZE] = "Unknown";
  if (status != LINK_OFFLINE) net_peer_name(is_server, peer);
  print_line(y += 48, PEER_COLOUR, "< %s >", peer);
  if (shown) draw_choice(y, *choice);
  text_centred = 0;

  text_size = 2;
  const int x = draw_hint_key(HINT_BACK_BOX, 0, "F2", 2);
  draw_hint_label(x + 16, "Exit");
  return leave_pressed() ? 1 : 0;
}

int32_t online_status_dialog(int32_t on_panel, const char* message, SongMessage* choice) {
  const int32_t leave = online_status_frame(on_panel, message, choice);
  const bool song_loaded = session.play_state.load() == PLAY_STATE_PLAYING;
  end_frame(song_loaded ? EventPoll::LOCKED : EventPoll::PLAIN);
  return leave;
}
