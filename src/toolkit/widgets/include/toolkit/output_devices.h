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
// The printed picture: flag 0 starts a document, any other value ends the
// page and the document (the print dialog and the printing come then). flag
// becomes -1, after an alert, when the print system offers no printer at the
// start, and when the printing failed or was cancelled at the end.
void PRINTMYPIC(int& flag);
// A new page of the printed document becomes the drawing surface: a logical
// page of width x height, printed scaled to the printable width (or height)
// with its shape kept, one margin from the top left.
void SETPRINTERATTRIBUTES(int width, int height);
// Finishes the device's output and returns drawing to the window (with the
// large font current). status: 0 when the picture reached its device, 1 when
// it did not (the clipboard could not be taken, the file was not saved, the
// printing failed or was cancelled, or the device was not open); the alerts
// say why.
void GPDUMP(int device, int& status);
// Asks for a size in millimetres ("width,height") until both parts are
// accepted; the answer is remembered for the next question.
void GETMYPLOTDIM(std::string_view prompt, int minimumWidth, int minimumHeight, int& width,
                  int& height);
