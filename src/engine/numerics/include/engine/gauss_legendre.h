// GAULEG, the nodes and weights of an n-point Gauss-Legendre rule.
//
// Data sheet
//   Newton iteration on the Legendre recurrence (Press et al., Numerical
//   Recipes, sect. 4.5), stopped when a step is below 3e-14; the start uses
//   the ten-digit 3.141592654, not pi. Against Abramowitz and Stegun, table
//   25.4: the 5-point nodes to 1e-15, the weights to 1e-13 (the stop leaves
//   about 1e-14 in them).
#pragma once

// The n nodes x[0..n-1] (ascending) and weights w[0..n-1] of the rule on
// (x1, x2).
void GAULEG(double x1, double x2, double* x, double* w, int n);
