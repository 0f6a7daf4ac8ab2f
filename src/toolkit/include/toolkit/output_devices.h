// Output devices: a picture on the screen is sent elsewhere by drawing it
// again, in window pixel coordinates, between DEVOPEN and GPDUMP.
//
//   1 "Send to printer$P"         the print dialog, then the page
//   2 "Metafile to clipboard$M"   SVG with a PNG beside it on the clipboard
//   3 "Bitmap to clipboard$B"     PNG of the drawing area on the clipboard
//   4 "Save Postscript file"      the PostScript plot file
//   5 (unnamed)                   the picture saved as an SVG file
#pragma once

#include <string>
#include <string_view>

// Fills the DeviceTable, names the PostScript file "Postfile." and turns
// PostScript output off.
void PRTSET();
// Redirects drawing to the device; 0 or less does nothing. Sets device to 0
// when the device cannot be opened.
void DEVOPEN(int& device);
// Finishes the device's output and returns drawing to the window (with the
// large font current); status is always 0.
void GPDUMP(int device, int& status);
// Asks for a size in millimetres ("width,height") until both parts are
// accepted; the answer is remembered for the next question.
void GETMYPLOTDIM(std::string_view prompt, int minimumWidth, int minimumHeight, int& width,
                  int& height);
