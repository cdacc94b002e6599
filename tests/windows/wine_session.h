// The Wine side of the Windows program tests: the prefix every run shares and the environment
// a Windows program runs with.
#pragma once
#include <string>
#include <vector>

// The Wine prefix in folder (made there once, about 10 s); empty when wineboot failed.
std::string wine_prefix(const std::string& folder);

// `wine`, or empty when it is not installed.
std::string wine_program();

// The variables a Windows program needs under Wine on top of the Linux ones: the prefix, SDL's
// Windows video driver, and its output left on standard output rather than in stdout.txt.
std::vector<std::string> wine_environment(const std::string& prefix);
