// EXPO, LOGE and BINTRAN: exp, log and the logit and its inverse, bounded by
// the engine's tiny and huge (constants.h) so that no result overflows; and
// logSumExp, the logarithm of a sum of exponentials that overflows no term.
//
// Data sheet
//   EXPO(x) is 0 at and below ln tiny and huge at and above ln huge (NaN
//   included); LOGE(x) is ln tiny at and below tiny and ln huge at and above
//   huge (NaN included).
//   logSumExp(terms) is m + ln sum exp(terms[i] - m), m the largest term:
//   no exp overflows and the largest is 1, so the sum cannot underflow. The
//   sum is taken in the terms' order. No terms give -inf (a division by
//   zero); terms all -inf, or one +inf or NaN, give NaN (an invalid
//   operation).
//   Failures: BINTRAN of a value outside (0, 1) ends the program through
//   FATALQUIT.
#pragma once

#include <span>

double EXPO(double x);
double LOGE(double x);
// direction 0: the logit of value in (0, 1); any other: its inverse.
double BINTRAN(double value, int direction);
// ln sum exp(terms[i]), the largest term factored out.
double logSumExp(std::span<const double> terms);
