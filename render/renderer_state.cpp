// State of the renderer contract that does not depend on the backend.
#include "render/renderer.h"

Colour32 background_colour = 0xFF000000;
