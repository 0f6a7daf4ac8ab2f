// Colours by index: the 28 fixed colours and 100 user colours.
#pragma once

void SETCOLOURVALUES();
void SETFORECOLOUR(int index);
void SETBACKCOLOUR(int index);
// The index (29 to 128) of a new user colour in the first free slot.
int ADDCOLOUR(int red, int green, int blue);
void DELETECOLOUR(int index);
void DELETEALLUSERCOLOURS();
void GETCOLOUROPT();
void MYCUSTOMSOUND();
