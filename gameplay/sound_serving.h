// What the players' play asks of the sound, served by the song worker on each pass: the effects
// requested through the request words, and the mix's shape from the mutes and whammy levels.
#pragma once

#include "audio/track_mix.h"

// The shape of the next chunk from the dividers, the players' mute words and whammy levels.
MixShape mix_shape();

// Starts the sounds gameplay asked for and updates the request words.
void serve_effect_requests();
