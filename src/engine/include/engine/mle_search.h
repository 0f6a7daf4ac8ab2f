// GETMLE: the most probable parameters of the current model, by the
// quasi-Newton minimiser (SearchMethod 1) or shuffled complex evolution (2).
//
// Failures
//   status 1, "Modified Newton search failed. Try global probabilistic
//   search." when the quasi-Newton result is worse than the better of the two
//   starts (a start whose evaluation failed does not count) or is itself
//   infeasible (objective 1e10, a flat region the minimiser cannot leave);
//   status 1, "Modified Newton search failed: the gauged flows, from X to Y,
//   lie too close together for its steps.&Try global probabilistic search, or
//   enter the flows in larger units." when the minimiser's numbers passed the
//   range of a double (its code 6); status -1 with
//   the minimiser's warning; any other SearchMethod is an unsuccessful search.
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
