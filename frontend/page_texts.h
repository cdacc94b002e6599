// The built-in texts of the two text pages, and the source files they are made from.
#pragma once
#include <cstdint>

// The files compiled in (frontend/texts/greetings.txt, the project's LICENSE or a pointer to
// it, assets/CREDITS), each followed by a 0 that the size leaves out.
extern const uint8_t greetings_source[];
extern const int32_t greetings_source_size;
extern const uint8_t project_licence_source[];
extern const int32_t project_licence_source_size;
extern const uint8_t third_party_notices_source[];
extern const int32_t third_party_notices_source_size;

constexpr int32_t PAGE_TEXT_CAPACITY = 65536;  // a longer page is cut at a line end

struct PageText {
  const char* text;
  int32_t length;
};

// The pages as the viewer takes them: CR LF line ends, rows of at most 53 characters (longer
// lines wrapped at a space), UTF-8 letters of Latin-1 as their single byte and others as "?".
// Only the greetings keep "[" and "]" as heading marks; in the licence page the files' own
// brackets become parentheses and the headings are ours. Built on first use.
PageText greetings_page();
PageText licence_page();
