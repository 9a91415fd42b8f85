// Process entry: the game takes no arguments.
#include "game/game.h"

int main()
{
    return game::main();
}
