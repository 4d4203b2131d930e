// Files whose lines are rendered on several threads: the bytes are those of one thread, lines in
// order, whatever the thread count and however the rows fall into chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "output/graph_file.h"
#include "output/matrix_files.h"
#include "output/network_table_file.h"
#include "output/rows_in_order.h"
#include "output/run_log.h"
#include "output/time_course_table_file.h"
#include "record_lines.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;

TEST(RowsInOrder, WritesEveryRowOnceInOrderWhateverTheThreads) {
  for (const int threads : {1, 2, 3, 8}) {
    std::string written;
    // One counter per row: the rendering threads write to different elements, so the counts need
    // no lock as long as no row is rendered twice.
    std::vector<int> calls(700, 0);
    writeRowsInOrder(
        calls.size(), threads,
        [&](std::size_t row, std::string& bytes) {
          // The renderer is expected to get an empty string each time, with nothing left over from
          // an earlier row.
          EXPECT_TRUE(bytes.empty());
          ++calls[row];
          // Rows of uneven cost finish out of order.
          if (row % 37 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          bytes = std::to_string(row) + ";";
        },
        [&](std::string_view bytes) { written.append(bytes); });
    std::string expected;
    for (std::size_t row = 0; row < calls.size(); ++row) expected += std::to_string(row) + ";";
    EXPECT_EQ(written, expected) << threads << " threads";
    // Counting the entries equal to 1 catches a skipped row (0) as well as a repeated one (2 or
    // more), which the written text alone might not show.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 1), static_cast<long>(calls.size()));
  }
}

TEST(RowsInOrder, PassesTheFirstFailureOnAndWritesNothingOfItsChunk) {
  std::string written;
  const auto render = [](std::size_t row, std::string& bytes) {
    if (row == 5) throw std::runtime_error("row 5");
    bytes = "x";
  };
  // Rows 0 to 4 render without failing, yet their "x" must not reach the writer either. This
  // relies on the 10 rows being few enough to share a chunk with row 5.
  EXPECT_THROW(writeRowsInOrder(10, 4, render, [&](std::string_view b) { written.append(b); }),
               std::runtime_error);
  EXPECT_EQ(written, "");
}

// A matrix whose rows cross the chunks of several threads, with values of every rendering case:
// negatives, values that print as zero with and without sign, values too wide for a fixed field,
// NaN and infinities.
std::vector<double> awkwardMatrix(int n) {
  // The fixed seed gives the same matrix on each call within a build, so a failure can be
  // repeated.
  std::mt19937_64 rng(7);
  std::normal_distribution<double> normal(0.0, 3.0);
  std::vector<double> m(static_cast<std::size_t>(n) * n);
  for (std::size_t at = 0; at < m.size(); ++at) {
    switch (at % 11) {
      case 0: m[at] = 0.0; break;
      case 1: m[at] = -3.0e-7; break;
      case 2: m[at] = -3.0e-8; break;
      case 3: m[at] = 1234.5 * normal(rng); break;
      // Both kinds occur: index 4 is not divisible by 3 and gives minus infinity, index 15 is and
      // gives NaN.
      case 4: m[at] = at % 3 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                  : -std::numeric_limits<double>::infinity(); break;
      // The exponent runs from -4 to 2, so magnitudes vary widely: index 7 scales by 0.0001, index
      // 13 by 100.
      default: m[at] = normal(rng) * std::pow(10.0, static_cast<double>(at % 7) - 4.0);
    }
  }
  return m;
}

TEST(RowsInOrder, MatrixFilesAreTheSameBytesOnOneAndManyThreads) {
  const int n = 150;
  const std::vector<double> matrix = awkwardMatrix(n);
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) names.push_back("G" + std::to_string(i) + "    ");
  std::vector<int> support(matrix.size());
  for (std::size_t at = 0; at < support.size(); ++at) support[at] = static_cast<int>(at % 4);
  const std::vector<std::string> headings{"course 1", "course 2"};
  // The same values in reverse order, so the two courses differ at nearly all positions and a
  // mix-up between them would change the bytes.
  const std::vector<double> second(matrix.rbegin(), matrix.rend());
  // The spans only view matrix and second, so both vectors must stay alive and unchanged through
  // the two runs.
  const std::vector<std::span<const double>> courses{matrix, second};
  const char* files[] = {"GRN.dat", "CC.dat", "GRN.tsv", "GRN.deviation.tsv",
                         "GRN.timecourses.tsv", "GRN.dot"};
  std::vector<std::string> bytes[2];
  // Run 0 writes the files on one thread as the reference, run 1 on four; each run has a folder of
  // its own, and its files are read before that folder goes out of scope.
  for (const int run : {0, 1}) {
    const int threads = run == 0 ? 1 : 4;
    ScratchFolder folder;
    ASSERT_TRUE(writeNetworkMatrixFile(folder.path(), matrix, n, threads).ok);
    ASSERT_TRUE(writeCoexpressionFile(folder.path(), matrix, 1, n, 0.0, threads).ok);
    ASSERT_TRUE(writeNetworkTableFile(folder.path(), names, matrix, n, threads).ok);
    ASSERT_TRUE(writeLinkDeviationFile(folder.path(), names, matrix, n, threads).ok);
    ASSERT_TRUE(writeTimeCourseTableFile(folder.path(),
                                         {.n = n,
                                          .names = names,
                                          .courseHeadings = headings,
                                          .finalNetwork = matrix,
                                          .courseNetworks = courses,
                                          .support = support,
                                          .linkThreshold = 0.5},
                                         threads)
                    .ok);
    ASSERT_TRUE(writeNetworkGraphFile(folder.path(), names, matrix, n, 0.5, threads).ok);
    for (const char* file : files) bytes[run].push_back(readWholeFile(folder.path() / file));
  }
  for (std::size_t f = 0; f < bytes[0].size(); ++f) {
    // Two empty files would compare equal, so emptiness is ruled out first.
    EXPECT_FALSE(bytes[0][f].empty()) << files[f];
    // A plain truth check keeps a failure short; EXPECT_EQ would print both files' contents.
    EXPECT_TRUE(bytes[0][f] == bytes[1][f]) << files[f] << " differs on 4 threads";
  }
  // GRN.dat: n lines of n ten-column fields.
  EXPECT_EQ(bytes[0][0].size(), static_cast<std::size_t>(n) * (10 * n + 2));
}

TEST(RowsInOrder, LoggedFinalNetworkIsTheRowByRowRecords) {
  const int n = 100;
  const std::vector<double> matrix = awkwardMatrix(n);
  std::string rowByRow;
  {
    RunLog log;
    log.openInMemory(rowByRow);
    std::vector<double> row(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // The matrix is stored column by column, so a row is gathered with stride n: row 1 of 100
      // takes elements 1, 101, 201 and so on.
      for (int j = 0; j < n; ++j) row[static_cast<std::size_t>(j)] = matrix[i + j * n];
      log.logFinalNetworkRow(row);
    }
    // The log is closed before its text is compared, here and in the loop below, so that the whole
    // output is in the string.
    ASSERT_TRUE(log.close().ok);
  }
  for (const int threads : {1, 3}) {
    std::string together;
    RunLog log;
    log.openInMemory(together);
    // One call hands over the whole matrix and must give the same bytes as the n single-row calls
    // above.
    log.logFinalNetworkRows(matrix, n, threads);
    ASSERT_TRUE(log.close().ok);
    EXPECT_TRUE(together == rowByRow) << threads << " threads";
  }
  // Each row: 34 lines of three 24-column values, the last holding one.
  EXPECT_EQ(rowByRow.size(), static_cast<std::size_t>(n) * (33 * 74 + 26));
}

}  // namespace
}  // namespace kintrace
