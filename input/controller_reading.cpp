// Controller reading: the keyboard and joysticks through the input source into the button words.
#include "input/controller_reading.h"

#include "input/input_source.h"
