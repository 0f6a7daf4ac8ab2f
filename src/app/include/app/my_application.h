// The application entry that the window layer hands control to.
#pragma once

void MYAPPLICATION();
