// Playing an online replay's partner records back through the game-state exchange.
#include "program/partner_record_playback.h"

#include <cstring>

#include "library/replay_file.h"
#include "online/game_state_exchange.h"

static_assert(sizeof(GameStateRecord) == REPLAY_STATE_RECORD_BYTES);

PartnerRecordPlayback::PartnerRecordPlayback(const Replay& replay) : replay_(replay) {
  const ReplayHeader& h = replay.header;
  online_ = h.version >= REPLAY_VERSION_ONLINE && h.online != 0;
  if (!online_) return;
  // A frame without a record of its own applies an empty one, as the link gives when none arrived.
  set_partner_record_source([this](GameStateRecord* record) {
    *record = GameStateRecord{};
    if (next_ >= replay_.partner_records.size() || replay_.partner_records[next_].frame > frame_) return;
    std::memcpy(record, replay_.partner_records[next_++].record, sizeof *record);
  });
}

PartnerRecordPlayback::~PartnerRecordPlayback() {
  if (online_) set_partner_record_source(nullptr);
}

void PartnerRecordPlayback::apply_song_end() {
  if (!online_) return;
  frame_ = replay_.header.frame_count;
  while (next_ < replay_.partner_records.size()) receive_game_state();
}
