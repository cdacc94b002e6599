// Recording, storing and replaying renderer call streams.
#include "bench/gameplay/call_stream.h"

#include <cstdio>
#include <cstring>

namespace {

// Encodes renderer calls as an op byte followed by a raw copy of the arguments, and turns such
// bytes back into calls. append_call builds a stream in memory, write_call_stream stores it behind
// a short header, read_call_stream loads and checks it, and replay_calls issues it. Appending,
// checking and replaying all take the payload length from call_payload_size, so the op byte alone
// decides where the next call starts. Values keep their in-memory layout, so the recording and
// replaying programs must agree on struct layout, byte order and op numbering.
constexpr char MAGIC[4] = {'S', 'D', 'C', '1'};
constexpr size_t HEADER_BYTES = sizeof MAGIC + sizeof(uint32_t);
constexpr size_t MAX_FILE_BYTES = 64u << 20;

// Payloads follow a one-byte op and so may be unaligned; copying avoids a misaligned read. The
// caller makes sure sizeof(T) bytes are there.
template <typename T>
T payload_as(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Walks the calls, checking that each op is known and its payload complete; the calls counted.
bool well_formed(const CallStream& stream) {
  size_t at = 0;
  uint32_t calls = 0;
  while (at < stream.bytes.size()) {
    const uint8_t op = stream.bytes[at++];
    // This must come before the size lookup, which gives 0 for an unknown op and would let it pass
    // as a call without arguments.
    if (op >= CALL_OP_COUNT) return false;
    const size_t size = call_payload_size(static_cast<CallOp>(op));
    // Written as a subtraction, which cannot wrap because at never exceeds the size. With a 4-byte
    // int, a bind op followed by 3 bytes is rejected.
    if (stream.bytes.size() - at < size) return false;
    if (op == CALL_BIND_TEXTURE) {
      const int slot = payload_as<int>(&stream.bytes[at]);
      if (slot < 0 || slot >= TEXTURE_SLOT_COUNT) return false;
    }
    at += size;
    ++calls;
  }
  // Catches a stream cut exactly between two calls, where every remaining payload is still
  // complete.
  return calls == stream.count;
}

}  // namespace

// A new op needs its size here and a case in replay_calls; with a wrong size, every later call
// would be read from the wrong offset.
size_t call_payload_size(CallOp op) {
  switch (op) {
    case CALL_SET_DEPTH_TEST: case CALL_SET_SMOOTH_SHADING: case CALL_SET_BLEND:
    case CALL_SET_ALPHA_TEST: case CALL_BIND_TEXTURE: return sizeof(int);
    case CALL_CLEAR_SCREEN: case CALL_CLEAR_BACKGROUND: return sizeof(Colour32);
    case CALL_STRIP_BEGIN: case CALL_DRAW_TRIANGLE: return 3 * sizeof(ScreenVertex);
    case CALL_STRIP_BEGIN_TEXTURED: return 3 * sizeof(TexturedVertex);
    case CALL_STRIP_ADD: return sizeof(ScreenVertex);
    case CALL_STRIP_ADD_TEXTURED: return sizeof(TexturedVertex);
    case CALL_FILL_RECT: return sizeof(FillRectCall);
    case CALL_DRAW_RECT_UV: return sizeof(RectUvCall);
    case CALL_DRAW_RECT_TEXELS: return sizeof(RectTexelsCall);
    case CALL_SET_GAMMA: return sizeof(float);
    case CALL_SET_VIEWPORT: return sizeof(ViewportCall);
    case CALL_STRIP_END: case CALL_FLUSH_BATCH: case CALL_CLEAR_DEPTH: case CALL_OP_COUNT: return 0;
  }
  return 0;
}

// Copies the payload, so it may be a local of the caller. It may be null only for ops of size 0.
// With a 4-byte int, a bind adds 5 bytes and a strip end adds 1.
void append_call(CallStream& stream, CallOp op, const void* payload) {
  stream.bytes.push_back(op);
  const auto* p = static_cast<const uint8_t*>(payload);
  stream.bytes.insert(stream.bytes.end(), p, p + call_payload_size(op));
  ++stream.count;
}

int write_call_stream(const std::string& path, const CallStream& stream) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  const bool written = std::fwrite(MAGIC, sizeof MAGIC, 1, f) == 1 &&
                       std::fwrite(&stream.count, sizeof stream.count, 1, f) == 1 &&
                       std::fwrite(stream.bytes.data(), 1, stream.bytes.size(), f) ==
                           stream.bytes.size();
  // The file is closed even after a failed write, and the close result counts because buffered
  // bytes may only reach the file then.
  return std::fclose(f) == 0 && written ? 0 : -1;
}

int read_call_stream(const std::string& path, CallStream& stream) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::vector<uint8_t> file;
  uint8_t chunk[65536];
  size_t got = 0;
  // Stops soon after the limit is passed, so an oversized file is not loaded whole; the check
  // below then rejects it.
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && file.size() <= MAX_FILE_BYTES) {
    file.insert(file.end(), chunk, chunk + got);
  }
  std::fclose(f);
  // The length is tested first so that memcmp and the count have bytes to read. A file of just the
  // header with count 0 is accepted as an empty stream.
  if (file.size() < HEADER_BYTES || file.size() > MAX_FILE_BYTES ||
      std::memcmp(file.data(), MAGIC, sizeof MAGIC) != 0) {
    return -1;
  }
  // From here the caller's stream is overwritten, even if the check below returns -1.
  stream.count = payload_as<uint32_t>(&file[sizeof MAGIC]);
  stream.bytes.assign(file.begin() + HEADER_BYTES, file.end());
  return well_formed(stream) ? 0 : -1;
}

void replay_calls(const CallStream& stream) {
  const uint8_t* at = stream.bytes.data();
  const uint8_t* end = at + stream.bytes.size();
  while (at < end) {
    const auto op = static_cast<CallOp>(*at++);
    // p stays on this call's payload while at moves on to the next op byte.
    const uint8_t* p = at;
    at += call_payload_size(op);
    switch (op) {
      case CALL_SET_DEPTH_TEST: set_depth_test(payload_as<int>(p)); break;
      case CALL_SET_SMOOTH_SHADING: set_smooth_shading(payload_as<int>(p)); break;
      case CALL_SET_BLEND: set_blend(payload_as<int>(p)); break;
      case CALL_SET_ALPHA_TEST: set_alpha_test(payload_as<int>(p)); break;
      case CALL_CLEAR_SCREEN: clear_screen(payload_as<Colour32>(p)); break;
      case CALL_CLEAR_BACKGROUND: clear_background(payload_as<Colour32>(p)); break;
      case CALL_BIND_TEXTURE: bind_texture(payload_as<int>(p)); break;
      case CALL_STRIP_BEGIN:
      case CALL_DRAW_TRIANGLE: {
        const auto a = payload_as<ScreenVertex>(p);
        const auto b = payload_as<ScreenVertex>(p + sizeof(ScreenVertex));
        const auto c = payload_as<ScreenVertex>(p + 2 * sizeof(ScreenVertex));
        if (op == CALL_STRIP_BEGIN) {
          strip_begin(a, b, c);
        } else {
          draw_triangle(a, b, c);
        }
        break;
      }
      case CALL_STRIP_BEGIN_TEXTURED:
        strip_begin_textured(payload_as<TexturedVertex>(p),
                             payload_as<TexturedVertex>(p + sizeof(TexturedVertex)),
                             payload_as<TexturedVertex>(p + 2 * sizeof(TexturedVertex)));
        break;
      case CALL_STRIP_ADD: strip_add(payload_as<ScreenVertex>(p)); break;
      case CALL_STRIP_ADD_TEXTURED: strip_add_textured(payload_as<TexturedVertex>(p)); break;
      case CALL_STRIP_END: strip_end(); break;
      case CALL_FILL_RECT: {
        const auto r = payload_as<FillRectCall>(p);
        fill_rect(r.colour, r.x0, r.y0, r.x1, r.y1, r.depth);
        break;
      }
      case CALL_DRAW_RECT_UV: {
        const auto r = payload_as<RectUvCall>(p);
        draw_rect_uv(r.colour, r.x0, r.y0, r.u0, r.v0, r.x1, r.y1, r.u1, r.v1, r.depth);
        break;
      }
      case CALL_DRAW_RECT_TEXELS: {
        const auto r = payload_as<RectTexelsCall>(p);
        draw_rect_texels(r.colour, r.x0, r.y0, r.tu0, r.tv0, r.x1, r.y1, r.tu1, r.tv1, r.depth);
        break;
      }
      case CALL_FLUSH_BATCH: flush_batch(); break;
      case CALL_SET_GAMMA: set_gamma(payload_as<float>(p)); break;
      case CALL_SET_VIEWPORT: {
        const auto v = payload_as<ViewportCall>(p);
        set_viewport(v.x, v.y, v.width, v.height);
        break;
      }
      case CALL_CLEAR_DEPTH: clear_depth(); break;
      // Not a call but the end marker of the enum; well_formed rejects it, so a checked stream
      // never gets here.
      case CALL_OP_COUNT: return;
    }
  }
}
