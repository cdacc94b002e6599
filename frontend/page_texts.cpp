// The greetings and licence pages, built once from the compiled-in files.
#include "frontend/page_texts.h"

#include <cstring>

#include "frontend/text_page.h"
#include "render/text_encoding.h"

namespace {

enum class Marks { HEADINGS, PLAIN };

struct PageBuffer {
  char text[PAGE_TEXT_CAPACITY];
  int32_t length = 0;
  bool full = false;  // a row did not fit: the page ends before it
  bool built = false;
};

PageBuffer greetings_buffer;
PageBuffer licence_buffer;

// One character of a source line: a Latin-1 byte, or '?' for what the font cannot show.
// Advances *pos over the character's bytes.
char next_character(const uint8_t* src, int32_t size, int32_t* pos, Marks marks) {
  const uint8_t c = src[(*pos)++];
  if (c == '\t') return ' ';
  if (marks == Marks::PLAIN && c == '[') return '(';
  if (marks == Marks::PLAIN && c == ']') return ')';
  if (c < 0x80) return static_cast<char>(c);
  --*pos;
  const int32_t code = utf8_next(src, size, pos);
  return static_cast<char>(code < 0 ? '?' : font_code_of(code));
}

// Appends one output row and its CR LF; a row that does not fit ends the page there.
void append_row(PageBuffer& page, const char* row, int32_t n) {
  if (page.full || page.length + n + 2 > PAGE_TEXT_CAPACITY) {
    page.full = true;
    return;
  }
  std::memcpy(page.text + page.length, row, static_cast<size_t>(n));
  page.length += n;
  page.text[page.length++] = '\r';
  page.text[page.length++] = '\n';
}

// Appends a source line as rows of at most TEXT_PIECE_CHARS, wrapped at the last space that
// fits (cut hard when there is none).
void append_wrapped(PageBuffer& page, const char* line, int32_t n) {
  while (n > TEXT_PIECE_CHARS) {
    int32_t cut = TEXT_PIECE_CHARS;
    while (cut > 0 && line[cut] != ' ') --cut;
    const int32_t take = cut > 0 ? cut : TEXT_PIECE_CHARS;
    append_row(page, line, take);
    line += take;
    n -= take;
    while (n > 0 && *line == ' ') {
      ++line;
      --n;
    }
  }
  append_row(page, line, n);
}

void append_source(PageBuffer& page, const uint8_t* src, int32_t size, Marks marks) {
  static char line[PAGE_TEXT_CAPACITY];
  int32_t n = 0;
  int32_t pos = 0;
  while (pos < size) {
    if (src[pos] == '\n' || src[pos] == '\r') {
      if (src[pos] == '\n') {
        append_wrapped(page, line, n);
        n = 0;
      }
      ++pos;
      continue;
    }
    const char c = next_character(src, size, &pos, marks);
    if (n < PAGE_TEXT_CAPACITY) line[n++] = c;
  }
  if (n > 0) append_wrapped(page, line, n);
}

void append_heading(PageBuffer& page, const char* heading) {
  append_source(page, reinterpret_cast<const uint8_t*>(heading),
                static_cast<int32_t>(std::strlen(heading)), Marks::HEADINGS);
}

PageText page_text(const PageBuffer& page) { return {page.text, page.length}; }

}  // namespace

PageText greetings_page() {
  if (!greetings_buffer.built) {
    append_source(greetings_buffer, greetings_source, greetings_source_size, Marks::HEADINGS);
    greetings_buffer.built = true;
  }
  return page_text(greetings_buffer);
}

PageText licence_page() {
  if (!licence_buffer.built) {
    append_heading(licence_buffer, "[License Agreement]\n\n");
    append_source(licence_buffer, project_licence_source, project_licence_source_size,
                  Marks::PLAIN);
    append_heading(licence_buffer, "\n[Third-party material]\n\n");
    append_source(licence_buffer, third_party_notices_source, third_party_notices_source_size,
                  Marks::PLAIN);
    licence_buffer.built = true;
  }
  return page_text(licence_buffer);
}
