#pragma once

namespace spice {

// Neville's scheme for the polynomial through (x[i], y[i]), i < n, evaluated
// at `t`; `work` has room for n values and `y` holds them with `stride`.
double interpolateLagrange(const double* x, const double* y, int stride, int n, double t, double* work);

// The same polynomial and its derivative at `t`; `work` has room for 2n values.
void interpolateLagrange(
    const double* x, const double* y, int stride, int n, double t, double& value, double& derivative, double* work);

// The Hermite polynomial through values f[i] with derivatives df[i] at x[i],
// i < n (degree 2n - 1), and its derivative, at `t`, by Neville's scheme
// over the doubled nodes; `work` has room for 4n values.
void interpolateHermite(const double* x, const double* f, const double* df, int stride, int n, double t, double& value,
    double& derivative, double* work);

} // namespace spice
