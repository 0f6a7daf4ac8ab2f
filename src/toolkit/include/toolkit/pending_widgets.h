// Widget-layer routines that the window layer calls and that are built with
// the widgets. Until then pending_widgets.cpp holds minimal stand-ins: a
// modal text goes to standard error (platform::reportModal) and the call
// returns as if its first choice had been taken.
#pragma once

#include <string_view>

// 0 live, -1 recording, 1 playback.
extern int RecordPlaybackMode;

void MESSAGE(std::string_view text, int& progress);
void ALERTDIALOG(std::string_view text);
[[noreturn]] void FATAL_ERROR(std::string_view text);
void QUITDIALOG();
void PROMPT(std::string_view text);
void CHECK_PLAYBACK();
void PRTSET();
void PPLOT(int y, int x, int pen);
void PTEXTM(std::string_view text, int n, int bold);
