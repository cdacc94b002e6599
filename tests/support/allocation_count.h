// Counts every allocation of the program that links allocation_count.cpp, to show that a
// stretch of code allocates nothing: compare allocation_count before and after it.
#pragma once

extern int allocation_count;
