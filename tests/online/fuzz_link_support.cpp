// The link fuzzers' stand-ins for the parts of the game they leave out: the song worker's busy
// word and the pacing sleeps, which would hold each input for up to half a second.
#include "audio/song_tracks.h"
#include "platform/os_threads.h"

SharedWord loading_busy{0};

// The fuzz script links with --wrap for Sleep (its mangled name), which routes every call of
// the link's code here.
extern "C" void __wrap__Z5Sleepj(DWORD) {}
