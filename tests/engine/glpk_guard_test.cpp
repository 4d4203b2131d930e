// Faults inside GLPK caught by the guard: the call returns with GLPK's message instead of aborting
// the process, GLPK works again afterwards, and another thread's problems are untouched.
#include <gtest/gtest.h>
#include <glpk.h>

#include <string>
#include <thread>

#include "engine/glpk_guard.h"

namespace kintrace {
namespace {

// maximise x1 + x2 subject to x1 + 2 x2 <= 4, 3 x1 + x2 <= 6, x >= 0: optimum 2.8 at (1.6, 1.2),
// worked by hand from the two binding constraints.
double solveSmallProgramme(glp_prob* problem) {
  glp_term_out(GLP_OFF);
  glp_set_obj_dir(problem, GLP_MAX);
  glp_add_rows(problem, 2);
  glp_add_cols(problem, 2);
  glp_set_row_bnds(problem, 1, GLP_UP, 0.0, 4.0);
  glp_set_row_bnds(problem, 2, GLP_UP, 0.0, 6.0);
  for (int column = 1; column <= 2; ++column) {
    glp_set_col_bnds(problem, column, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(problem, column, 1.0);
  }
  int rows[] = {0, 1, 1, 2, 2};
  int columns[] = {0, 1, 2, 1, 2};
  double values[] = {0.0, 1.0, 2.0, 3.0, 1.0};
  glp_load_matrix(problem, 4, rows, columns, values);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  if (glp_simplex(problem, &parameters) != 0) return -1.0;
  return glp_get_obj_val(problem);
}

struct FaultCase {
  const char* name;
  GlpkGuardedBody body;
  const char* words;  // part of GLPK's message
};

void invalidScaleFactor(void*) {
  glp_prob* problem = glp_create_prob();
  glp_add_cols(problem, 1);
  glp_set_sjj(problem, 1, 0.0);
}

void columnOutOfRange(void*) {
  glp_prob* problem = glp_create_prob();
  glp_add_cols(problem, 2);
  glp_set_col_bnds(problem, 3, GLP_LO, 0.0, 0.0);
}

void badMatrixIndex(void*) {
  glp_prob* problem = glp_create_prob();
  glp_add_rows(problem, 1);
  glp_add_cols(problem, 1);
  int rows[] = {0, 2};
  int columns[] = {0, 1};
  double values[] = {0.0, 1.0};
  glp_load_matrix(problem, 1, rows, columns, values);
}

TEST(GlpkGuard, FaultsReturnWithTheirMessageAndGlpkWorksAgain) {
  const FaultCase cases[] = {
      {"a scale factor of zero", invalidScaleFactor, "invalid scale factor"},
      {"a column beyond the problem", columnOutOfRange, "out of range"},
      {"a matrix entry in a missing row", badMatrixIndex, "out of range"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string fault;
    EXPECT_FALSE(runGuardedGlpk(c.body, nullptr, fault));
    EXPECT_NE(fault.find(c.words), std::string::npos) << fault;
    // The environment was freed and starts afresh: a new problem solves to its known optimum.
    glp_prob* problem = glp_create_prob();
    EXPECT_NEAR(solveSmallProgramme(problem), 2.8, 1e-12);
    glp_delete_prob(problem);
  }
}

TEST(GlpkGuard, ABodyThatRunsToItsEndReturnsTrue) {
  double optimum = 0.0;
  std::string fault = "left from before";
  const bool ran = runGuardedGlpk(
      [](void* context) {
        glp_prob* problem = glp_create_prob();
        *static_cast<double*>(context) = solveSmallProgramme(problem);
        glp_delete_prob(problem);
      },
      &optimum, fault);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(fault.empty());
  EXPECT_NEAR(optimum, 2.8, 1e-12);
}

// The guard frees the environment of the thread that faulted; with GLPK's environment kept per
// thread, a problem another thread holds survives and still solves.
TEST(GlpkGuard, AFaultOnOneThreadLeavesAnotherThreadsProblem) {
  glp_prob* held = glp_create_prob();
  bool caught = false;
  std::thread other([&]() {
    std::string fault;
    caught = !runGuardedGlpk(invalidScaleFactor, nullptr, fault);
  });
  other.join();
  EXPECT_TRUE(caught);
  EXPECT_NEAR(solveSmallProgramme(held), 2.8, 1e-12);
  glp_delete_prob(held);
}

}  // namespace
}  // namespace kintrace
