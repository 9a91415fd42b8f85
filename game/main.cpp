// Process entry: the command line goes to the game, which reads it before it
// opens a window.
#include <cstdlib>

#include "game/command_line.h"
#include "game/game.h"
#include "game/process_start.h"

#ifdef __EMSCRIPTEN__
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/emscripten.h>
#include <raylib.h>

#include "platform/web/page_arguments.h"
#endif

int main(int argc, char** argv)
{
#ifdef __EMSCRIPTEN__
    // The page passes its address's seed as the command line, and never asks
    // for the options or the version. Its arguments are read whole from the
    // page, not from argv.
    (void)argc;
    (void)argv;
    const std::vector<std::string> arguments = game::web::page_arguments();
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const game::CommandLine line = game::parse_arguments(views);
    const auto seed = game::choose_layout_seed(line);
    if (!seed) emscripten_force_exit(game::BAD_ARGUMENTS_STATUS);
    // A web page must give control back to the browser after every frame, so
    // the browser calls run_frame once per display frame (requestAnimationFrame)
    // in place of the game's own loop. That paces the frames already, and a page
    // cannot sleep: raylib's wait for its 60 fps target would spin instead, at
    // three times the page's CPU time, so the target is dropped here. A page has
    // no window to close: the run ends with the page.
    if (!game::start_game(*seed, line.verbose)) emscripten_force_exit(EXIT_FAILURE);
    SetTargetFPS(0);
    emscripten_set_main_loop(game::run_frame, 0, true);
    return EXIT_SUCCESS;
#else
    game::start_process();
    return game::main(argc, argv);
#endif
}
