// Long play: random W, A, S, D input for a bounded time. The game keeps running,
// its resident memory stays flat after a warm-up, and Escape still ends it with 0.
// VASK_SOAK_SECONDS sets the length of the input phase (default 8 s).
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

constexpr double DEFAULT_SECONDS = 8.0;
constexpr double WARM_UP_SECONDS = 2.0;
constexpr long MOST_GROWTH_KIB = 1024;

double soak_seconds()
{
    const char* text = std::getenv("VASK_SOAK_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : DEFAULT_SECONDS;
    return seconds > WARM_UP_SECONDS ? seconds : DEFAULT_SECONDS;
}

class SoakTest : public GameWindowTest {};

TEST_F(SoakTest, RandomWalkingKeepsMemoryFlat)
{
    auto game = start_game();
    ASSERT_TRUE(game);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("input seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const char* keys[] = {"w", "a", "s", "d"};
    std::uniform_int_distribution<int> pick_key(0, 3);
    std::uniform_int_distribution<int> hold_ms(10, 400);
    std::bernoulli_distribution second_key(0.25);

    const double seconds = soak_seconds();
    const auto start = Clock::now();
    const auto warm =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(WARM_UP_SECONDS));
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long lowest = -1, highest = -1;
    int presses = 0;
    while (Clock::now() < end) {
        const char* first = keys[pick_key(random)];
        const char* other = second_key(random) ? keys[pick_key(random)] : nullptr;
        game->press(first);
        if (other != nullptr) game->press(other);
        // The length of the key press is the input itself, not a wait for the game.
        std::this_thread::sleep_for(milliseconds(hold_ms(random)));
        if (other != nullptr) game->release(other);
        game->release(first);
        presses++;
        ASSERT_TRUE(game->running()) << "the game ended during play; output:\n" << game->output();
        if (Clock::now() >= warm) {
            const long now = resident_kib(game->pid());
            ASSERT_GT(now, 0);
            lowest = lowest < 0 ? now : std::min(lowest, now);
            highest = std::max(highest, now);
        }
    }
    std::printf("%d presses in %.1f s; resident memory after warm-up %ld to %ld KiB\n", presses, seconds, lowest,
                highest);
#if VASK_SANITIZED
    // AddressSanitizer holds freed memory back in quarantine, so resident memory
    // grows by design; the plain build checks it.
    std::printf("resident memory not checked under the sanitizers\n");
#else
    EXPECT_LT(highest - lowest, MOST_GROWTH_KIB);
#endif
    EXPECT_TRUE(game->wait_for_frame(shows_first_frame, shot)) << "the player is no longer drawn centred";

    game->press("Escape");
    const auto status = game->wait_for_exit();
    game->release("Escape");
    ASSERT_TRUE(status.has_value()) << "the game did not exit";
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace game::testing
