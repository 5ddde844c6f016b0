// A failed property in a fuzz target must stop the run loudly, under
// libFuzzer (which then saves the input) and in the corpus replay alike.
#ifndef QUORVAL_FUZZ_FUZZ_CHECK_H_
#define QUORVAL_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                               \
  do {                                                                      \
    if (!(condition)) {                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                             \
      std::abort();                                                         \
    }                                                                       \
  } while (false)

#endif  // QUORVAL_FUZZ_FUZZ_CHECK_H_
