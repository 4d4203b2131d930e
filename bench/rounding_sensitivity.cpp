// How far a run's end moves under rounding: runs a data file in the tableau form as it is, then
// again with every J_k(i, j) multiplied by 1 + e u (u uniform in [-1/2, 1/2), one draw per entry)
// just before the second pass, and prints each final objective and its relative distance from the
// first. Two builds or two forms whose results differ by less than this differ by rounding alone.
//
//   kintrace_rounding_sensitivity DATAFILE [e...]     (default e: 1e-15 1e-13)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/pass_solver.h"
#include "engine/run_inference.h"
#include "test_support/linear_dynamics_file.h"

namespace {

using kintrace::Matrix;
using kintrace::PassContext;
using kintrace::PassProgramme;
using kintrace::PassSolver;

// Solves every pass on the threads of this process; before the second, perturbs J.
class PerturbingPassSolver final : public PassSolver {
 public:
  explicit PerturbingPassSolver(double size) : size_(size) {}
  void solvePass(kintrace::JointState& state, std::span<PassProgramme> programmes,
                 const PassContext& context) override {
    if (++pass_ == 2 && size_ != 0.0) {
      kintrace::testing::DrawSource draws(7);
      for (Matrix& network : state.datasetNetworks) {
        for (int j = 1; j <= network.columns(); ++j) {
          for (int i = 1; i <= network.rows(); ++i) {
            network(i, j) *= 1.0 + size_ * (draws.uniform() - 0.5);
          }
        }
      }
    }
    kintrace::solveProgrammesOnThreads(state, programmes, context.threadCount, nullptr, nullptr);
  }

 private:
  double size_;
  int pass_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATAFILE [relative perturbation...]\n", argv[0]);
    return 2;
  }
  std::vector<double> sizes{0.0};
  for (int a = 2; a < argc; ++a) sizes.push_back(std::strtod(argv[a], nullptr));
  if (argc == 2) sizes.insert(sizes.end(), {1e-15, 1e-13});
  double unperturbed = 0.0;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kintrace-sensitivity-" + std::to_string(::getpid()));
  for (const double size : sizes) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    PerturbingPassSolver solver(size);
    kintrace::RunSettings settings;
    settings.outputDirectory = folder;
    settings.passSolver = &solver;
    settings.solver = kintrace::SolverChoice::tableau;
    const kintrace::RunOutcome outcome =
        kintrace::runInference(argv[1], kintrace::InferenceParameters{}, settings);
    if (!outcome.ok()) {
      std::fprintf(stderr, "%s\n", outcome.status.message().c_str());
      std::filesystem::remove_all(folder);
      return 1;
    }
    if (size == 0.0) unperturbed = outcome.summary.finalObjective;
    std::printf("perturbation %-8g final objective %.9g (%d iterations), relative distance %.3g\n",
                size, outcome.summary.finalObjective, outcome.summary.iterations,
                std::fabs(outcome.summary.finalObjective - unperturbed) / std::fabs(unperturbed));
  }
  std::filesystem::remove_all(folder);
  return 0;
}
