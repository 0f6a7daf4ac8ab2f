// EXPO, LOGE and BINTRAN: exp, log and the logit and its inverse, bounded by
// the engine's tiny and huge (constants.h) so that no result overflows; and
// logSumExp, the logarithm of a sum of exponentials that overflows no term,
// with its streaming variant StreamingLogSum.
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
//   StreamingLogSum is its variant for terms that come one at a time and
//   are not kept (the windowed sums of the rating-error quadrature, up to
//   thousands of node terms on each node path): the largest term so far
//   factored out, the sum rescaled by EXPO(largest before - new largest) when
//   a larger one comes, through EXPO and LOGE, the largest floored where the
//   caller says. Its rounding differs from the two-pass form's in the last
//   places (a rescaling per new largest term), and the log-posterior of a fit
//   with a finer rating-error rule is its numbers, so both stay.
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

// ln sum exp(v) of the terms v added one at a time, none of them kept: the
// streaming variant of logSumExp (data sheet). The largest term counts as
// no less than floor; with no term added the value is floor + LOGE(0).
class StreamingLogSum {
  public:
    explicit StreamingLogSum(double floor) : top_(floor) {}

    void add(double v) {
        if (v > top_) {
            scaled_ = scaled_ * EXPO(top_ - v) + 1.0;
            top_ = v;
        } else {
            scaled_ += EXPO(v - top_);
        }
    }
    double value() const { return top_ + LOGE(scaled_); }

  private:
    double top_;
    double scaled_ = 0.0;  // sum exp(v - top_)
};
