// Saved screen areas: the pixels under every modal widget, on a stack of at
// most 20.
#pragma once

#include <array>

#include "platform/back_buffer.h"
#include "toolkit/screen_types.h"

namespace MYSAVESCREEN {

inline constexpr int MaxSavedAreas = 20;

struct SavedArea {
    int width = 0, height = 0;
    int top = 0, left = 0;
    platform::PixelBlock pixels;
};

struct SavedScreenStack {
    int count = 0;
    std::array<SavedArea, MaxSavedAreas> entries;
};

extern SavedScreenStack savedScreenStack;

}  // namespace MYSAVESCREEN

// Action 1 pushes the pixels of rect, 2 puts the top entry back where it was
// taken and pops it.
void IMAGECOPY(int action, const ScreenRect& rect);
void SAVESCREENAREA(const ScreenRect& rect);
void RESTORESCREENAREA();
