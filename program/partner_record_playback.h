// The partner's recorded records of an online replay, applied in place of the link's: each in
// the update step of the play frame it was taken in, the rest at the song's end. Main thread.
#pragma once
#include <cstddef>
#include <cstdint>

struct Replay;

class PartnerRecordPlayback {
 public:
  // From now until destroyed, an online replay's records stand in for the link (nothing is
  // sent); an offline replay changes nothing.
  explicit PartnerRecordPlayback(const Replay& replay);
  ~PartnerRecordPlayback();
  PartnerRecordPlayback(const PartnerRecordPlayback&) = delete;
  PartnerRecordPlayback& operator=(const PartnerRecordPlayback&) = delete;

  // The play frame (its index in the replay) whose update step comes next.
  void set_frame(uint32_t frame) { frame_ = frame; }
  // After the play loop: the song's end exchange, every record left applied in order.
  void apply_song_end();

 private:
  const Replay& replay_;
  bool online_ = false;
  size_t next_ = 0;
  uint32_t frame_ = 0;
};
