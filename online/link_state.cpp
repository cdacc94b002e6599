// The shared link state and the helpers every part of the link uses on it.
#include "online/link_state.h"

#include <cstring>

// Holds the one link_state that the network threads and the rest of the program share, with the
// means to use it without a lock. Data crosses threads as 32-bit words, and a serial counter lets
// readers notice a copy that changed under them. Sockets are closed through an atomic handle swap,
// and idle threads park on a semaphore. The time-out step ties these together: it sets a state
// back, then interrupts the socket so that a blocked thread notices.
LinkState link_state;

namespace {

// A last partial word is padded with zeros: 10 bytes fill two words and the low half of a third.
void copy_into_words(SharedWord* words, const void* bytes, int32_t n) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i * 4 < n; ++i) {
    int32_t value = 0;
    std::memcpy(&value, b + i * 4, n - i * 4 < 4 ? n - i * 4 : 4);
    words[i].store(value);
  }
}

void copy_from_words(const SharedWord* words, void* bytes, int32_t n) {
  auto* b = static_cast<uint8_t*>(bytes);
  for (int32_t i = 0; i * 4 < n; ++i) {
    int32_t value = words[i].load();
    std::memcpy(b + i * 4, &value, n - i * 4 < 4 ? n - i * 4 : 4);
  }
}

}  // namespace

template <int N>
void SharedBytes<N>::store(const void* bytes) {
  serial.fetch_add(1);
  copy_into_words(words, bytes, N);
  serial.fetch_add(1);
}

template <int N>
void SharedBytes<N>::load(void* bytes) const {
  // An odd serial means a store is under way; a serial that changed during the copy means the
  // bytes may be mixed, so both cases retry.
  for (;;) {
    int32_t before = serial.load();
    if (before & 1) {
      Sleep(0);
      continue;
    }
    copy_from_words(words, bytes, N);
    if (serial.load() == before) return;
  }
}

template <int N>
void SharedBytes<N>::clear() {
  uint8_t zero[N] = {};
  store(zero);
}

template struct SharedBytes<PLAYER_NAME_SIZE>;
template struct SharedBytes<SONG_MESSAGE_SIZE>;

// The offset must be a multiple of 4, and serial stays untouched, unlike in store_whole.
void SharedRing::store(int32_t offset, const void* bytes, int32_t n) {
  copy_into_words(words + offset / 4, bytes, n);
}

void SharedRing::load(int32_t offset, void* bytes, int32_t n) const {
  copy_from_words(words + offset / 4, bytes, n);
}

void SharedRing::store_whole(const void* bytes) {
  serial.fetch_add(1);
  copy_into_words(words, bytes, STATE_RING_SIZE);
  serial.fetch_add(1);
}

void SharedRing::clear() {
  for (SharedWord& w : words) w = 0;
}

void OwnedSocket::interrupt(SharedWord& interrupting) {
  // Raised before the handle is read, so close either sees the count and waits, or has already
  // swapped the handle out.
  interrupting.fetch_add(1);
  interrupt_socket(handle.load());
  interrupting.fetch_sub(1);
}

void OwnedSocket::close(SharedWord& interrupting) {
  // The exchange lets only one caller get the handle, so a repeated close does nothing.
  SOCKET s = handle.exchange(static_cast<int32_t>(INVALID_SOCKET));
  if (s == INVALID_SOCKET) return;
  // An interruption that read the handle before the exchange finishes first.
  while (interrupting.load() != 0) Sleep(1);
  closesocket(s);
}

void park(ThreadParking& parking) {
  // Set before waiting: an unpark that comes in between leaves a semaphore count, and the wait
  // returns at once.
  parking.waiting = 1;
  WaitForSingleObject(parking.wake, INFINITE);
  parking.waiting = 0;
}

void unpark(ThreadParking& parking) {
  if (parking.waiting.exchange(0)) ReleaseSemaphore(parking.wake, 1);
}

void rearm_timeout(SharedWord& timeout) {
  if (timeout.load() >= 2) timeout = LINK_TIMEOUT_TICKS;
}

void interrupt_server_connection() {
  link_state.server_connection.interrupt(link_state.server_interrupting);
}

void interrupt_server_sockets() {
  interrupt_server_connection();
  link_state.server_listening.interrupt(link_state.server_interrupting);
}

void interrupt_client_socket() {
  link_state.client_connection.interrupt(link_state.client_interrupting);
}

void clear_rings() {
  link_state.out_ring.clear();
  link_state.out_count = 0;
  link_state.in_ring.clear();
  link_state.in_index = IN_RING_NONE;
}

void state_timeout_step() {
  LinkState& s = link_state;
  if (!s.server_idle.load()) {
    int32_t t = s.server_timeout.load();
    if (t == LINK_TIMEOUT_OFF) {
      s.server_timeout = LINK_TIMEOUT_TICKS;
    } else if (t == LINK_TIMEOUT_EXPIRED) {
      s.server_timeout = LINK_TIMEOUT_TICKS;
      // The state is set before the interruption, so the woken thread's compare-exchange from
      // SERVER_CONNECTED fails and SERVER_WINSOCK stands.
      s.server_state = SERVER_WINSOCK;
      interrupt_server_sockets();
    }
  }
  if (!s.client_idle.load()) {
    int32_t t = s.client_timeout.load();
    if (t == LINK_TIMEOUT_OFF) {
      s.client_timeout = LINK_TIMEOUT_TICKS;
    } else if (t == LINK_TIMEOUT_EXPIRED) {
      s.client_timeout = LINK_TIMEOUT_TICKS;
      s.client_state = CLIENT_WINSOCK;
      interrupt_client_socket();
    }
  }
}
