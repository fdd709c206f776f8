// Arithmetic that stays defined for any input: conversions of floating-point
// positions to int (callers test or limit the value first, since a value that
// is not a number, infinite or beyond int has no int) and counters that run
// for the life of a track.
#ifndef CORVINA_CHECKED_ARITHMETIC_H
#define CORVINA_CHECKED_ARITHMETIC_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace corvina_internal {

// Whether trunc(value) is an int: false for NaN, infinities and values at or
// beyond 2^31 in magnitude (INT_MIN itself is allowed).
inline bool TruncatesToInt(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// trunc(value), limited to lo .. hi; NaN gives `ifNaN`.
inline int TruncateClamped(double value, int lo, int hi, int ifNaN) {
  if (std::isnan(value)) return ifNaN;
  if (!(value > lo)) return lo;
  if (!(value < hi)) return hi;
  return static_cast<int>(value);
}

// Adds 1, held at INT32_MAX: a count that runs for the life of a track must
// not overflow, and every test made on it (zero, above a few) stays true.
inline void CountUp(int32_t& count) {
  if (count < std::numeric_limits<int32_t>::max()) ++count;
}

}  // namespace corvina_internal

#endif  // CORVINA_CHECKED_ARITHMETIC_H
