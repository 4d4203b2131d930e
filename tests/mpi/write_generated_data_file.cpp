// Writes a data file of generated linear dynamics (linear_dynamics_file.h) for the comparisons of
// kintrace-mpi with kintrace-cli. Usage: write_generated_data_file GENES COURSES POINTS SEED OUTPUT
#include <cstdio>
#include <cstdlib>

#include "test_support/linear_dynamics_file.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s GENES COURSES POINTS SEED OUTPUT\n", argv[0]);
    return 2;
  }
  kintrace::testing::LinearDynamicsShape shape;
  shape.genes = std::atoi(argv[1]);
  shape.courses = std::atoi(argv[2]);
  shape.pointsPerCourse = std::atoi(argv[3]);
  shape.seed = std::strtoull(argv[4], nullptr, 10);
  if (shape.genes < 1 || shape.courses < 1 || shape.courses > 6 || shape.pointsPerCourse < 2) {
    std::fprintf(stderr, "GENES must be at least 1, COURSES 1 to 6 and POINTS at least 2\n");
    return 2;
  }
  kintrace::testing::writeLinearDynamicsFile(argv[5], shape);
  return 0;
}
