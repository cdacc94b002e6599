// Registration of the built-in effect samples in the effect table.
#include "assets/builtin_assets.h"
#include "audio/mixer.h"

void register_builtin_effects() {
  for (const BuiltinSample& s : builtin_samples) register_effect(s.effect_index, s.data, s.size);
}
