// Writes a generated data file (see tests/engine/linear_dynamics_file.h) for whole-run comparisons.
// Usage: kintrace_generate_data_file GENES COURSES OUTPUT [POINTS]  (POINTS per course, default 15)
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "test_support/linear_dynamics_file.h"

// Returns 2 for unusable arguments, 1 when the output cannot be written and 0 on success.
int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s GENES COURSES OUTPUT [POINTS]\n", argv[0]);
    return 2;
  }
  // atoi gives 0 for text that does not start with a number, which the range check below refuses.
  const int genes = std::atoi(argv[1]);
  const int courses = std::atoi(argv[2]);
  const int points = argc == 5 ? std::atoi(argv[4]) : 15;
  if (genes < 1 || courses < 1 || courses > 6 || points < 2) {
    std::fprintf(stderr, "GENES must be at least 1, COURSES 1 to 6 and POINTS at least 2\n");
    return 2;
  }
  std::ofstream out(argv[3]);
  // The seed leaves out the point count: 10 genes and 2 courses give 12345 + 102 = 12447 for any
  // POINTS.
  kintrace::testing::writeLinearDynamicsData(
      out, {.genes = genes,
            .courses = courses,
            .pointsPerCourse = points,
            .seed = 12345u + static_cast<unsigned>(genes * 10 + courses)});
  // Closing flushes the buffered text first, so the test below catches late write errors as well
  // as a failed open.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
