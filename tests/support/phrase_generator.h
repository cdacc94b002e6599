// Test helper: the game's bonus phrase generator back at its start, as in a program that has
// built no chart yet (kept apart from chart/chart.h, whose cell names the player's model reuses).
#pragma once

void restart_phrase_generator();
