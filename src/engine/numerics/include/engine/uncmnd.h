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
//   The minimiser's own arithmetic runs with the floating-point traps held
//   (the objective with the caller's): a gradient, direction, step, slope,
//   trial point or factor that passes the range of a double (flows lying far
//   closer together than the fixed finite-difference steps) ends the search
//   with code 6, the last accepted point as result, as code 3 has it.
//   DDOT and DNRM2 are the reference BLAS.
#pragma once

#include <string>
#include <string_view>

// The objective: f := value at x[0..n-1]; ok false when it cannot be evaluated.
using UncmndObjective = void (*)(int n, double* x, double& f, bool& ok);

// The analytic gradient g of the objective at x, and its Hessian h (leading
// dimension nr).
using AnalyticGradient = void (*)(int n, const double* x, double* g);
using AnalyticHessian = void (*)(int nr, int n, const double* x, double* h);

// The termination code of a search whose numbers passed the range of a double.
inline constexpr int UncmndNumbersOutOfRange = 6;

// x is the starting point and is overwritten with every accepted point.
void UNCMND(int n, double* x, UncmndObjective fcn, double* xpls, double& fpls, int& info,
            double* work, int lw, bool& success, int itnlim, int& iterations, bool quiet,
            int& errorStatus, std::string& message);

// The empty routines UNCMND passes in place of the analytic gradient and
// Hessian (it never calls them), and an empty routine nothing uses.
void D1FCND(int n, const double* x, double* g);
void D2FCND(int nr, int n, const double* x, double* h);
void DUMMYD();

// The package's error writers: the first count characters of the message on a
// line of standard output; XERRWV adds up to two integers (integerCount) and
// two reals (realCount) on lines of their own. A level of magnitude 2 or more
// then ends the program through the fatal stop with the message as its text.
// Nothing in the program calls them.
void XERROR(std::string_view message, int count, int errorNumber, int level);
void XERRWV(std::string_view message, int count, int errorNumber, int level, int integerCount,
            int i1, int i2, int realCount, double r1, double r2);
