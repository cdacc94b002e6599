// Storage of the global records.
#include "core/game_state.h"

Settings settings;
LaunchOptions launch;
Session session;
PlayerState players[PLAYER_COUNT];

void set_song_running(int32_t value) { session.song_running = value; }
