// UNCMND and its modules: line search, finite-difference gradients, secant
// (BFGS) update of the Cholesky factor, stopping tests. See uncmnd.h for the
// data sheet. Matrices are column-major with leading dimension n; loops use
// 1-based names of the published modules where that keeps them readable.
#include "engine/uncmnd.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include "engine/held_traps.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

extern "C" {
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
double dnrm2_(const int* n, const double* x, const int* incx);
}

namespace {

double DDOT(int n, const double* x, const double* y) {
    const int one = 1;
    return ddot_(&n, x, &one, y, &one);
}

double DNRM2(int n, const double* x) {
    const int one = 1;
    return dnrm2_(&n, x, &one);
}

// The package's machine-constant table; only entry 4 (epsm) is read.
constexpr double D1MACH[5] = {1e-300, 1e300, 1e-16, 2e-16, 0.3010299956639812};

struct Settings {
    double gradtl = 0;
    double steptl = 0;
    double stepmx = 0;
    double rnf = 0;
    double fscale = 1.0;
    double epsm = 0;
    // No analytic gradient or Hessian: the empty routines stand in for them
    // and are never called.
    AnalyticGradient d1fcn = nullptr;
    AnalyticHessian d2fcn = nullptr;
};

// The objective call of every module: the first failure ends the search.
// The minimiser's own arithmetic runs with the floating-point traps held; the
// objective runs with the caller's (trapping), as everywhere else.
struct Objective {
    UncmndObjective fcn;
    int n;
    bool& success;
    const fenv_t& callers;
    bool call(double* x, double& f) {
        fenv_t held;
        std::fegetenv(&held);
        std::fesetenv(&callers);
        bool ok = true;
        fcn(n, x, f, ok);
        std::fesetenv(&held);
        if (!ok) success = false;
        return ok;
    }
};

// Whether every one of the n values is a number of finite size: the
// minimiser's steps on flows lying far closer together than its fixed
// finite-difference steps give gradients and directions past the range of a
// double.
bool allFinite(int n, const double* v) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// The line search's outcome codes.
constexpr int stepFound = 0;
constexpr int noLowerPoint = 1;
constexpr int stillSearching = 2;
constexpr int outOfRange = 3;  // a number of the search passed the range of a double

constexpr int numbersOutOfRange = UncmndNumbersOutOfRange;

// L(i, j) of the column-major factor.
inline double& at(double* a, int n, int i, int j) {
    return a[(j - 1) * n + (i - 1)];
}

// Whether the lower triangle of the factor holds numbers of finite size.
bool factorFinite(int n, double* a) {
    for (int j = 1; j <= n; ++j)
        for (int i = j; i <= n; ++i)
            if (!std::isfinite(at(a, n, i, j))) return false;
    return true;
}

// Forward differences; fx is the objective at x.
bool FSTFDD(Objective& obj, double* x, double fx, const double* sx, double rnf, double* g) {
    const double stepFactor = std::sqrt(rnf);
    for (int j = 0; j < obj.n; ++j) {
        const double stepsz = stepFactor * std::max(std::fabs(x[j]), 1.0 / sx[j]);
        const double xtmpj = x[j];
        x[j] = xtmpj + stepsz;
        double fhat = 0.0;
        if (!obj.call(x, fhat)) return false;  // x(j) stays displaced, as the package leaves it
        x[j] = xtmpj;
        g[j] = (fhat - fx) / stepsz;
    }
    return true;
}

// Central differences.
bool FSTCDD(Objective& obj, double* x, const double* sx, double rnf, double* g) {
    const double stepFactor = std::pow(rnf, 1.0 / 3.0);
    for (int i = 0; i < obj.n; ++i) {
        const double stepi = stepFactor * std::max(std::fabs(x[i]), 1.0 / sx[i]);
        const double xtempi = x[i];
        double fplus = 0.0;
        double fminus = 0.0;
        x[i] = xtempi + stepi;
        if (!obj.call(x, fplus)) return false;
        x[i] = xtempi - stepi;
        if (!obj.call(x, fminus)) return false;
        x[i] = xtempi;
        g[i] = (fplus - fminus) / (stepi * 2.0);
    }
    return true;
}

void HSNNTD(int n, double* a, const double* sx) {
    for (int j = 1; j <= n; ++j) {
        at(a, n, j, j) = sx[j - 1];
        for (int i = j + 1; i <= n; ++i) at(a, n, i, j) = 0.0;
    }
}

// Solves L y = b.
void FORSLD(int n, double* a, double* x, const double* b) {
    x[0] = b[0] / at(a, n, 1, 1);
    for (int i = 2; i <= n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= i - 1; ++j) sum += at(a, n, i, j) * x[j - 1];
        x[i - 1] = (b[i - 1] - sum) / at(a, n, i, i);
    }
}

// Solves L' x = y.
void BAKSLD(int n, double* a, double* x, const double* b) {
    int i = n;
    x[i - 1] = b[i - 1] / at(a, n, i, i);
    while (i > 1) {
        const int ip1 = i;
        i = i - 1;
        double sum = 0.0;
        for (int j = ip1; j <= n; ++j) sum += at(a, n, j, i) * x[j - 1];
        x[i - 1] = (b[i - 1] - sum) / at(a, n, i, i);
    }
}

// Solves L L' x = b (x and b may not overlap).
void LLTSLD(int n, double* a, double* x, const double* b, double* scratch) {
    FORSLD(n, a, scratch, b);
    BAKSLD(n, a, x, scratch);
}

// y := L' x.
void MVMLUD(int n, double* a, const double* x, double* y) {
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int j = i; j <= n; ++j) sum += at(a, n, j, i) * x[j - 1];
        y[i - 1] = sum;
    }
}

// y := L x.
void MVMLLD(int n, double* a, const double* x, double* y) {
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= i; ++j) sum += at(a, n, i, j) * x[j - 1];
        y[i - 1] = sum;
    }
}

void SCLMLD(int n, double s, const double* v, double* z) {
    for (int i = 0; i < n; ++i) z[i] = s * v[i];
}

// Exchanges rows i and i+1 of r from column i on.
void QRAX1D(int n, double* r, int i) {
    for (int j = i; j <= n; ++j) std::swap(at(r, n, i, j), at(r, n, i + 1, j));
}

// Rotates rows i and i+1 of r from column i on by (a, b)/sqrt(a^2 + b^2).
void QRAX2D(int n, double* r, int i, double a, double b) {
    const double den = std::sqrt(a * a + b * b);
    const double c = a / den;
    const double s = b / den;
    for (int j = i; j <= n; ++j) {
        const double y = at(r, n, i, j);
        const double z = at(r, n, i + 1, j);
        at(r, n, i, j) = c * y - s * z;
        at(r, n, i + 1, j) = s * y + c * z;
    }
}

// Upper triangular factor of R + u v' (R in the upper triangle of a).
void QRUPDD(int n, double* a, double* u, const double* v) {
    int k = n;
    while (!(u[k - 1] != 0.0 || k == 1)) --k;
    for (int i = k - 1; i >= 1; --i) {
        if (u[i - 1] == 0.0) {
            QRAX1D(n, a, i);
            u[i - 1] = u[i];
        } else {
            QRAX2D(n, a, i, u[i - 1], -u[i]);
            u[i - 1] = std::sqrt(u[i - 1] * u[i - 1] + u[i] * u[i]);
        }
    }
    for (int j = 1; j <= n; ++j) at(a, n, 1, j) += u[0] * v[j - 1];
    for (int i = 1; i <= k - 1; ++i) {
        if (at(a, n, i, i) == 0.0) {
            QRAX1D(n, a, i);
        } else {
            QRAX2D(n, a, i, at(a, n, i, i), -at(a, n, i + 1, i));
        }
    }
}

// BFGS update of the lower Cholesky factor a of the Hessian.
void SECFCD(int n, const double* x, const double* g, double* a, const double* xpls,
            const double* gpls, double epsm, int itncnt, double rnf, bool central, bool& noupdt,
            double* s, double* y, double* u, double* w) {
    if (itncnt == 1) noupdt = true;
    for (int i = 0; i < n; ++i) {
        s[i] = xpls[i] - x[i];
        y[i] = gpls[i] - g[i];
    }
    const double den1 = DDOT(n, s, y);
    const double snorm2 = DNRM2(n, s);
    const double ynrm2 = DNRM2(n, y);
    // A zero curvature with a zero step or gradient change would divide 0 by 0
    // below; it carries no information, so the factor stays as it is.
    if (den1 < std::sqrt(epsm) * snorm2 * ynrm2 || den1 == 0.0) return;
    MVMLUD(n, a, s, u);
    double den2 = DDOT(n, u, u);
    double alp = std::sqrt(den1 / den2);
    if (noupdt) {
        for (int j = 1; j <= n; ++j) {
            u[j - 1] = alp * u[j - 1];
            for (int i = j; i <= n; ++i) at(a, n, i, j) = alp * at(a, n, i, j);
        }
        noupdt = false;
        den2 = den1;
        alp = 1.0;
    }
    MVMLLD(n, a, u, w);
    const double reltol = central ? rnf : std::sqrt(rnf);
    bool skip = true;
    for (int i = 0; i < n && skip; ++i) {
        if (!(std::fabs(y[i] - w[i]) < reltol * std::max(std::fabs(g[i]), std::fabs(gpls[i]))))
            skip = false;
    }
    if (skip) return;
    for (int i = 0; i < n; ++i) w[i] = y[i] - alp * w[i];
    alp = alp / den1;
    for (int i = 0; i < n; ++i) u[i] = alp * u[i];
    for (int i = 2; i <= n; ++i) {
        for (int j = 1; j <= i - 1; ++j) {
            at(a, n, j, i) = at(a, n, i, j);
            at(a, n, i, j) = 0.0;
        }
    }
    QRUPDD(n, a, u, w);
    for (int i = 2; i <= n; ++i)
        for (int j = 1; j <= i - 1; ++j) at(a, n, i, j) = at(a, n, j, i);
}

// Backtracking line search along p from x. Outcome 0: step found; 1: no
// satisfactory step; 3: the step, its slope or a trial point passed the range
// of a double. Returns false when an objective evaluation failed.
bool LNSRCD(Objective& obj, const double* x, double f, const double* g, double* p, double* xpls,
            double& fpls, bool& mxtake, int& iretcd, const Settings& st, const double* sx) {
    const int n = obj.n;
    mxtake = false;
    iretcd = stillSearching;
    double tmp = 0.0;
    for (int i = 0; i < n; ++i) tmp += sx[i] * sx[i] * p[i] * p[i];
    if (!std::isfinite(tmp)) {
        iretcd = outOfRange;
        return true;
    }
    double sln = std::sqrt(tmp);
    if (sln > st.stepmx) {
        SCLMLD(n, st.stepmx / sln, p, p);
        sln = st.stepmx;
    }
    const double slp = DDOT(n, g, p);
    if (!std::isfinite(slp)) {
        iretcd = outOfRange;
        return true;
    }
    double rln = 0.0;
    for (int i = 0; i < n; ++i)
        rln = std::max(rln, std::fabs(p[i]) / std::max(std::fabs(x[i]), 1.0 / sx[i]));
    // A zero step (a zero central-difference gradient) has no smallest factor.
    const double rmnlmb = rln > 0.0 ? st.steptl / rln : std::numeric_limits<double>::infinity();
    double almbda = 1.0;
    double plmbda = 0.0;
    double pfpls = 0.0;
    while (iretcd == stillSearching) {
        for (int i = 0; i < n; ++i) xpls[i] = x[i] + almbda * p[i];
        if (!allFinite(n, xpls)) {
            iretcd = outOfRange;
            continue;
        }
        if (!obj.call(xpls, fpls)) return false;
        if (fpls <= f + 1e-4 * almbda * slp) {
            iretcd = stepFound;
            if (almbda == 1.0 && sln > st.stepmx * 0.99) mxtake = true;
            continue;
        }
        if (almbda < rmnlmb) {
            iretcd = noLowerPoint;
            continue;
        }
        double tlmbda = 0.0;
        if (almbda == 1.0) {
            tlmbda = -slp / (2.0 * (fpls - f - slp));
        } else {
            // Steps near the smallest factor divide by their squares: the
            // cubic may pass the range of a double, and then has no fit.
            const double t1 = fpls - f - almbda * slp;
            const double t2 = pfpls - f - plmbda * slp;
            const double t3 = 1.0 / (almbda - plmbda);
            const double a = t3 * (t1 / (almbda * almbda) - t2 / (plmbda * plmbda));
            const double b =
                t3 * (t2 * almbda / (plmbda * plmbda) - t1 * plmbda / (almbda * almbda));
            if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(b) > 1e150 ||
                std::fabs(a) > 1e150 || std::fabs(slp) > 1e150) {
                // The cubic would overflow: shrink without a fit.
                almbda = almbda * 0.1;
                continue;
            }
            const double disc = b * b - 3.0 * a * slp;
            const double signA = a < 0.0 ? -1.0 : 1.0;
            if (a == 0.0) {
                // The cubic degenerates to a parabola: take its minimum.
                tlmbda = -slp / (2.0 * b);
            } else if (disc > b * b) {
                tlmbda = (-b + signA * std::sqrt(disc)) / (3.0 * a);
            } else {
                tlmbda = (-b - signA * std::sqrt(disc)) / (3.0 * a);
            }
            if (tlmbda > 0.5 * almbda) tlmbda = 0.5 * almbda;
        }
        plmbda = almbda;
        pfpls = fpls;
        if (tlmbda >= almbda * 0.1) {
            almbda = tlmbda;
        } else {
            almbda = almbda * 0.1;
        }
    }
    return true;
}

// Stopping tests; itrmcd 0 means go on.
void OPTSTD(int n, const double* xpls, double fpls, const double* gpls, const double* x, int itncnt,
            int& icscmx, int& itrmcd, const Settings& st, const double* sx, int itnlim, int iretcd,
            bool mxtake) {
    itrmcd = 0;
    if (iretcd == noLowerPoint) {
        itrmcd = 3;
        return;
    }
    const double d = std::max(std::fabs(fpls), st.fscale);
    double rgx = 0.0;
    for (int i = 0; i < n; ++i)
        rgx = std::max(rgx, std::fabs(gpls[i]) * std::max(std::fabs(xpls[i]), 1.0 / sx[i]) / d);
    if (rgx <= st.gradtl) {
        itrmcd = 1;
        return;
    }
    if (itncnt == 0) return;
    double rsx = 0.0;
    for (int i = 0; i < n; ++i)
        rsx = std::max(rsx, std::fabs(xpls[i] - x[i]) / std::max(std::fabs(xpls[i]), 1.0 / sx[i]));
    if (rsx <= st.steptl) {
        itrmcd = 2;
        return;
    }
    if (itncnt >= itnlim) {
        itrmcd = 4;
        return;
    }
    if (!mxtake) {
        icscmx = 0;
        return;
    }
    icscmx = icscmx + 1;
    if (icscmx < 5) return;
    itrmcd = 5;
}

// The status line of one iteration: 100 characters.
std::string progressLine(int iteration, double logPdf, int n, const double* x) {
    std::string line = "Iter=" + textio::fieldI(iteration, 4) +
                       " Log-pdf=" + textio::fieldG(logPdf, 12, 5) + " Pars=";
    for (int i = 0; i < n; ++i) line += textio::fieldG(x[i], 12, 5);
    return textio::padTo(line, 100);
}

// The checks and completions of the settings.
void OPTCHD(int n, const double* x, double* typsiz, double* sx, Settings& st) {
    for (int i = 0; i < n; ++i) {
        if (typsiz[i] == 0.0) typsiz[i] = 1.0;
        typsiz[i] = std::fabs(typsiz[i]);
        sx[i] = 1.0 / typsiz[i];
    }
    if (st.stepmx <= 0.0) {
        double stpsiz = 0.0;
        for (int i = 0; i < n; ++i) stpsiz += x[i] * x[i] * sx[i] * sx[i];
        stpsiz = std::sqrt(stpsiz);
        st.stepmx = std::max(1.0e3 * stpsiz, 1.0e3);
    }
    // ndigit -1 is completed to -log10(epsm) = 15 digits.
    const int ndigit = static_cast<int>(-std::log10(st.epsm));
    st.rnf = std::max(std::pow(10.0, -ndigit), st.epsm);
    if (st.fscale == 0.0) st.fscale = 1.0;
    if (st.fscale < 0.0) st.fscale = -st.fscale;
}

// The driver of one minimisation on the work space pieces.
void OPTDRD(Objective& obj, double* x, double* xpls, double& fpls, double* gpls, int& itrmcd,
            double* typsiz, double* g, double* p, double* sx, double* wrk0, double* wrk1,
            double* wrk2, double* wrk3, double* a, Settings& st, int itnlim, int& itncnt) {
    const int n = obj.n;
    OPTCHD(n, x, typsiz, sx, st);
    itncnt = 0;
    for (int i = 0; i < n; ++i) p[i] = 0.0;
    int iretcd = -1;
    bool mxtake = false;
    int icscmx = 0;
    bool central = false;
    bool noupdt = false;

    double f = 0.0;
    const bool firstOk = obj.call(x, f);
    fpls = f;
    if (!firstOk) return;
    if (!FSTFDD(obj, x, f, sx, st.rnf, g)) return;
    if (allFinite(n, g)) {
        OPTSTD(n, x, f, g, wrk1, itncnt, icscmx, itrmcd, st, sx, itnlim, iretcd, mxtake);
    } else {
        itrmcd = numbersOutOfRange;
    }
    if (itrmcd == 0) {
        HSNNTD(n, a, sx);
        int progress = engine_seam::progressTextOnly;
        for (;;) {
            ++itncnt;
            progress = engine_seam::progressTextOnly;
            MESSAGE1(progressLine(itncnt, -f, n, x), progress);
            for (;;) {
                for (int i = 0; i < n; ++i) wrk1[i] = -g[i];
                LLTSLD(n, a, p, wrk1, wrk2);
                if (!allFinite(n, p)) {
                    iretcd = outOfRange;
                    break;
                }
                if (!LNSRCD(obj, x, f, g, p, xpls, fpls, mxtake, iretcd, st, sx)) return;
                if (iretcd == noLowerPoint && !central) {
                    central = true;
                    if (!FSTCDD(obj, x, sx, st.rnf, g)) return;
                    if (!allFinite(n, g)) iretcd = outOfRange;
                    if (iretcd == outOfRange) break;
                    continue;
                }
                break;
            }
            if (iretcd == outOfRange) {
                itrmcd = numbersOutOfRange;
                break;
            }
            for (int i = 0; i < n; ++i) p[i] = xpls[i] - x[i];
            if (central) {
                if (!FSTCDD(obj, xpls, sx, st.rnf, gpls)) return;
            } else {
                if (!FSTFDD(obj, xpls, fpls, sx, st.rnf, gpls)) return;
            }
            if (!allFinite(n, gpls)) {
                itrmcd = numbersOutOfRange;
                break;
            }
            OPTSTD(n, xpls, fpls, gpls, x, itncnt, icscmx, itrmcd, st, sx, itnlim, iretcd, mxtake);
            if (itrmcd != 0) break;
            SECFCD(n, x, g, a, xpls, gpls, st.epsm, itncnt, st.rnf, central, noupdt, wrk0, wrk1,
                   wrk2, wrk3);
            f = fpls;
            for (int i = 0; i < n; ++i) {
                x[i] = xpls[i];
                g[i] = gpls[i];
            }
            if (!factorFinite(n, a)) {
                itrmcd = numbersOutOfRange;
                break;
            }
        }
        if (itrmcd != 3 && itrmcd != numbersOutOfRange) return;
    }
    // The result is the current point: at the start, after a failed line
    // search, or where the search's numbers passed the range of a double.
    fpls = f;
    for (int i = 0; i < n; ++i) {
        xpls[i] = x[i];
        gpls[i] = g[i];
    }
}

}  // namespace

void UNCMND(int n, double* x, UncmndObjective fcn, double* xpls, double& fpls, int& info,
            double* work, int lw, bool& success, int itnlim, int& iterations, bool quiet,
            int& errorStatus, std::string& message) {
    if (lw < n * (n + 10)) {
        info = -1;
        std::cout << "uncmnd error (info=-1) -- insufficient workspace"
                  << ", lw = " << textio::fieldI(lw, 5) << "\n";
        return;
    }
    errorStatus = 0;
    success = true;
    if (n < 1) return;
    Settings st;
    st.epsm = D1MACH[3];
    // epsm^(1/3) correctly rounded: pow with the rounded exponent 1/3 lands
    // 3 ulps high and the library's cbrt 1 ulp low.
    st.gradtl = 5.848035476425733e-06;
    st.steptl = std::sqrt(st.epsm);
    st.stepmx = 0.0;
    st.fscale = 1.0;
    st.d1fcn = D1FCND;
    st.d2fcn = D2FCND;
    // Work space: gradient at the result, typical sizes, a diagonal spare, the
    // current gradient, the step, the scale factors, four scratch vectors and
    // the n x n factor.
    double* gpls = work;
    double* typsiz = work + n;
    double* g = work + 3 * n;
    double* p = work + 4 * n;
    double* sx = work + 5 * n;
    double* wrk0 = work + 6 * n;
    double* wrk1 = work + 7 * n;
    double* wrk2 = work + 8 * n;
    double* wrk3 = work + 9 * n;
    double* a = work + 10 * n;
    for (int i = 0; i < n; ++i) typsiz[i] = 1.0;
    {
        // The minimiser's own numbers may pass the range of a double: it
        // checks them and ends with code 6 instead of trapping.
        const engine::detail::HeldTraps held;
        Objective obj{fcn, n, success, held.callers()};
        OPTDRD(obj, x, xpls, fpls, gpls, info, typsiz, g, p, sx, wrk0, wrk1, wrk2, wrk3, a, st,
               itnlim, iterations);
    }
    if (!success || quiet) return;
    switch (info) {
        case 3:
            message = "uncmnd warning -- info = 3: Cannot find lower point";
            errorStatus = -1;
            break;
        case 4:
            message = "uncmnd warning -- info = 4: Too many iterations";
            errorStatus = -1;
            break;
        case 5:
            message = "uncmnd warning -- info = 5: Too many large steps - possibly unbounded";
            errorStatus = -1;
            break;
        case numbersOutOfRange:
            message = "uncmnd warning -- info = 6: Numbers out of range";
            errorStatus = -1;
            break;
        default:
            break;
    }
}

void D1FCND(int, const double*, double*) {}

void D2FCND(int, int, const double*, double*) {}

void DUMMYD() {}

namespace {

// The first count characters of the message, or all of it when shorter.
std::string_view messagePart(std::string_view message, int count) {
    return message.substr(0, static_cast<std::size_t>(std::max(count, 0)));
}

// A level of magnitude 2 or more ends the program, through the engine's fatal
// stop with the same text.
void stopAtLevel(std::string_view text, int level) {
    std::cout.flush();
    if (level <= -2 || level >= 2) FATALQUIT(text);
}

}  // namespace

void XERROR(std::string_view message, int count, int /*errorNumber*/, int level) {
    const std::string_view text = messagePart(message, count);
    std::cout << text << "\n";
    stopAtLevel(text, level);
}

void XERRWV(std::string_view message, int count, int /*errorNumber*/, int level, int integerCount,
            int i1, int i2, int realCount, double r1, double r2) {
    const std::string_view text = messagePart(message, count);
    std::cout << text << "\n";
    if (integerCount >= 1) {
        std::cout << "      in above message, i1 = " << textio::fieldI(i1, 10);
        if (integerCount >= 2) std::cout << "   i2 = " << textio::fieldI(i2, 10);
        std::cout << "\n";
    }
    if (realCount >= 1) {
        std::cout << "      in above message, r1 = " << textio::fieldE(r1, 21, 13);
        if (realCount >= 2) std::cout << "   r2 = " << textio::fieldE(r2, 21, 13);
        std::cout << "\n";
    }
    stopAtLevel(text, level);
}
