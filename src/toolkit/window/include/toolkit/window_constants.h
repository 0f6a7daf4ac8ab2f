// The window layer's constants: the window's size in character cells, the
// font sizes chosen by the screen's width, and the fixed colours.
#pragma once

#include <array>

namespace WINGLUECONS {

// Screens wider than this get the larger pair of font sizes.
inline constexpr int WideScreen = 1300;
inline constexpr int SmallPoints = 8, LargePoints = 9;
inline constexpr int WideSmallPoints = 9, WideLargePoints = 10;
// The drawing area in cells of the large font.
inline constexpr int WindowColumns = 140, WindowRows = 50;

struct Rgb {
    int red, green, blue;
};
// The FixedColour set, indices 1 to 28 in order.
inline constexpr std::array<Rgb, 28> FixedColours = {{
    {255, 255, 255}, {0, 0, 0},       {255, 0, 0},     {0, 0, 255},     {40, 200, 60},
    {0, 255, 255},   {255, 0, 255},   {255, 255, 0},   {225, 225, 225}, {241, 239, 255},
    {204, 197, 255}, {169, 157, 255}, {125, 108, 254}, {44, 16, 254},   {25, 1, 201},
    {168, 0, 0},     {245, 138, 9},   {255, 255, 100}, {242, 246, 14},  {188, 255, 1},
    {128, 238, 18},  {50, 154, 50},   {172, 20, 184},  {255, 0, 100},   {190, 190, 190},
    {100, 100, 100}, {0, 0, 110},     {220, 220, 220},
}};

}  // namespace WINGLUECONS
