#!/usr/bin/env bash
# Fuzzes the online link with libFuzzer: scripts/fuzz-online.sh [seconds] (default 60 for each
# of the three harnesses): the server's reply to a hostile request, the client's handling of a
# hostile reply, and a hostile game-state ring applied to the partner. Builds them under
# build-fuzz/online with clang, AddressSanitizer and UndefinedBehaviorSanitizer, seeds each
# corpus with real packets, and leaves any crashing input in build-fuzz/online/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz/online
mkdir -p "$out"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -fsanitize=fuzzer -I.)
# The link's pacing sleeps (5 to 500 ms a reply) are routed to a no-op in the harnesses.
link=(-Wl,--wrap=_Z5Sleepj tests/online/fuzz_link_support.cpp online/link_state.cpp
      online/link_packets.cpp platform/os_sockets.cpp platform/os_threads.cpp -lpthread)
clang++ "${flags[@]}" tests/online/fuzz_server_reply.cpp "${link[@]}" -o "$out/fuzz_server_reply"
clang++ "${flags[@]}" tests/online/fuzz_client_reply.cpp library/song_library.cpp core/game_state.cpp \
  "${link[@]}" -o "$out/fuzz_client_reply"
clang++ "${flags[@]}" tests/online/fuzz_game_state.cpp online/game_state_exchange.cpp online/net_link.cpp \
  online/link_server.cpp online/link_client.cpp library/song_library.cpp core/game_state.cpp \
  gameplay/scoring.cpp gameplay/play_requests.cpp input/controller_words.cpp chart/chart_builder.cpp \
  "${link[@]}" -o "$out/fuzz_game_state"

# Little-endian fields as printf escapes, and zero bytes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
zeros() { head -c "$1" /dev/zero; }
bytes() { local b; for b; do printf "$(printf '\\x%02x' "$b")"; done; }
text() { printf '%s' "$1"; zeros $(($2 - ${#1})); }  # a zero-padded field of $2 bytes

# A short packet: kind $1, sender's name $2.
short_packet() { printf "$(le16 0)$(le16 "$1")"; text "$2" 10; zeros 50; }
# A song message: kind $1, then the song, options EXPERT chart and difficulty 2, the server's name.
song_message() {
  printf "$(le16 0)$(le16 "$1")$(le32 12345)"; zeros 12; text Song 64; text Band 64
  printf '\x08\x00\x02\x00'; text Server 10; zeros 14
}
# The acknowledgement of that message as a choice: its first 64 bytes under another kind.
choice_ack() { printf "$(le16 0)$(le16 2457)$(le32 12345)"; zeros 12; text Song 44; }
# One game-state record of frame $1: row 10+$1, fret $1 lit; $2 guitar muted, $3 miss sound,
# $4 paused.
record() {
  local f=$1
  printf "$(le16 0)$(le16 1638)$(le32 $((10 + f)))$(le32 $((4 * f)))$(le32 $((100 * f)))$(le32 0)"
  printf "$(le16 $((9 << f)))$(le16 0)$(le16 9)$(le16 0)$(le16 $f)$(le16 1)$(le16 64)"
  printf "$(le16 $f)$(le16 $((f + 1)))$(le16 $f)"
  bytes 1; zeros 5; bytes $((f + 1)); zeros 4
  bytes 0 "$2" "$3" $((40 * f)) "$4" 1 2; zeros 6
}
ring() { record 0 "$@"; record 1 "$@"; record 2 "$@"; record 3 "$@"; }
seed() { local dir=$1 name=$2 setup=$3; shift 3; mkdir -p "$dir"; { printf "\\x$setup"; "$@"; } >"$dir/seed-$name"; }

# Server seeds. Setup byte: bit 0 stop pending, bits 1-2 start state, bits 3-4 the message handed
# out (none, choice, start, acknowledged), bit 5 seal the request.
c="$out/corpus-server"
for kind in 0 1 2 1632 1636 1637 1911 2457 4242; do
  for setup in 20 21 2a 34; do seed "$c" "$kind-$setup" "$setup" short_packet "$kind" Client; done
done
seed "$c" ring 20 ring 0 255 0
seed "$c" ring-stop 21 ring 0 255 0
seed "$c" ack-of-choice 28 choice_ack

# Client seeds. Setup byte: bits 0-2 the request, bit 3 time-out armed, bit 4 the song table
# holds the song, bit 5 seal the reply, bit 6 partner stopped.
c="$out/corpus-client"
for kind in 0 1 1636 1637 2183; do seed "$c" "idle-$kind" 20 short_packet "$kind" Server; done
for kind in 1637 2183 2184; do seed "$c" "ready-$kind" 23 short_packet "$kind" Server; done
seed "$c" start 31 song_message 1365
seed "$c" choice 31 eval 'song_message 2456; short_packet 0 Server'
seed "$c" choice-unknown 21 song_message 2456
seed "$c" ring 22 ring 0 255 0
seed "$c" ring-stop 22 short_packet 1637 Server

# Game-state seeds. Setup byte: bit 0 server, bits 1-3 session.paused, bits 4-5 the local miss
# sound, bit 6 two players, bit 7 a bonus phrase under way.
c="$out/corpus-state"
seed "$c" server 01 ring 0 255 0
seed "$c" client 00 ring 0 255 0
seed "$c" partner-paused 01 ring 0 255 1
seed "$c" muted-in-phrase 81 ring 1 1 0
seed "$c" resumed 09 ring 0 255 0

status=0
for harness in server_reply:server client_reply:client game_state:state; do
  name=${harness%%:*} corpus=$out/corpus-${harness##*:}
  echo "== fuzz_$name for $seconds s"
  "$out/fuzz_$name" -max_total_time="$seconds" -max_len=520 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$corpus" || status=1
done
exit $status
