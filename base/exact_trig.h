// sin, cos and atan in double on our own arithmetic (IEEE +, -, *, / only), so that every C
// library and compiler gives the same results: the exact value rounded to nearest, found
// through a double-double evaluation whose error is below 2^-100 of the result (a result
// may differ from the correctly rounded one only where the exact value lies that close to
// the midpoint between two doubles).
#pragma once

// sin(x) and cos(x) for |x| < 2^27 (about 1.3e8); NaN beyond, and for NaN and infinities.
double ExactSin(double x);
double ExactCos(double x);
// The same results by the double-double series alone, without the table-driven fast path
// that ExactSin and ExactCos try first (the plain scheme the fast path must equal).
double SeriesSin(double x);
double SeriesCos(double x);
// atan(x) for every double x; NaN stays NaN.
double ExactAtan(double x);
