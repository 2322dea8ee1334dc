// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace
{
// A screen of 1024 by 768 whose free area starts below a panel of 24 pixels.
constexpr CWindowPlacement kScreen{0, 24, 1024, 744, false};
// A title bar of 30 pixels and borders of 2, as a window manager frames a window.
constexpr CWindowFrame kFramed{2, 30, 2, 2, 0, 0};

struct CPlaceCase
{
    const char* pszName;
    std::optional<CWindowPlacement> saved;
    CWindowFrame frame;
    CWindowPlacement expected;
};

void PrintTo(const CPlaceCase& c, std::ostream* os)
{
    *os << c.pszName;
}

const CPlaceCase kCases[] = {
    {"FirstStartTakesThreeQuartersCentred", std::nullopt, {}, {128, 117, 768, 558, false}},
    {"SavedPlaceThatFitsStays",
     CWindowPlacement{100, 100, 500, 400, true},
     kFramed,
     {100, 100, 500, 400, true}},
    // The inside at the top of the free area would put the title bar above it.
    {"TitleBarStaysOnTheScreen",
     CWindowPlacement{0, 24, 500, 400, false},
     kFramed,
     {2, 54, 500, 400, false}},
    {"PlaceAboveTheScreenComesDown",
     CWindowPlacement{40, -300, 500, 400, false},
     kFramed,
     {40, 54, 500, 400, false}},
    {"TooLargeShrinksWithItsFrame",
     CWindowPlacement{0, 0, 3000, 2000, false},
     kFramed,
     {2, 54, 1020, 712, false}},
    // Contents that need more than the screen (a large scale): the window keeps its least
    // size, and its title bar and left edge stay on the screen.
    {"LeastSizeLargerThanTheScreen",
     CWindowPlacement{300, 300, 400, 300, false},
     CWindowFrame{2, 30, 2, 2, 1200, 900},
     {2, 54, 1200, 900, false}},
    {"LeastSizeMovesTheWindowBack",
     CWindowPlacement{900, 700, 100, 100, false},
     CWindowFrame{0, 0, 0, 0, 500, 250},
     {524, 518, 500, 250, false}},
    {"FirstStartAtALargeScaleKeepsItsTitleBar",
     std::nullopt,
     CWindowFrame{2, 30, 2, 2, 900, 600},
     {122, 117, 900, 600, false}},
};

class PlaceWindowTest : public ::testing::TestWithParam<CPlaceCase>
{
};

TEST_P(PlaceWindowTest, OnTheScreen)
{
    const CPlaceCase& c = GetParam();
    EXPECT_EQ(PlaceWindow(c.saved, kScreen, c.frame), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceWindowTest, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.pszName); });
} // namespace
