#pragma once
// Writes data files of generated linear dynamics for whole-run tests: dy/dt = J (y - 1) with a
// sparse random stable J (-1 on the diagonal, about three regulators per gene, weights drawn from
// a normal law of deviation 0.4), each course started from its own random point and sampled at
// unit intervals by Euler steps of 0.01, written as log2(y) like microarray ratios, with one
// constant input row. The random numbers come from std::mt19937_64 turned into uniform and normal
// draws by hand, so a seed gives the same file with any standard library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kintrace::testing {

struct LinearDynamicsShape {
  int genes = 10;
  int courses = 2;
  int pointsPerCourse = 15;
  std::uint64_t seed = 1;
};

class DrawSource {
 public:
  explicit DrawSource(std::uint64_t seed) : engine_(seed) {}
  // Uniform on [0, 1) with 53 random bits.
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  // Standard normal by the Box-Muller transform.
  double normal() {
    const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
    return radius * std::cos(2.0 * std::numbers::pi * uniform());
  }

 private:
  std::mt19937_64 engine_;
};

// Writes the data file of `shape` to `out`.
inline void writeLinearDynamicsData(std::ostream& out, const LinearDynamicsShape& shape) {
  DrawSource draw(shape.seed);
  const auto g = static_cast<std::size_t>(shape.genes);
  std::vector<std::vector<double>> j(g, std::vector<double>(g, 0.0));
  for (std::size_t i = 0; i < g; ++i) {
    j[i][i] = -1.0;
    for (std::size_t r = 0; r < g; ++r) {
      if (r != i && draw.uniform() < 3.0 / shape.genes) j[i][r] = 0.4 * draw.normal();
    }
  }
  out << "generated linear dynamics\n" << shape.courses << "\ngenes\n" << shape.genes
      << "\nexperiments\n" << shape.courses * shape.pointsPerCourse << "\ninputs\n1\nnames\n";
  for (int i = 1; i <= shape.genes; ++i) out << "G" << i << "\n";
  out << "prior links\n";
  for (std::size_t i = 0; i < g; ++i) {
    for (std::size_t c = 0; c < g; ++c) out << "0 ";
    out << "\n";
  }
  char value[32];
  for (int k = 1; k <= shape.courses; ++k) {
    std::vector<double> d(g);
    for (double& x : d) x = 0.5 * draw.normal();
    std::vector<std::vector<double>> samples(g);
    for (int point = 0; point < shape.pointsPerCourse; ++point) {
      for (std::size_t i = 0; i < g; ++i) {
        samples[i].push_back(std::log2(std::max(1e-3, 1.0 + d[i])));
      }
      for (int step = 0; step < 100; ++step) {
        std::vector<double> next = d;
        for (std::size_t i = 0; i < g; ++i) {
          double rate = 0.0;
          for (std::size_t r = 0; r < g; ++r) rate += j[i][r] * d[r];
          next[i] += 0.01 * rate;
        }
        d = next;
      }
    }
    out << "Dataset " << k << "\nlabel\nlabel\n" << shape.genes << " " << shape.pointsPerCourse
        << "\ntimes\n";
    for (int point = 0; point < shape.pointsPerCourse; ++point) out << point << " ";
    out << "\nspare\n1.0\nvalues\n";
    for (std::size_t i = 0; i < g; ++i) {
      for (const double sample : samples[i]) {
        std::snprintf(value, sizeof value, "%.10g ", sample);
        out << value;
      }
      out << "\n";
    }
    for (int point = 0; point < shape.pointsPerCourse; ++point) out << "0 ";
    out << "\n";
  }
  out << "END\n";
}

inline void writeLinearDynamicsFile(const std::filesystem::path& path,
                                    const LinearDynamicsShape& shape) {
  std::ofstream out(path, std::ios::binary);
  writeLinearDynamicsData(out, shape);
}

}  // namespace kintrace::testing
