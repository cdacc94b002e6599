// The stage behind the neck and the twelve stage lights.
#include "gameplay/neck_drawing.h"
