// The song selection screen's loop, from a new visit to a loaded chart or back to the menus.
#include "frontend/song_selection.h"

#include "audio/song_tracks.h"
#include "chart/song_preparation.h"
#include "frontend/notice.h"
#include "frontend/song_preview.h"
#include "online/online_game.h"

void tell_no_songs() {
  char text[NOTICE_TEXT_SIZE];
  no_songs_text(launch.songs_folder, text);
  show_notice(text);
}

namespace {

int32_t leave_screen() {
  session.online = 0;
  return SONG_SELECT_BACK;
}

// Back in the list or during the preview: an online server tells the client it has left.
int32_t leave_by_back() {
  if (online_server()) send_online_leaving();
  return leave_screen();
}

bool partner_lost() { return online_server() && net_partner_gone(1) != 0; }

void show_pending_notice(SongSelect& screen) {
  if (!screen.notice) return;
  show_notice(screen.notice);
  screen.notice = nullptr;
}

// The server's list is empty with songs in the table when none is fixed for online play.
int32_t leave_without_songs(const SongSelect& screen) {
  if (screen.list != song_table && song_count > 0) {
    show_notice(NOTICE_MARK_SONGS);
  } else {
    tell_no_songs();
  }
  return leave_screen();
}

}  // namespace

int32_t load_chosen_song(const SongSelect& screen) {
  return prepare_song({song_select_folder(screen), session.rhythm_part.load(),
                       screen.chosen_difficulty, session.speed_quarters.load(), chosen_chart(screen),
                       song_select_delay(screen)});
}

int32_t song_select() {
  SongSelect screen;
  song_select_enter(screen);
  prime_decoders();
  if (session.online.load()) {
    if (!session.is_server.load()) return online_client_song_select();
    if (!online_server_wait(screen)) return leave_screen();
  }
  for (;;) {
    if (!song_select_find_songs(screen)) return leave_without_songs(screen);
    end_frame(EventPoll::PLAIN, song_select_frame_begin(screen));
    if (partner_lost()) return leave_screen();
    switch (song_select_frame_end(screen)) {
      case SELECT_STAY: break;
      case SELECT_RUN_PREVIEW:
        run_song_preview(screen);
        if (song_preview_over(screen) == SELECT_LEAVE) return leave_by_back();
        break;
      case SELECT_PLAY:
        if (load_chosen_song(screen) == 0) {
          if (online_server()) send_online_start(screen);
          return SONG_SELECT_PLAY;
        }
        // An empty neck is no game: the player is told and chooses again.
        song_select_back_to_list(screen);
        screen.notice = NOTICE_NO_CHART;
        break;
      case SELECT_LEAVE: return leave_by_back();
    }
    show_pending_notice(screen);
  }
}
