// EXPO, LOGE and BINTRAN: exp, log and the logit and its inverse, bounded by
// the engine's tiny and huge (constants.h) so that no result overflows.
//
// Data sheet
//   EXPO(x) is 0 at and below ln tiny and huge at and above ln huge (NaN
//   included); LOGE(x) is ln tiny at and below tiny and ln huge at and above
//   huge (NaN included).
//   Failures: BINTRAN of a value outside (0, 1) ends the program through
//   FATALQUIT.
#pragma once

double EXPO(double x);
double LOGE(double x);
// direction 0: the logit of value in (0, 1); any other: its inverse.
double BINTRAN(double value, int direction);
