// Conversions of floating-point positions to int that stay defined for any
// input: callers test or limit the value before it is converted, since a
// value that is not a number, infinite or beyond int has no int.
#ifndef CORVINA_CHECKED_CONVERSION_H
#define CORVINA_CHECKED_CONVERSION_H

#include <cmath>

namespace corvina_internal {

// Whether trunc(value) is an int: false for NaN, infinities and values at or
// beyond 2^31 in magnitude (INT_MIN itself is allowed).
inline bool truncatesToInt(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// trunc(value), limited to lo .. hi; NaN gives `ifNaN`.
inline int truncateClamped(double value, int lo, int hi, int ifNaN) {
  if (std::isnan(value)) return ifNaN;
  if (!(value > lo)) return lo;
  if (!(value < hi)) return hi;
  return static_cast<int>(value);
}

}  // namespace corvina_internal

#endif  // CORVINA_CHECKED_CONVERSION_H
