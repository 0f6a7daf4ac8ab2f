// The choice of an output device from a menu bar of its own: Cancel, or one
// of the named devices of the DeviceTable, which is then opened for the
// caller to draw the picture again and finish it with GPDUMP.
#pragma once

// device receives the number of the opened device (0 when nothing was
// opened), width and height its page size (for the PostScript file the
// portrait or landscape pair, as asked).
void MYSELECTPRINTER(int& device, int& width, int& height);
// The same choice under its other name.
void SCRPR1(int& device, int& width, int& height);
