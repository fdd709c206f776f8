// Degree and radian factors shared by the engine and the utilities. Callers
// compare the results bit for bit, so each caller keeps its own order of
// operations; only the constants are shared.
#ifndef CORVINA_ANGLE_UNITS_H
#define CORVINA_ANGLE_UNITS_H

namespace corvina_internal {

constexpr double kPi = 3.141592653589793;                   // pi in double precision, as CV_PI
constexpr double kPiSingle = 3.1415927410125732;            // pi rounded to single precision
constexpr double kDegreesPerRadian = 57.29577951308232;     // 180 / kPi, rounded once
constexpr double kRadiansPerDegree = 0.017453292519943295;  // kPi / 180, rounded once

// Radians to degrees as radians / pi * 180.
inline double DegreesFromRadians(double radians) { return radians / kPi * 180.0; }

}  // namespace corvina_internal

#endif  // CORVINA_ANGLE_UNITS_H
