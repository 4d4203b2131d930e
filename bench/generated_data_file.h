#pragma once

// Data files for benchmarks: random linear dynamics dy/dt = J (y - 1) with a sparse random stable
// J, sampled at 15 points per course, written as log2(y) like microarray ratios. The same genes
// and courses give the same file.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <vector>

namespace kintrace::bench {

inline constexpr int pointsPerCourse = 15;

// Writes a data file of `genes` genes, one constant input row (P = 1) and `courses` courses.
inline void writeGeneratedDataFile(std::ostream& out, int genes, int courses) {
  std::mt19937_64 random(12345u + static_cast<unsigned>(genes * 10 + courses));
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const auto g = static_cast<std::size_t>(genes);
  // Sparse J: -1 on the diagonal, about three regulators per gene.
  std::vector<std::vector<double>> j(g, std::vector<double>(g, 0.0));
  for (std::size_t i = 0; i < g; ++i) {
    j[i][i] = -1.0;
    for (std::size_t r = 0; r < g; ++r)
      if (r != i && uniform(random) < 3.0 / genes) j[i][r] = 0.4 * normal(random);
  }
  out << "generated linear dynamics\n" << courses << "\ngenes\n" << genes << "\nexperiments\n"
      << courses * pointsPerCourse << "\ninputs\n1\nnames\n";
  for (int i = 1; i <= genes; ++i) out << "G" << i << "\n";
  out << "prior links\n";
  for (int i = 0; i < genes; ++i) {
    for (int c = 0; c < genes; ++c) out << "0 ";
    out << "\n";
  }
  for (int k = 1; k <= courses; ++k) {
    std::vector<double> d(g);
    for (double& value : d) value = 0.5 * normal(random);
    std::vector<std::vector<double>> samples(g);
    // Euler steps of 0.01 between samples one time unit apart.
    for (int point = 0; point < pointsPerCourse; ++point) {
      for (std::size_t i = 0; i < g; ++i) samples[i].push_back(std::log2(std::max(1e-3, 1.0 + d[i])));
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
    out << "Dataset " << k << "\nlabel\nlabel\n" << genes << " " << pointsPerCourse << "\ntimes\n";
    for (int point = 0; point < pointsPerCourse; ++point) out << point << " ";
    out << "\nspare\n1.0\nvalues\n";
    char value[32];
    for (std::size_t i = 0; i < g; ++i) {
      for (double sample : samples[i]) {
        std::snprintf(value, sizeof value, "%.10g ", sample);
        out << value;
      }
      out << "\n";
    }
    for (int point = 0; point < pointsPerCourse; ++point) out << "0 ";
    out << "\n";
  }
  out << "END\n";
}

}  // namespace kintrace::bench
