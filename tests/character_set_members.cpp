// Compiled by two tests and never linked: a character set whose members are
// ASCII builds, and one with a non-ASCII member must stop the build.
#include "console/angle_text.h"

#ifdef QUORVAL_NON_ASCII_MEMBER
constexpr console::angle::CharacterSet kDigits("0123456789\xC4\xB5");
#else
constexpr console::angle::CharacterSet kDigits("0123456789");
#endif
static_assert(kDigits.Contains(static_cast<unsigned char>('5')),
              "a member byte is in the set");
static_assert(!kDigits.Contains(char32_t{0x135}),
              "a code point is not taken for its low byte: U+0135 is no 5");
