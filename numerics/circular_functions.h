// The four circular functions of an angle in radians, each correctly rounded
// (to nearest, ties to even, subnormals included, whatever rounding mode the
// caller has set), so that a value printed by the calculator is the same on
// every processor and exact to the last digit.
#ifndef QUORVAL_NUMERICS_CIRCULAR_FUNCTIONS_H_
#define QUORVAL_NUMERICS_CIRCULAR_FUNCTIONS_H_

namespace circular {

// The double nearest to pi/180, multiplied in as a whole: multiplying by pi
// and dividing by 180 can differ in the last bit.
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// The angle in radians: degrees * kRadiansPerDegree rounded once to the
// nearest double (ties to even, subnormals included), whatever rounding
// mode the caller has set, the SSE control register alone included.
[[nodiscard]] double Radians(double degrees);

// Infinite or NaN arguments give NaN; the signs of zero follow the functions
// (sine and tangent keep it, the cotangent of -0 is -Inf).
[[nodiscard]] double Cosine(double radians);
[[nodiscard]] double Sine(double radians);
[[nodiscard]] double Tangent(double radians);
[[nodiscard]] double Cotangent(double radians);

}  // namespace circular

#endif  // QUORVAL_NUMERICS_CIRCULAR_FUNCTIONS_H_
