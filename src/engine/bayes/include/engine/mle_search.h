// GETMLE: the most probable parameters of the current model, by the
// quasi-Newton minimiser (SearchMethod 1) or shuffled complex evolution (2).
//
// Failures
//   status 1, "Modified Newton search failed. Try global probabilistic
//   search." when the quasi-Newton result is worse than the better of the two
//   starts (a start whose evaluation failed does not count) or is itself
//   infeasible (objective 1e10, a flat region the minimiser cannot leave),
//   followed by a line on the flows (below); when the minimiser's numbers
//   passed the range of a double (its code 6), status 1 with "Modified Newton
//   search failed: the gauged flows do not differ (all X).&This search cannot
//   fit flows that are all equal: check the data." (one flow too), "Modified
//   Newton search failed: the gauged flows, from X to Y, differ only in their
//   last digits.&This search cannot fit flows that are all but equal: check
//   the data." (spread at most 1e-4 of their size) or "Modified Newton search
//   failed: the gauged flows, from X to Y, are too small for its steps.&Enter
//   them in a smaller unit, so that they are larger numbers, the largest at
//   least 10 above the smallest."; status -1 with the minimiser's warning,
//   and after "Cannot find lower point" a line on the flows, else "&Try
//   global probabilistic search.". Any other SearchMethod is an unsuccessful
//   search.
//   The line on the flows: "&The gauged flows do not differ (all X): check
//   the data.", "&The gauged flows, from X to Y, differ only in their last
//   digits: check the data.", "&The gauged flows, from X to Y, are tiny
//   numbers: enter them in a smaller unit, so that they are larger numbers,
//   the largest at least 10 above the smallest." (all below 1e-3), and after a
//   GEV or generalised Pareto result worse than the start also "&The gauged
//   flows, from X to Y, are less than 10 apart: enter them in a smaller unit,
//   ..." (the same advice).
//   The second starting vector is an objective argument too, so SETPAR's
//   clamps may change it as they change every evaluated vector.
#pragma once

#include <string>

// Arguments as in the run sequence: npar, the first starting vector (the
// quasi-Newton search works in it), the result, the second starting vector,
// iterations (or evaluations), the minimum objective, the termination code,
// success, the minimiser's work space and its length, status and message.
void GETMLE(int npar, double* first, double* result, double* second, int& iterations,
            double& minObjective, int& terminationCode, bool& success, double* work, int lw,
            int& errorStatus, std::string& message);

// The work space the engine hands to GETMLE: n (n + 10) for n = npx.
inline constexpr int mleWorkSize = 119;
