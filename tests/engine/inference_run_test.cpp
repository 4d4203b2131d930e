// Whole runs through runInference: the bundled example checked against figures derived here by
// other means, the layout of every file it writes, the order of its log records, and identical
// files whatever the number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "data_file_text.h"
#include "engine/run_inference.h"
#include "small_linear_algebra.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;
using testing::Rows;

// Numbers of the final network as logged: the N rows after the heading, blank-separated.
std::vector<std::vector<double>> loggedFinalNetwork(const std::vector<std::string>& lines, int n) {
  std::vector<std::vector<double>> rows;
  std::size_t l = 0;
  while (l < lines.size() && lines[l] != " The final strength and influence of genes matrix") ++l;
  ++l;
  const std::size_t linesPerRow = static_cast<std::size_t>((n + 2) / 3);
  for (int i = 0; i < n; ++i, l += linesPerRow) {
    std::string text;
    for (std::size_t part = 0; part < linesPerRow && l + part < lines.size(); ++part)
      text += lines[l + part] + " ";
    std::istringstream in(text);
    std::vector<double> row;
    double value = 0.0;
    while (in >> value) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

const std::filesystem::path examplePath =
    std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";

// Lines of a file; every line must end with CR LF (checked).
std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "last line without a line end";
    if (end == std::string::npos) break;
    EXPECT_TRUE(end > start && bytes[end - 1] == '\r') << "line without CR: "
                                                       << bytes.substr(start, end - start);
    lines.push_back(bytes.substr(start, end - start - 1));
    start = end + 1;
  }
  return lines;
}

double numberAfter(const std::string& line, const std::string& label) {
  EXPECT_EQ(line.rfind(label, 0), 0u) << line;
  return std::stod(line.substr(label.size()));
}

// Per dataset of the example: A (rows 1..m-1 of 2^values, one row per time) and the rates.
struct ExampleDataset {
  Rows a;
  Rows rates;  // N x (m - 1)
  double weight;
};

std::vector<ExampleDataset> exampleDatasets() {
  const Rows values1{{0.10, 0.35, 0.20, -0.15}, {-0.20, -0.05, 0.30, 0.25},
                     {0.00, 0.40, 0.10, -0.30}, {1, 1, 0, 0}};
  const Rows values2{{0.05, 0.25, -0.10}, {0.15, -0.20, 0.05}, {-0.25, 0.10, 0.35}, {0, 1, 1}};
  const std::vector<double> times1{0, 1, 2, 3};
  const std::vector<double> times2{0, 2, 4};
  std::vector<ExampleDataset> result;
  for (int k = 0; k < 2; ++k) {
    const Rows& values = k == 0 ? values1 : values2;
    const std::vector<double>& times = k == 0 ? times1 : times2;
    const std::size_t m = times.size();
    ExampleDataset d;
    d.a.assign(m - 1, std::vector<double>(4));
    d.rates.assign(4, std::vector<double>(m - 1));
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j + 1 < m; ++j) {
        d.a[j][i] = std::pow(2.0, values[i][j]);
        d.rates[i][j] =
            (std::pow(2.0, values[i][j + 1]) - std::pow(2.0, values[i][j])) / (times[j + 1] - times[j]);
      }
    d.weight = static_cast<double>(m) / 7.0;
    result.push_back(d);
  }
  return result;
}

struct ExampleRun {
  ScratchFolder folder;
  RunOutcome outcome;
  std::string log;
  std::vector<std::string> logLines;

  explicit ExampleRun(int threads = 1) {
    RunSettings settings;
    settings.outputDirectory = folder.path();
    settings.threadCount = threads;
    outcome = runInference(examplePath.string(), InferenceParameters{}, settings);
    log = readWholeFile(folder.path() / "Kentrace.log");
    logLines = crlfLines(log);
  }
};

TEST(ExampleRun, FiguresMatchIndependentComputation) {
  ExampleRun run;
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.status.message();
  const std::vector<ExampleDataset> datasets = exampleDatasets();
  const std::vector<std::string>& lines = run.logLines;
  ASSERT_GT(lines.size(), 17u);

  // Inverse singular values of dataset 1 (log lines 4..7): 0 for the null direction, then
  // 1/sigma ascending in sigma, sigma^2 being the eigenvalues of A A^T.
  const std::vector<double> eigen =
      testing::symmetricEigenvalues(testing::multiply(datasets[0].a, testing::transpose(datasets[0].a)));
  const std::string inverseLabel = "inverse of the singular value";
  EXPECT_EQ(numberAfter(lines[3], inverseLabel), 0.0);
  for (std::size_t l = 1; l <= 3; ++l)
    EXPECT_NEAR(numberAfter(lines[3 + l], inverseLabel), 1.0 / std::sqrt(eigen[l - 1]), 1e-7);

  // Dataset weights 4/7 and 3/7 (log lines 14 and 15).
  EXPECT_NEAR(std::stod(lines[13]), 4.0 / 7.0, 5e-7);
  EXPECT_NEAR(std::stod(lines[14]), 3.0 / 7.0, 5e-7);

  // Initial objective from the particular networks, J0 = rates (A A^T)^-1 A (A has full row
  // rank in both datasets), consensus = their mean, Lambda = 0.
  std::vector<Rows> j0;
  for (const ExampleDataset& d : datasets) {
    j0.push_back(testing::multiply(
        testing::multiply(d.rates, testing::inverse(testing::multiply(d.a, testing::transpose(d.a)))),
        d.a));
  }
  double objective = 0.0;
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < 4; ++j) {
        const double consensus = (j0[0][i][j] + j0[1][i][j]) / 2.0;
        objective += datasets[k].weight * std::fabs(consensus - j0[k][i][j]) / 32.0;
      }
  EXPECT_NEAR(numberAfter(lines[16], "The initial value of object funciton is "), objective, 1e-9);
}

TEST(ExampleRun, LogRecordsComeInRunOrder) {
  ExampleRun run;
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.status.message();
  const int iterations = run.outcome.iterations;
  ASSERT_GE(iterations, 1);
  ASSERT_LE(iterations, 100);

  // Expected record kinds, one pattern per line. N = 4: matrix rows take one line, final-network
  // rows two (3 + 1 numbers).
  const std::string number12 = "[ -]{0,11}-?[0-9]*\\.[0-9]{6}";
  const std::string matrixRow = " (" + std::string("[ -][ 0-9.-]{11}") + "){4}";
  const std::string inverse = "inverse of the singular value {0,11}-?[0-9]+\\.[0-9]{8}";
  const std::string separator = " \\*{35}";
  std::vector<std::string> expected;
  for (int row = 0; row < 3; ++row) expected.push_back(matrixRow);
  for (int l = 0; l < 4; ++l) expected.push_back(inverse);
  for (int row = 0; row < 2; ++row) expected.push_back(matrixRow);
  for (int l = 0; l < 4; ++l) expected.push_back(inverse);
  expected.push_back(" " + number12);  // weight 1
  expected.push_back(" " + number12);  // weight 2
  expected.push_back(separator);
  expected.push_back("The initial value of object funciton is  *-?[0-9]+\\.[0-9]{10}");
  for (int it = 1; it <= iterations; ++it) {
    expected.push_back(separator);
    char header[64];
    std::snprintf(header, sizeof header, "The Iteration number is %4d", it);
    expected.push_back(header);
    expected.push_back(separator);
    // Dataset 1 (Z = 1) and dataset 2 (Z = 2): 4 programmes each.
    for (int p = 0; p < 8; ++p)
      expected.push_back("Return values of the LP solver   [ -][01] {0,5}-?[0-9]+\\.[0-9]{6}");
    expected.push_back(separator);
    expected.push_back("The values of object funciton is ( *-?[0-9]+\\.[0-9]{10}){2}");
  }
  expected.push_back(" The final strength and influence of genes matrix");
  for (int row = 0; row < 4; ++row) {
    expected.push_back("([-+ 0-9.E]{24}){3}");
    expected.push_back("[-+ 0-9.E]{24}");
  }
  expected.push_back("The number of the non zero element  {0,7}[0-9]+ {0,5}[0-9]\\.[0-9]{6}");
  expected.push_back("The Confidence Evaluation  *[0-9]+\\.[0-9]{6} *[0-9]+\\.[0-9]{6}");
  expected.push_back("The computation is finished, please check the results file! ");

  ASSERT_EQ(run.logLines.size(), expected.size()) << run.log;
  for (std::size_t l = 0; l < expected.size(); ++l) {
    EXPECT_TRUE(std::regex_match(run.logLines[l], std::regex(expected[l])))
        << "line " << l + 1 << ": '" << run.logLines[l] << "' against " << expected[l];
  }
  // Line lengths of the fixed layouts.
  EXPECT_EQ(run.logLines[0].size(), 49u);
  EXPECT_EQ(run.logLines[3].size(), 49u);
  EXPECT_EQ(run.logLines[13].size(), 13u);
  EXPECT_EQ(run.logLines[16].size(), 60u);
  EXPECT_EQ(run.logLines[18].size(), 28u);
  EXPECT_EQ(run.logLines[20].size(), 47u);
  EXPECT_EQ(run.logLines[29].size(), 73u);
  // The loop stopped because the objective settled (|Fold - F| <= 1e-6) or after 100 iterations.
  const std::string& lastPair = run.logLines[run.logLines.size() - 13];
  double previous = 0.0;
  double current = 0.0;
  ASSERT_EQ(std::sscanf(lastPair.c_str(), "The values of object funciton is %lf %lf", &previous,
                        &current),
            2);
  EXPECT_TRUE(iterations == 100 || std::fabs(previous - current) <= 1e-6 + 1e-10);
  EXPECT_NEAR(run.outcome.finalObjective, current, 1e-10);
}

TEST(ExampleRun, ResultFilesHaveTheirLayout) {
  ExampleRun run;
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.status.message();
  const std::vector<std::string> grn = crlfLines(readWholeFile(run.folder.path() / "GRN.dat"));
  ASSERT_EQ(grn.size(), 4u);
  for (const std::string& line : grn) EXPECT_EQ(line.size(), 40u) << line;

  const std::vector<std::string> cc = crlfLines(readWholeFile(run.folder.path() / "CC.dat"));
  ASSERT_EQ(cc.size(), 6u);
  EXPECT_EQ(cc[0].rfind("The Dataset number is", 0), 0u);
  for (std::size_t l = 1; l <= 4; ++l) EXPECT_EQ(cc[l].size(), 40u) << cc[l];
  // Row N and column N of the co-expression matrix are 1.0; the input row is never pruned.
  EXPECT_EQ(cc[4], "  1.000000  1.000000  1.000000  1.000000");

  const std::vector<std::string> dot = crlfLines(readWholeFile(run.folder.path() / "GRN.dot"));
  ASSERT_FALSE(dot.empty());
  // The final network's logged rows and GRN.dat agree to the six decimals of GRN.dat.
  const std::vector<std::vector<double>> logged = loggedFinalNetwork(run.logLines, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(logged[i].size(), 4u);
    for (std::size_t j = 0; j < 4; ++j) {
      const double written = std::stod(grn[i].substr(10 * j, 10));
      EXPECT_NEAR(written, logged[i][j], 5e-7 + 1e-12) << i << "," << j;
    }
  }
}

TEST(ExampleRun, TwoRunsGiveIdenticalFiles) {
  ExampleRun first;
  ExampleRun second;
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    EXPECT_EQ(readWholeFile(first.folder.path() / name), readWholeFile(second.folder.path() / name))
        << name;
  }
}

// A data file of 3 time courses with a real null space (N = 11 variables, 6 points each), a prior
// link and values that vary smoothly and differently per dataset.
std::string nullSpaceFile() {
  const int genes = 10;
  const int n = genes + 1;
  const int m = 6;
  std::string text = "generated\n3\ngenes\n10\nexperiments\n18\ninputs\n1\nnames\n";
  for (int i = 1; i <= genes; ++i) text += "gene" + std::to_string(i) + "\n";
  text += "prior links\n";
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = 1; j <= n - 1; ++j) text += (i == 2 && j == 5) ? "0.4 " : "0 ";
    text += "\n";
  }
  for (int k = 1; k <= 3; ++k) {
    text += "Dataset " + std::to_string(k) + "\nlabel\nlabel\n10 6\ntimes\n";
    for (int j = 1; j <= m; ++j) text += std::to_string(j * k) + " ";
    text += "\nspare\n1.0\nvalues\n";
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= m; ++j) {
        char value[32];
        const double v = i == n ? (j % 2) : 0.6 * std::sin(0.9 * i * j + 0.5 * k) + 0.1 * k;
        std::snprintf(value, sizeof value, "%.12g ", v);
        text += value;
      }
      text += "\n";
    }
  }
  return text + "END\n";
}

TEST(Determinism, OutputsAreByteIdenticalOnOneTwoAndFourThreads) {
  ScratchFolder input;
  const std::filesystem::path file = input.write("null_space.dat", nullSpaceFile());
  for (const std::filesystem::path& dataFile : {examplePath, file}) {
    std::vector<std::string> reference;
    for (int threads : {1, 2, 4}) {
      ScratchFolder out;
      RunSettings settings;
      settings.outputDirectory = out.path();
      settings.threadCount = threads;
      const RunOutcome outcome = runInference(dataFile.string(), InferenceParameters{}, settings);
      ASSERT_TRUE(outcome.ok()) << outcome.status.message();
      std::vector<std::string> files;
      for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"})
        files.push_back(readWholeFile(out.path() / name));
      if (threads == 1) {
        reference = files;
        // The generated file must really exercise the programmes.
        EXPECT_NE(files[0].find("Return values of the LP solver"), std::string::npos);
        continue;
      }
      for (std::size_t f = 0; f < files.size(); ++f)
        EXPECT_TRUE(files[f] == reference[f]) << dataFile << " file " << f << " threads " << threads;
    }
  }
}

}  // namespace
}  // namespace kintrace
