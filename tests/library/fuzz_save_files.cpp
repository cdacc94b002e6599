// libFuzzer entry for the three save-file loaders, built by scripts/fuzz.sh. Byte 0 picks the
// file (bits 0-1: 0 and 3 settings, 1 scores, 2 online) and whether it is cut or zero-padded to its image's
// length (bit 2) so most inputs reach a whole read; the rest is the file. The start-up load
// then runs, and the score table is used the way a finished song uses it.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "library/save_files.h"
#include "render/renderer.h"
#include "tests/support/default_settings.h"
#include "tests/support/temp_folder.h"

// The renderer is not part of this program: the gamma the settings hand it is checked here.
void set_gamma(float scale) {
  if (!(scale >= GAMMA_MILLI_MIN / 1000.0f && scale <= GAMMA_MILLI_MAX / 1000.0f)) __builtin_trap();
}

namespace {

struct SaveFile {
  const char* name;
  int32_t size;
  void* image;  // the live image the file is read into
};
constexpr SaveFile FILES[] = {{SETTINGS_FILE_NAME, SETTINGS_FILE_SIZE, &settings_image},
                              {SCORES_FILE_NAME, SCORES_FILE_SIZE, &scores_image},
                              {ONLINE_FILE_NAME, ONLINE_FILE_SIZE, &online_image}};

void require_terminated(const char* text, size_t size) {
  if (strnlen(text, size) == size) __builtin_trap();
}

void require_clean_accounts() {
  require_terminated(own_server.name, sizeof own_server.name);
  for (const ServerAccount& a : accounts) require_terminated(a.name, sizeof a.name);
  for (int k = 0; k < FIXED_SONG_COUNT; ++k) {
    require_terminated(online_image.fixed_names[k], sizeof online_image.fixed_names[k]);
    require_terminated(online_image.fixed_artists[k], sizeof online_image.fixed_artists[k]);
  }
}

// A finished song's use of the table: its entry found or claimed, then a score entered.
void use_score_table() {
  for (const ScoreEntry& e : scores_image.entries)
    for (const auto& level : e.scores)
      for (const auto& places : level)
        for (const HallPlace& p : places) require_terminated(p.name, sizeof p.name);
  const int entry = claim_score_entry("Fuzz Song", "Fuzz Band");
  if (entry < 0 || entry >= SCORE_ENTRY_COUNT) __builtin_trap();
  if (find_score_entry("Fuzz Song", "Fuzz Band") != entry) __builtin_trap();
  renew_score_entry(entry);
  if (insert_score(entry, 3, 5, 12345, "ABC") != 0) __builtin_trap();
}

// The images and settings as the program starts: zero images, default settings.
void fresh_start() {
  restore_default_settings();
  for (const SaveFile& f : FILES) std::memset(f.image, 0, static_cast<size_t>(f.size));
}

std::vector<uint8_t> image_bytes(const SaveFile& file) {
  const auto* image = static_cast<const uint8_t*>(file.image);
  return {image, image + file.size};
}

// The program folder the loaders read from (they open the files by name; it is the working
// folder only during a load), and the images as start-up builds them from the defaults.
struct ProgramFolder {
  TempFolder folder;
  std::vector<uint8_t> built_in[3];
  ProgramFolder() {
    fresh_start();
    init_save_images();
    for (int k = 0; k < 3; ++k) built_in[k] = image_bytes(FILES[k]);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ProgramFolder program;
  if (size == 0) return 0;
  const uint8_t select = data[0];
  const SaveFile& file = FILES[(select & 3) % 3];
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (select & 4) bytes.resize(static_cast<size_t>(file.size));

  const int back = open(".", O_RDONLY | O_DIRECTORY);
  if (back < 0 || chdir(program.folder.path.c_str()) != 0) __builtin_trap();
  for (const SaveFile& f : FILES) std::remove(f.name);
  if (!write_bytes(file.name, bytes)) __builtin_trap();
  // The scores are read only after a settings file.
  if (&file == &FILES[1] && !write_bytes(SETTINGS_FILE_NAME, program.built_in[0])) __builtin_trap();

  fresh_start();
  load_save_files();
  if (fchdir(back) != 0) __builtin_trap();
  close(back);

  // A file longer than its image is not read at all.
  if (bytes.size() > static_cast<size_t>(file.size) && image_bytes(file) != program.built_in[&file - FILES])
    __builtin_trap();
  require_clean_accounts();
  use_score_table();
  return 0;
}
