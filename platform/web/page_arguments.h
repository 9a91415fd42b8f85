// The page's command line, read whole from the page (the web build alone).
#pragma once

#include <string>
#include <vector>

namespace game::web {

// The page's arguments (Module.arguments), each whole. emscripten hands them
// to main as C strings, which end at a NUL, and a NUL in the address's seed
// (?seed=4%002) would leave a good seed (4) in place of a bad one.
std::vector<std::string> page_arguments();

} // namespace game::web
