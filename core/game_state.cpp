// Storage of the global records.
#include "core/game_state.h"

Settings settings;
LaunchOptions launch;
Session session;
PlayerState players[PLAYER_COUNT];
