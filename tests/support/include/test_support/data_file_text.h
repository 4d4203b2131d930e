#pragma once
// Data-file texts for the engine's tests: the bundled two-dataset example as lines that a test can
// edit and a generator of larger files whose every value follows a formula; with the shared scratch
// folder and whole-file helpers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "test_support/scratch_folder.h"

namespace kintrace::testing {

// The example of examples/two_time_courses.dat, one entry per line (line n at [n - 1]).
inline std::vector<std::string> exampleLines() {
  return {"Expression data of two time courses",
          "2",
          "Number of genes",
          "3",
          "Number of experiments",
          "7",
          "Number of inputs",
          "1",
          "Gene names",
          "geneA",
          "geneB",
          "geneC",
          "Prior links",
          "0 0 0",
          "0 0 0",
          "0 0 0",
          "Dataset 1",
          "first time course",
          "genes experiments",
          "3 4",
          "times",
          "0 1 2 3",
          "spare value",
          "1.0",
          "values",
          "0.10 0.35 0.20 -0.15",
          "-0.20 -0.05 0.30 0.25",
          "0.00 0.40 0.10 -0.30",
          "1 1 0 0",
          "Dataset 2",
          "second time course",
          "genes experiments",
          "3 3",
          "times",
          "0 2 4",
          "spare value",
          "1.0",
          "values",
          "0.05 0.25 -0.10",
          "0.15 -0.20 0.05",
          "-0.25 0.10 0.35",
          "0 1 1",
          "END"};
}

// The example with the lines of `edits` (1-based line number -> new text, which may hold line
// breaks) replaced, joined with `lineEnd`; only the first `keepLines` lines of the example are
// kept when it is positive, none when it is negative.
inline std::string editedExample(const std::map<int, std::string>& edits,
                                 const std::string& lineEnd = "\n", int keepLines = 0) {
  const std::vector<std::string> lines = exampleLines();
  const std::size_t kept = keepLines > 0   ? static_cast<std::size_t>(keepLines)
                           : keepLines < 0 ? 0
                                           : lines.size();
  std::string text;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto edit = edits.find(static_cast<int>(i) + 1);
    text += (edit == edits.end() ? lines[i] : edit->second) + lineEnd;
  }
  return text;
}

// Value of gene or input row i at experiment j of block k in a generated file.
inline double generatedValue(int k, int i, int j) { return 0.01 * (100 * k + 10 * i + j); }

// A file declaring `declared` datasets of which `blocks` are written, each with `genes` genes,
// `inputs` input rows and `m` experiments at times 0, 1, ..., m - 1; the declared total is
// declared * m. All prior links are 0; gene i is named "g<i>".
inline std::string generatedFile(int declared, int blocks, int genes, int inputs, int m) {
  const int n = genes + inputs;
  std::string text = "generated\n" + std::to_string(declared) + "\ngenes\n" +
                     std::to_string(genes) + "\nexperiments\n" + std::to_string(declared * m) +
                     "\ninputs\n" + std::to_string(inputs) + "\nnames\n";
  for (int i = 1; i <= genes; ++i) text += "g" + std::to_string(i) + "\n";
  text += "prior links\n";
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = 1; j <= n - 1; ++j) text += "0 ";
    text += "\n";
  }
  for (int k = 1; k <= blocks; ++k) {
    text += "Dataset " + std::to_string(k) + "\nlabel\nlabel\n" + std::to_string(genes) + " " +
            std::to_string(m) + "\ntimes\n";
    for (int j = 1; j <= m; ++j) text += std::to_string(j - 1) + " ";
    text += "\nspare\n1.0\nvalues\n";
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= m; ++j) {
        char value[32];
        std::snprintf(value, sizeof value, "%.17g ", generatedValue(k, i, j));
        text += value;
      }
      text += "\n";
    }
  }
  return text + "END\n";
}

}  // namespace kintrace::testing
