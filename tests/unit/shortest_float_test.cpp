// The browser build's stand-in for the float std::to_chars, checked against the
// host's own std::to_chars, which is what the desktop build uses.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/web/shortest_float.h"

namespace game {
namespace {

std::string standard_text(float value)
{
    char out[64];
    const auto result = std::to_chars(out, out + sizeof out, value, std::chars_format::scientific);
    return {out, result.ptr};
}

std::string web_text(float value)
{
    char out[64];
    const auto result = web::shortest_scientific(out, out + sizeof out, value);
    EXPECT_EQ(result.ec, std::errc{});
    return {out, result.ptr};
}

TEST(ShortestScientific, WritesWhatStdToCharsWrites)
{
    constexpr auto limits = std::numeric_limits<float>();
    const float edges[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           5.0f,
                           0.1f,
                           1e6f,
                           1048576.0f,
                           16777216.0f,
                           3.4028235e38f,
                           limits.min(),
                           limits.denorm_min(),
                           limits.epsilon(),
                           limits.infinity(),
                           -limits.infinity(),
                           limits.quiet_NaN()};
    for (float value : edges) EXPECT_EQ(web_text(value), standard_text(value)) << value;

    // Every cell the player can reach in a long game, and far beyond.
    for (int cell = -100000; cell <= 100000; cell++) {
        const float value = static_cast<float>(cell);
        ASSERT_EQ(web_text(value), standard_text(value));
    }
    // Any float at all, from its bits.
    std::mt19937 engine(12345);
    for (int i = 0; i < 200000; i++) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(engine()));
        if (std::isnan(value)) continue;
        ASSERT_EQ(web_text(value), standard_text(value)) << std::bit_cast<std::uint32_t>(value);
    }
}

TEST(ShortestScientific, RefusesABufferTooShort)
{
    char out[4];
    const auto result = web::shortest_scientific(out, out + sizeof out, 1.5f);
    EXPECT_EQ(result.ec, std::errc::value_too_large);
    EXPECT_EQ(result.ptr, out + sizeof out);
}

} // namespace
} // namespace game
