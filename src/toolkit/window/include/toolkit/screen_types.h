// Points and rectangles of the window's client area: inclusive pixels, origin
// top left, y downwards, y always first.
#pragma once

struct ScreenPoint {
    int y = 0, x = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const ScreenRect&) const = default;
};
