/*
 * Evaluates interpolating polynomials at one point by merging neighbouring partial results until a
 * single one is left in slot 0. Each function works in the caller's scratch array, needs n of at
 * least 1, and divides by differences of nodes, so the x values must be distinct.
 */
#include "spice/polynomial_interpolation.h"

namespace spice {

double interpolateLagrange(const double* x, const double* y, int stride, int n, double t, double* work)
{
    for (int i = 0; i < n; ++i) {
        work[i] = y[i * stride];
    }
    // After pass j, work[i] is the value at t of the polynomial through nodes i to i + j. Going
    // upwards leaves work[i + 1] from the pass before when it is read. For points (0, 1) and (2,
    // 5) at t = 1 this gives (-1 - 5) / -2 = 3.
    for (int j = 1; j < n; ++j) {
        for (int i = 0; i < n - j; ++i) {
            work[i] = ((t - x[i + j]) * work[i] + (x[i] - t) * work[i + 1]) / (x[i] - x[i + j]);
        }
    }
    return work[0];
}

void interpolateLagrange(
    const double* x, const double* y, int stride, int n, double t, double& value, double& derivative, double* work)
{
    double* p = work;
    double* d = work + n;
    for (int i = 0; i < n; ++i) {
        p[i] = y[i * stride];
        d[i] = 0.0;
    }
    for (int j = 1; j < n; ++j) {
        for (int i = 0; i < n - j; ++i) {
            const double c = 1.0 / (x[i] - x[i + j]);
            // The product rule applied to the next line, so d must be updated first, while p[i]
            // still holds the last pass's value.
            d[i] = ((t - x[i + j]) * d[i] + p[i] + (x[i] - t) * d[i + 1] - p[i + 1]) * c;
            p[i] = ((t - x[i + j]) * p[i] + (x[i] - t) * p[i + 1]) * c;
        }
    }
    value = p[0];
    derivative = d[0];
}

void interpolateHermite(const double* x, const double* f, const double* df, int stride, int n, double t, double& value,
    double& derivative, double* work)
{
    // Node k of the doubled list is x[k / 2]; p holds the interpolants of
    // consecutive runs of nodes and d their derivatives.
    const int nodes = 2 * n;
    double* p = work;
    double* d = work + nodes;
    for (int i = 0; i < n; ++i) {
        // Runs of two equal nodes: the tangent line.
        p[2 * i] = f[i * stride] + (t - x[i]) * df[i * stride];
        d[2 * i] = df[i * stride];
        // Odd slots start as the line through two neighbouring points, since their two nodes
        // differ.
        if (i + 1 < n) {
            const double c = 1.0 / (x[i + 1] - x[i]);
            p[2 * i + 1] = ((t - x[i]) * f[(i + 1) * stride] - (t - x[i + 1]) * f[i * stride]) * c;
            d[2 * i + 1] = (f[(i + 1) * stride] - f[i * stride]) * c;
        }
    }
    for (int length = 2; length < nodes; ++length) {
        for (int k = 0; k < nodes - length; ++k) {
            // Runs here span at least three nodes, and a value of x fills only two, so first and
            // last differ and the division is sound.
            const double first = x[k / 2];
            const double last = x[(k + length) / 2];
            const double c = 1.0 / (last - first);
            d[k] = ((t - first) * d[k + 1] - (t - last) * d[k] + p[k + 1] - p[k]) * c;
            p[k] = ((t - first) * p[k + 1] - (t - last) * p[k]) * c;
        }
    }
    value = p[0];
    derivative = d[0];
}

} // namespace spice
