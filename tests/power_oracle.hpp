// MPFR as the oracle of the real power: x ** y rounded once to the nearest
// double, ties to even, with the subnormals and the overflow of doubles.
#pragma once

#include <mpfr.h>

#include <cmath>

// The correctly rounded x ** y, by MPFR's pow (C99 rules for the special
// operands) at 53 bits in the exponent range of doubles.
inline double correct_pow_reference(double x, double y) {
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(-1073);  // MPFR's significands lie in [1/2, 1)
    mpfr_set_emax(1024);
    mpfr_t a, b, r;
    mpfr_inits2(53, a, b, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    int inexact = mpfr_pow(r, a, b, MPFR_RNDN);
    inexact = mpfr_subnormalize(r, inexact, MPFR_RNDN);
    (void)inexact;
    const double d = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return d;
}

// |got - x ** y| in units of the last place of x ** y (a 200-bit value),
// for positive finite results.
inline double error_in_ulps(double x, double y, double got) {
    mpfr_t a, b, r, g;
    mpfr_inits2(200, a, b, r, g, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    mpfr_pow(r, a, b, MPFR_RNDN);
    mpfr_set_d(g, got, MPFR_RNDN);
    mpfr_sub(g, g, r, MPFR_RNDN);
    mpfr_abs(g, g, MPFR_RNDN);
    // ulp: 2^(exponent - 53), at least 2^-1074.
    long e = mpfr_get_exp(r) - 53;
    if (e < -1074) e = -1074;
    mpfr_mul_2si(g, g, -e, MPFR_RNDN);
    const double u = mpfr_get_d(g, MPFR_RNDN);
    mpfr_clears(a, b, r, g, static_cast<mpfr_ptr>(nullptr));
    return u;
}
