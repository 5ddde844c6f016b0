// ConvertAngleText: an angle's text held in memory, converted by the same
// reading steps and rounding as ScanOperands reads the angle from standard
// input. The calculator never calls it; the tests, the fuzz targets and the
// benchmarks include this header to try the angle's path on any text.
#ifndef QUORVAL_CONSOLE_ANGLE_CONVERSION_H_
#define QUORVAL_CONSOLE_ANGLE_CONVERSION_H_

#include <string_view>

namespace console {

// Each error's quoted texts fail with it.
enum class AngleError {
  kNone,
  kNoDigits,               // no mantissa digit: "", "+", ".", "0x", "-0x.p1"
  kMisplacedUnderscore,    // an underscore not between two digits: "_1",
                           // "1_", "1__0", "1_.5", "1_e5", "0x1p_1"
  kStrayCharacters,        // a partly taken word ("in5", "na"), a decimal P
                           // ("1.5P3"), or characters past what the reading
                           // steps take ("1.2.3", "1e1p1", "infinity")
  kExponentWithoutDigits,  // "12e", "12e+", "0x1p"
  kMissingBinaryExponent,  // hexadecimal text without its p: "0x10"
  kBadPowerOfTwoExponent,  // after a lower-case p, not a 32-bit integer:
                           // "1.5p", "1.5p1_0", "1p2147483648"
  kOutOfRange,             // a decimal or hexadecimal value, or the decimal
                           // part of the power-of-two form, rounds to 2^1024
                           // or more: "1e400", "0x1p1024", "1<400 zeros>p-2000"
  kTooLong,                // longer than angle::kLongestAngleText (2^40)
};

struct [[nodiscard]] AngleConversion {
  double value = 0.0;
  AngleError error = AngleError::kNone;
};

// The examples in these comments run as tests, read from here by
// tests/contract_examples_test.cpp: write "1.5p3" is 12, the value as
// NumberText prints it (or its shortest digits as 1.2e1, or its exact
// decimal value), or "1e400" fails as kOutOfRange.
//
// Converts an angle's number text to a double, as ScanOperands converts the
// angle it reads, for any number of digits:
// - decimal with an optional e exponent: "-2.5" is -2.5, ".5" is 0.5, "1e2"
//   is 100; and 0x hexadecimal with a required binary exponent: "0x1.8p1"
//   is 3. Both give the double nearest to the text's value, ties to even,
//   "9007199254740993" is 9007199254740992, except that a decimal exponent
//   is read as the input rule below reads it: the nearest double is then
//   that to the text with its exponent so read. A value that rounds to
//   2^1024 or more fails as kOutOfRange; one that rounds to zero is a zero
//   of the text's sign: "-1e-400" is -0.
// - a decimal times a power of two after a lower-case p, the integer after
//   it a 32-bit one: "1.5p3" is 12. The decimal part is rounded to a double
//   first (and fails as kOutOfRange where that rounds to 2^1024 or more),
//   then scaled and rounded once more, to an infinity where it reaches
//   2^1024: "1p1024" is inf, "1.5p-1075" is 5e-324, and
//   "1.4999999999999999999p-1074" is 1e-323, not the 5e-324 nearest to it.
// - the words inf (after an optional sign) and nan, in any case: "-Inf" is
//   -inf, "NaN" is nan.
// Underscores may stand between two digits and are ignored: "1_000" is
// 1000. The 0x prefix counts as a digit, so "0x_1p0" is 1, and the integer
// after the p of the power-of-two form takes none. A decimal exponent's
// digits count only while its magnitude is below 10000 (later ones are
// ignored), so an exponent up to 99999 counts in full:
// "0.<12344 zeros>1e12345" is 1, "1e0000000000000000005" is 100000, and
// "1e1000000" fails as kOutOfRange. That is the input rule, kept although
// it changes the value of a long text whose mantissa's digits, which still
// count in full, bring such an exponent back into range:
// "0.<10004 zeros>1e1000000" is 1e-5 (its value is 10^989995),
// "0.<200000 zeros>1e200005" is 0 and "1<200000 zeros>e-200005" fails as
// kOutOfRange. The text must be exactly what ScanOperands' reading steps
// would take as the angle: a text they would end early fails as
// kStrayCharacters. Does not throw; its memory does not grow with the text.
[[nodiscard]] AngleConversion ConvertAngleText(std::string_view text) noexcept;

}  // namespace console

#endif  // QUORVAL_CONSOLE_ANGLE_CONVERSION_H_
