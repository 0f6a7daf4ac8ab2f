// UNCMND: unconstrained minimisation of a smooth function of n variables
// from function values alone.
//
// Data sheet
//   Dennis and Schnabel, Numerical Methods for Unconstrained Optimization and
//   Nonlinear Equations (1983), appendix A: the UNCMIN modules with a
//   backtracking (cubic) line search, BFGS secant updates of the Cholesky
//   factor of the Hessian (Goldfarb's QR update) and finite-difference
//   gradients, forward first and central after a failed line search.
//   Fixed machine constants: epsm = 2e-16, so gradtl = epsm^(1/3),
//   steptl = sqrt(epsm), rnf = 1e-15.
//   Termination codes 1 and 2 accept the result; 3, 4 and 5 come back with
//   error status -1 and a warning text (unless quiet); an objective that
//   reports failure ends the search at once with success false.
//   DDOT and DNRM2 are the reference BLAS.
#pragma once

#include <string>

// The objective: f := value at x[0..n-1]; ok false when it cannot be evaluated.
using UncmndObjective = void (*)(int n, double* x, double& f, bool& ok);

// x is the starting point and is overwritten with every accepted point.
void UNCMND(int n, double* x, UncmndObjective fcn, double* xpls, double& fpls, int& info,
            double* work, int lw, bool& success, int itnlim, int& iterations, bool quiet,
            int& errorStatus, std::string& message);
