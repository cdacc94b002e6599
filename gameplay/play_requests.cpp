// Storage of the request words shared by judging, scoring and the song worker.
#include "gameplay/play_requests.h"

SharedWord sfx_requests{0};
SharedWord miss_sound{MISS_SOUND_IDLE};
SharedWord pause_cursor{0};
SharedWord other_part_off{0};
SharedWord crowd_cheer_ms{0};
SharedWord crowd_excite_ms{0};
SharedWord crowd_boo_ms{0};
