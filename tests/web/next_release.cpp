// The game's page as a second release for the browser tests: the game as it
// is, plus a JavaScript function of this release's own that the module calls
// at start-up. Loaded with the first release's script, whose imports lack the
// function, the module cannot start, so a page that mixed the two releases
// fails where a test sees it; run whole, it marks the page as this release.
#include <emscripten/emscripten.h>

EM_JS(void, vask_mark_next_release, (), { Module["vaskRelease"] = "next"; });

namespace {

const bool marked = (vask_mark_next_release(), true);

} // namespace
