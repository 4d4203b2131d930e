/*
 * Tests the reading of a data file: a good file gives the expected header, prior links and dataset
 * blocks, and a bad one is refused with a message that names the file and, for faulty text, the
 * line. Most tests edit numbered lines of the bundled example, write the result to a scratch
 * folder and pass it through readWholeDataFile, which opens the reader, reads the header and then
 * takes blocks up to the END line. Harmless edits must give the example's own contents again,
 * which expectExampleContents checks. The rest covers long lines, pipes, entries that are not
 * regular files, generated files of other sizes, and reading with one block left out.
 */
#include "engine/data_file_reader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "test_support/data_file_text.h"
#include "test_support/non_regular_entries.h"
#include "engine/text_input.h"

namespace kintrace {
namespace {

using testing::ScratchFolder;

// Everything a reader gives of a whole file: the header, the prior links and the blocks as read.
struct FileContents {
  DataFileHeader header;
  // Square, with a row and a column for each gene and each input row, although the file gives only
  // the gene-by-gene part: the example's rows hold 3 numbers and the matrix is 4 x 4.
  Matrix priorLinks;
  std::vector<DatasetBlock> blocks;
};

// The order is fixed: open, header, then blocks. The first failure is returned as it is, and
// contents keeps what was read before it. Blocks are appended and never cleared, so a caller that
// checks them passes a fresh FileContents.
Status readWholeDataFile(const std::filesystem::path& path, FileContents& contents) {
  DataFileReader reader;
  if (Status status = reader.open(path); !status.ok()) return status;
  if (Status status = reader.readHeader(contents.header, contents.priorLinks); !status.ok()) {
    return status;
  }
  // Each pass reads one block, until the END line.
  for (;;) {
    DatasetBlock block;
    // Tells the two good outcomes apart: an ok status with blockRead still false means that the
    // END line was reached and block holds nothing to keep.
    bool blockRead = false;
    if (Status status = reader.readDatasetBlock(block, blockRead); !status.ok()) {
      return status;
    }
    if (!blockRead) return Status::success();
    contents.blocks.push_back(std::move(block));
  }
}

// The example's values, typed from the file: rows of dataset 1 (4 experiments) and dataset 2.
const std::vector<std::vector<double>> exampleBlock1 = {
    {0.10, 0.35, 0.20, -0.15}, {-0.20, -0.05, 0.30, 0.25}, {0.00, 0.40, 0.10, -0.30}, {1, 1, 0, 0}};
// The last row of each block is the input row; the three before it are the genes, in the order of
// their names.
const std::vector<std::vector<double>> exampleBlock2 = {
    {0.05, 0.25, -0.10}, {0.15, -0.20, 0.05}, {-0.25, 0.10, 0.35}, {0, 1, 1}};

// Compares a block with rows typed in the test. The vectors count from 0 and the matrix from 1,
// hence the shift. Equality is exact, so a value must be read to the same double that the compiler
// makes of the literal. A failed size check leaves only this helper, before an index could run
// past the matrix; the calling test goes on.
void expectBlockValues(const DatasetBlock& block, const std::vector<std::vector<double>>& rows) {
  ASSERT_EQ(block.rawRows.rows(), static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(block.rawRows.columns(), static_cast<int>(rows[i].size()));
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      const int r = static_cast<int>(i) + 1;
      const int c = static_cast<int>(j) + 1;
      EXPECT_EQ(block.rawRows(r, c), rows[i][j]) << "row " << r << " column " << c;
    }
  }
}

// The reading of the example that every harmless variant must reproduce.
void expectExampleContents(const FileContents& contents, const std::vector<std::string>& names) {
  // The names are passed in because some variants change them; everything else must come out as in
  // the unedited example. Declared experiments are the sum over both blocks, 4 + 3 = 7.
  const DataFileHeader& header = contents.header;
  EXPECT_EQ(header.declaredDatasetCount, 2);
  EXPECT_EQ(header.geneCount, 3);
  EXPECT_EQ(header.declaredExperimentCount, 7);
  EXPECT_EQ(header.inputCount, 1);
  EXPECT_EQ(header.names, names);

  // The order is 3 genes + 1 input row = 4. The loop below goes over the whole matrix, so the
  // input's row and column must be zero as well.
  ASSERT_EQ(contents.priorLinks.rows(), 4);
  ASSERT_EQ(contents.priorLinks.columns(), 4);
  for (double value : contents.priorLinks.values()) EXPECT_EQ(value, 0.0);

  ASSERT_EQ(contents.blocks.size(), 2u);
  const DatasetBlock& first = contents.blocks[0];
  const DatasetBlock& second = contents.blocks[1];
  EXPECT_EQ(first.index, 1);
  EXPECT_EQ(first.experimentCount, 4);
  EXPECT_EQ(first.timePoints, (std::vector<double>{0, 1, 2, 3}));
  // Column offsets count from 0 and run on over the blocks. A block of m experiments takes m
  // expression columns but only m - 1 rate columns, so after the 4 experiments of block 1, block 2
  // starts at expression column 4 and rate column 3.
  EXPECT_EQ(first.firstExpressionColumn, 0);
  EXPECT_EQ(first.firstRateColumn, 0);
  expectBlockValues(first, exampleBlock1);
  EXPECT_EQ(second.index, 2);
  EXPECT_EQ(second.experimentCount, 3);
  EXPECT_EQ(second.timePoints, (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(second.firstExpressionColumn, 4);
  EXPECT_EQ(second.firstRateColumn, 3);
  expectBlockValues(second, exampleBlock2);
}

// Names are kept at a fixed width of 9 bytes, filled up with blanks, so the expected strings carry
// their trailing blanks: "geneA" is followed by four.
const std::vector<std::string> exampleNames = {"geneA    ", "geneB    ", "geneC    ", "Input1   "};

TEST(DataFileReader, ReadsTheBundledExample) {
  FileContents contents;
  const Status status = readWholeDataFile(
      std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat", contents);
  ASSERT_TRUE(status.ok()) << status.message();
  expectExampleContents(contents, exampleNames);
}

// An edit of the example that must not change what is read. The keys of edits are line numbers of
// the example, counted from 1, and the text replaces that line; it may hold line ends of its own
// and so become several lines. Fields left out of a row keep the example's line ends and names.
struct Variant {
  const char* name;
  std::map<int, std::string> edits;
  std::string lineEnd = "\n";
  std::vector<std::string> names = exampleNames;
  bool dropFinalLineEnd = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its output,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

class DataFileVariant : public ::testing::TestWithParam<Variant> {};

TEST_P(DataFileVariant, ReadsLikeTheExample) {
  ScratchFolder folder;
  const Variant& variant = GetParam();
  std::string text = testing::editedExample(variant.edits, variant.lineEnd);
  // Takes off one character, which is the whole line end only for "\n" or "\r". A row with "\r\n"
  // would keep the "\r" and still end its last line.
  if (variant.dropFinalLineEnd) text.pop_back();
  FileContents contents;
  const Status status = readWholeDataFile(folder.write("variant.dat", text), contents);
  ASSERT_TRUE(status.ok()) << status.message();
  expectExampleContents(contents, variant.names);
}

INSTANTIATE_TEST_SUITE_P(
    FreeFormRows, DataFileVariant,
    ::testing::Values(
        Variant{"RowSplitOverTwoLines", {{26, "0.10 0.35\n0.20 -0.15"}}},
        Variant{"EmptyLinesContinueARow", {{26, "0.10\n\n  \n0.35 0.20\n-0.15"}}},
        Variant{"CommasAndTabs", {{26, "0.10,0.35\t0.20 , -0.15"}, {20, "3,4"}}},
        Variant{"TextAfterTheValuesIsIgnored",
                {{2, "2 datasets"}, {20, "3 4 genes and experiments"}, {29, "1 1 0 0 x / 3*1"}}},
        Variant{"CrLfLineEnds", {}, "\r\n"},
        Variant{"CrOnlyLineEnds", {}, "\r"},
        Variant{"MixedLineEnds", {{26, "0.10 0.35\r0.20 -0.15"}, {27, "-0.20 -0.05 0.30 0.25\r"}}},
        Variant{"ExponentLetters", {{26, "1D-1 35d-2 2.0E-1 -1.5e-1"}, {39, "5.0D-2 +.25 -1d-1"}}},
        Variant{"QuotedNames",
                {{10, "\"gene A\" comment"}, {11, "'it''s'"}, {12, "\"say \"\"x\"\"\""}},
                "\n",
                {"gene A   ", "it's     ", "say \"x\"  ", "Input1   "}},
        // "geneÄÖÜx": the cut after 9 bytes would split Ü (C3 9C), so the name keeps 8 bytes.
        Variant{"NameCutAtACharacterBoundary",
                {{10, "gene\xC3\x84\xC3\x96\xC3\x9Cx"}, {11, "abcdefghi\xC3\xA9"}},
                "\n",
                {"gene\xC3\x84\xC3\x96 ", "abcdefghi", "geneC    ", "Input1   "}},
        Variant{"LongNameCutTo9",
                {{10, "geneAlphaBeta"}},
                "\n",
                {"geneAlpha", "geneB    ", "geneC    ", "Input1   "}},
        Variant{"NameEndsAtTabCommaOrSlash",
                {{10, "geneA\tfirst"}, {11, "geneB,x"}, {12, "geneC/x"}}},
        Variant{"BlankEndIsAMarker", {{30, " END of nothing"}}},
        Variant{"EndLineMayCarryText", {{43, "END of the data\nignored text 3*1 /"}}},
        Variant{"LabelStartingWithEnd", {{3, "END"}, {18, "END"}, {31, "ENDING"}}},
        Variant{"NoLineEndAfterTheEndLine", {}, "\n", exampleNames, true}),
    [](const ::testing::TestParamInfo<Variant>& row) { return std::string(row.param.name); });

struct BadFile {
  const char* name;
  std::map<int, std::string> edits;
  int line;              // line number the message must name
  std::string fragment;  // part of the message that says what was expected or found
  StatusKind kind = StatusKind::BadDataFile;
  int keepLines = 0;  // lines of the edited file kept (0: all, -1: none)
};

void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class BadDataFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadDataFile, IsRefusedNamingFileAndLine) {
  ScratchFolder folder;
  const BadFile& bad = GetParam();
  const std::filesystem::path path =
      folder.write("bad.dat", testing::editedExample(bad.edits, "\n", bad.keepLines));
  FileContents contents;
  const Status status = readWholeDataFile(path, contents);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.kind(), bad.kind);
  EXPECT_NE(status.message().find(path.string()), std::string::npos) << status.message();
  EXPECT_NE(status.message().find(", line " + std::to_string(bad.line) + ":"), std::string::npos)
      << status.message();
  EXPECT_NE(status.message().find(bad.fragment), std::string::npos) << status.message();
  // Nothing of the file reaches the terminal unescaped, and a quoted stretch stays short.
  for (const char c : status.message()) {
    // The cast matters where char is signed: the bytes of a non-ASCII character would be negative
    // there, and so below 0x20.
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << status.message();
  }
  EXPECT_LT(status.message().size(), path.string().size() + 400) << status.message();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadDataFile,
    ::testing::Values(
        BadFile{"ValueNotANumber", {{27, "-0.20 -0.05x 0.30 0.25"}}, 27, "found \"-0.05x\""},
        BadFile{"ValueAfterContinuation", {{26, "0.10 0.35\n0.20 abc"}}, 27, "found \"abc\""},
        BadFile{"PriorNotANumber", {{15, "0 zero 0"}}, 15, "row 2 of the prior links"},
        BadFile{"CountNotAnInteger", {{4, "3.0"}}, 4, "the number of genes (an integer)"},
        BadFile{"BlockCountNotAnInteger", {{33, "3 3.5"}}, 33, "(an integer)"},
        BadFile{"NumberOutOfRange", {{22, "0 1 2 1e999"}}, 22, "double precision's range"},
        BadFile{"EndOfFileBeforeEndLine",
                {},
                43,
                "the marker line of dataset block 3 or the END line, found the end of the file",
                StatusKind::BadDataFile,
                42},
        BadFile{"EndOfFileInsideARow",
                {{28, "0.00 0.40"}},
                29,
                "row 3 of dataset block 1 (4 numbers), found the end of the file",
                StatusKind::BadDataFile,
                28},
        BadFile{
            "MoreBlocksThanDeclared", {{2, "1"}}, 30, "the END line after the 1 dataset blocks"},
        BadFile{"GeneCountDiffers", {{33, "4 3"}}, 33, "the header's gene count 3"},
        BadFile{"FewerThanTwoExperiments", {{20, "3 1"}}, 20, "at least 2 experiments"},
        BadFile{
            "ExperimentsAddUpToMore", {{6, "6"}}, 33, "at most 2 experiments in dataset block 2"},
        BadFile{"NoRoomLeftForLaterBlocks",
                {{20, "3 6"}},
                20,
                "at most 5 experiments in dataset block 1"},
        BadFile{"TimesNotIncreasing", {{35, "0 2 2"}}, 35, "sampling times that increase"},
        BadFile{"TimesDecreasing", {{22, "0 1 3 2"}}, 22, "sampling times that increase"},
        BadFile{"NegativeInputCount", {{8, "-1"}}, 8, "a number of input rows of at least 0"},
        BadFile{"NoGenes", {{4, "0"}}, 4, "a number of genes of at least 1"},
        BadFile{"NoDatasets", {{2, "0"}}, 2, "a number of datasets of at least 1"},
        BadFile{"TooFewExperimentsDeclared", {{6, "3"}}, 6, "at least 4 (2 for each of the 2"},
        // Counts beyond what the file's size can hold are refused at their own line, before
        // anything is allocated from them (the example file has 461 bytes, plus the edit).
        BadFile{"GenesBeyondTheFileSize",
                {{4, "15000"}},
                4,
                "15000 (names), which need at least 30000 bytes"},
        BadFile{"GenesBeyondMemory", {{4, "2000000000"}}, 4, "that the file's 470 bytes can hold"},
        BadFile{"ExperimentsBeyondTheFileSize",
                {{6, "50000000"}},
                6,
                "which need at least 300000000 bytes"},
        BadFile{"InputRowsBeyondTheFileSize", {{8, "50000000"}}, 8, "50000000 input rows"},
        // 3 genes and 1 input row need 3 x 3 prior links and 4 values for each of 56 experiments:
        // (9 + 224) x 2 = 466 bytes, 4 more than the file's 462 (55 experiments would fit).
        BadFile{"ExperimentsJustBeyondTheFileSize", {{6, "56"}}, 8, "need at least 466 bytes"},
        BadFile{
            "LinearLevelNotFinite", {{27, "-0.20 -0.05 1024 0.25"}}, 27, "found 1024 as value 3"},
        BadFile{"RawIntensity",
                {{39, "0.05 812.5 -0.10"}},
                39,
                "found 812.5 as value 2. The data file holds base-2 logarithms"},
        BadFile{"InputRowAboveTheLog2Range",
                {{42, "0 1 31"}},
                42,
                "log2 levels of at most 30 in row 4 of dataset block 2"},
        BadFile{"SubnormalLevel",
                {{41, "-0.25 -1074 0.35"}},
                41,
                "log2 levels of at least -1022 in row 3 of dataset block 2"},
        BadFile{"PriorLinkBeyondItsBound",
                {{15, "0 1e308 0"}},
                15,
                "prior links of magnitude at most 1e6 in row 2 of the prior links"},
        BadFile{"NegativePriorLinkBeyondItsBound", {{16, "0 0 -1000000.5"}}, 16, "at most 1e6"},
        BadFile{"MoreDatasetsThanTheCap", {{2, "257"}}, 2, "a number of datasets of at most 256"},
        BadFile{"ControlCharactersEscaped",
                {{27, "-0.20 \x1B]0;title\x07\x1B[2J 0.30 0.25"}},
                27,
                "found \"\\x1B]0;title\\x07\\x1B[2J\""},
        BadFile{"LongValueCut",
                {{26, "0.10 " + std::string(200, '7') + "x 0.2 0.3"}},
                26,
                "77777...\""},
        BadFile{
            "CountBeyondInt", {{4, "99999999999"}}, 4, "an integer from -2147483648 to 2147483647"},
        BadFile{"RepeatCount", {{26, "4*0.5"}}, 26, "the repeat count \"4*0.5\""},
        BadFile{"SlashInARow", {{26, "0.10 0.35 / 0.20"}}, 26, "a slash"},
        BadFile{"EmptyValueBetweenCommas", {{26, "0.10,,0.35 0.20 -0.15"}}, 26, "an empty value"},
        BadFile{"EmptyValueAtRowStart", {{22, ",0 1 2 3"}}, 22, "an empty value"},
        BadFile{
            "NoDatasetBlock", {{17, "END"}}, 17, "at least one dataset block before the END line"},
        BadFile{"UnclosedQuote", {{10, "\"geneA"}}, 10, "the name of gene 1 closed by \""},
        BadFile{"EmptyFile",
                {},
                1,
                "a label line before the number of datasets, found the end",
                StatusKind::BadDataFile,
                -1}),
    [](const ::testing::TestParamInfo<BadFile>& row) { return std::string(row.param.name); });

// The counterpart of the range rows above: the bounds themselves are allowed. A level of 30 passes
// where 31 is refused, and prior links of 1e6 pass with either sign.
TEST(DataFileReader, AcceptsValuesUpToTheLargestLog2Level) {
  ScratchFolder folder;
  FileContents contents;
  const Status status = readWholeDataFile(
      folder.write("edge.dat", testing::editedExample({{26, "30 0.35 0.20 -1000"},
                                                       {27, "-0.20 -1022 0.30 0.25"},
                                                       {15, "0 0 -1e6"},
                                                       {16, "1e6 0 0"}})),
      contents);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(contents.blocks[0].rawRows(1, 1), 30.0);
  EXPECT_EQ(contents.blocks[0].rawRows(1, 4), -1000.0);
  // 2 to the power -1022 is the smallest normal double, so this is the lowest level whose linear
  // value keeps full precision; -1074 would give a subnormal one.
  EXPECT_EQ(contents.blocks[0].rawRows(2, 2), -1022.0);
  EXPECT_EQ(contents.priorLinks(2, 3), -1e6);
  EXPECT_EQ(contents.priorLinks(3, 1), 1e6);
}

// A line longer than the limit, or an input without line ends, is refused with its line number
// once the limit is passed, instead of being read without end.
TEST(DataFileReader, RefusesALineLongerThanTheLimit) {
  ScratchFolder folder;
  std::string text = testing::editedExample({});
  text.insert(text.find("Number of genes"), std::string(maxLineBytes + 1, 'x'));
  FileContents contents;
  const Status longLine = readWholeDataFile(folder.write("long.dat", text), contents);
  ASSERT_FALSE(longLine.ok());
  // Only the start of the message is printed on failure, to keep the output short should the
  // message quote the long line.
  EXPECT_NE(longLine.message().find(", line 3: the line is longer than 64 MiB"), std::string::npos)
      << longLine.message().substr(0, 300);

  const Status zeros = readWholeDataFile("/dev/zero", contents);
  ASSERT_FALSE(zeros.ok());
  EXPECT_NE(zeros.message().find("/dev/zero, line 1: the line is longer than 64 MiB"),
            std::string::npos)
      << zeros.message().substr(0, 300);
}

// A pipe is read whole when it is opened, and its counts are checked against what it held.
TEST(DataFileReader, ReadsAPipeAndChecksItsCounts) {
  // The same pipe is read twice: once with the plain example, which must read like the file, and
  // once with a gene count far too large for the bytes it holds.
  for (const bool bomb : {false, true}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text = testing::editedExample(bomb ? std::map<int, std::string>{{4, "15000"}}
                                                         : std::map<int, std::string>{});
    // The whole text is written before anything reads, which works because a few hundred bytes fit
    // in a pipe's buffer; a much longer text would block here. The write end is then closed, as a
    // reader that reads to the end would otherwise wait for more.
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    FileContents contents;
    // The path names the read end that this process already holds, so that descriptor must stay
    // open until the read is done.
    const Status status = readWholeDataFile("/dev/fd/" + std::to_string(ends[0]), contents);
    ::close(ends[0]);
    if (bomb) {
      ASSERT_FALSE(status.ok());
      EXPECT_NE(status.message().find(", line 4: expected a number of genes that the file's 465"),
                std::string::npos)
          << status.message();
    } else {
      ASSERT_TRUE(status.ok()) << status.message();
      expectExampleContents(contents, exampleNames);
    }
  }
}

// A reader that takes regular files only refuses a FIFO, a socket and a device on the descriptor it
// opened, at once and unread (a FIFO without a writer would otherwise hold open() for good), and
// reads a regular file as ever.
TEST(DataFileReader, RegularOnlyRefusesWhatIsNotAFileWithoutWaiting) {
  // A socket's address has room for a path of only about a hundred bytes, which a deep temporary
  // folder could exceed.
  testing::ShortScratchFolder folder;
  const std::filesystem::path fifo = folder.path() / "fifo.dat";
  const std::filesystem::path socket = folder.path() / "socket.dat";
  ASSERT_TRUE(testing::makeSpecialEntry(testing::SpecialEntry::Fifo, fifo));
  ASSERT_TRUE(testing::makeSpecialEntry(testing::SpecialEntry::Socket, socket));
  // The socket is refused with another message than the FIFO and the device, because open() itself
  // fails on a socket and there is no descriptor whose kind could be looked at.
  const struct {
    std::filesystem::path path;
    const char* said;  // empty: read
  } cases[] = {
      {fifo, "it is a FIFO (named pipe), not a regular file"},
      {"/dev/null", "it is a device, not a regular file"},
      {socket, "cannot open data file"},
      {std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat", ""},
  };
  for (const auto& c : cases) {
    // The read runs on a thread of its own so that a blocked open() shows up as a timeout and does
    // not hang the test program. The launch policy is given because a deferred task would not
    // start until asked for its result, and the timed wait would never report it ready. The
    // reference to c holds, as each pass waits for its read to end.
    auto read = std::async(std::launch::async, [&c] {
      DataFileBytes bytes;
      return readDataFileBytes(c.path, bytes, DataFileKinds::regularOnly);
    });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Let the waiting open() go, so that the test ends and says why.
      const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      // A writer lets the blocked open() of a FIFO return, and closing it gives the reader the end
      // of the file. It was opened without blocking, so that it fails at once, and does not wait
      // in turn, if no reader is there.
      if (writer >= 0) ::close(writer);
      read.wait();
      ADD_FAILURE() << c.path << ": the read waited for a writer";
      continue;
    }
    const Status status = read.get();
    // An empty text marks the regular file, the one case that must be read; the others must fail
    // with their text and the name of the entry.
    if (std::string_view(c.said).empty()) {
      EXPECT_TRUE(status.ok()) << c.path << ": " << status.message();
    } else {
      EXPECT_EQ(status.kind(), StatusKind::BadDataFile) << c.path;
      EXPECT_NE(status.message().find(c.said), std::string::npos) << status.message();
      EXPECT_NE(status.message().find(c.path.filename().string()), std::string::npos)
          << status.message();
    }
  }
}

// Names equal in their first 9 characters are both kept, in place, and reported naming both.
TEST(DataFileReader, ReportsNamesThatAreEqualWhenCut) {
  ScratchFolder folder;
  DataFileHeader header;
  const Status status = readDataFileHeader(
      folder.write("twins.dat",
                   testing::editedExample({{10, "geneAlphaOne"}, {12, "'geneAlphaTwo'"}})),
      header);
  // Equal names are no error: the read succeeds and the clash is only a warning. It quotes the
  // full names, since the cut ones would both read "geneAlpha", and it counts genes from 1, so
  // names[0] and names[2] are genes 1 and 3.
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(header.names[0], "geneAlpha");
  EXPECT_EQ(header.names[2], "geneAlpha");
  ASSERT_EQ(header.warnings.size(), 1u);
  EXPECT_NE(header.warnings[0].find("genes 1 (\"geneAlphaOne\") and 3 (\"geneAlphaTwo\")"),
            std::string::npos)
      << header.warnings[0];
}

TEST(DataFileReader, MissingFileIsRefusedByName) {
  ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "absent.dat";
  FileContents contents;
  const Status status = readWholeDataFile(path, contents);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.kind(), StatusKind::BadDataFile);
  EXPECT_NE(status.message().find("cannot open data file " + path.string()), std::string::npos)
      << status.message();

  // A folder exists, so it gets past the check for a missing file and needs a message of its own.
  const Status folderStatus = readWholeDataFile(folder.path(), contents);
  ASSERT_FALSE(folderStatus.ok());
  EXPECT_NE(folderStatus.message().find("directory"), std::string::npos) << folderStatus.message();

  // Two links that point at each other are a loop, not a missing file.
  std::filesystem::create_symlink("b.dat", folder.path() / "a.dat");
  // The targets are relative, and a link's target is looked up from the folder that holds the
  // link, so the loop closes wherever the test is run.
  std::filesystem::create_symlink("a.dat", folder.path() / "b.dat");
  const Status loop = readWholeDataFile(folder.path() / "a.dat", contents);
  ASSERT_FALSE(loop.ok());
  EXPECT_NE(loop.message().find("a.dat: too many levels of symbolic links"), std::string::npos)
      << loop.message();
}

TEST(DataFileReader, TenDatasetsAndNoInputRows) {
  ScratchFolder folder;
  struct Case {
    // The last number, m, is the count of experiments in each block. The third case uses 2, the
    // fewest a block may have, which leaves one rate column per block.
    int declared, blocks, genes, inputs, m;
  };
  // Ten time courses; no input rows (N = G); fewer blocks than declared, read up to the END line.
  for (const Case c : {Case{10, 10, 3, 1, 3}, Case{2, 2, 4, 0, 5}, Case{3, 2, 2, 1, 2}}) {
    SCOPED_TRACE("declared " + std::to_string(c.declared) + ", blocks " + std::to_string(c.blocks) +
                 ", inputs " + std::to_string(c.inputs));
    FileContents contents;
    const Status status = readWholeDataFile(
        folder.write("generated.dat",
                     testing::generatedFile(c.declared, c.blocks, c.genes, c.inputs, c.m)),
        contents);
    ASSERT_TRUE(status.ok()) << status.message();
    const DataFileHeader& header = contents.header;
    const int n = c.genes + c.inputs;
    EXPECT_EQ(header.declaredDatasetCount, c.declared);
    EXPECT_EQ(contents.priorLinks.rows(), n);
    ASSERT_EQ(header.names.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(header.names[0], "g1       ");
    // Without input rows, the last name is that of a gene.
    if (c.inputs > 0) {
      EXPECT_EQ(header.names[n - 1], "Input1   ");
    }
    ASSERT_EQ(contents.blocks.size(), static_cast<std::size_t>(c.blocks));
    for (int k = 1; k <= c.blocks; ++k) {
      const DatasetBlock& block = contents.blocks[k - 1];
      // All blocks have the same size here, so the offsets are plain products: block 10 of the
      // first case, with m = 3, starts at expression column 27 and rate column 18.
      EXPECT_EQ(block.firstExpressionColumn, (k - 1) * c.m);
      EXPECT_EQ(block.firstRateColumn, (k - 1) * (c.m - 1));
      EXPECT_EQ(block.experimentCount, c.m);
      ASSERT_EQ(block.rawRows.rows(), n);
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= c.m; ++j) {
          // The expected value is worked out again from block, row and column, so a value put in
          // the wrong place is noticed.
          EXPECT_EQ(block.rawRows(i, j), testing::generatedValue(k, i, j));
        }
      }
    }
  }
}

TEST(DataFileReader, HeaderConvenienceGivesCountsAndNames) {
  DataFileHeader header;
  const Status status = readDataFileHeader(
      std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat", header);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(header.declaredDatasetCount, 2);
  EXPECT_EQ(header.geneCount, 3);
  EXPECT_EQ(header.declaredExperimentCount, 7);
  EXPECT_EQ(header.inputCount, 1);
  EXPECT_EQ(header.names, exampleNames);

  ScratchFolder folder;
  // The same header object is used again after a good read; only the status and the message are
  // checked, not what the failed read leaves in it.
  const Status bad =
      readDataFileHeader(folder.write("bad.dat", testing::editedExample({{4, "three"}})), header);
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.message().find(", line 4: expected the number of genes"), std::string::npos)
      << bad.message();
}

}  // namespace
}  // namespace kintrace

namespace kintrace {
namespace {

// Reading as if one block were not in the file: the counts, numbering and columns of a file
// without it, the block itself checked against the experiments it was said to hold.
TEST(DataFileReader, LeavesOneBlockOut) {
  for (const int left : {1, 2}) {
    DataFileReader reader;
    reader.openText(testing::editedExample({}), "example.dat");
    // Has to come after the text is opened and before the header is read, because the header
    // already gives the reduced counts. The second argument is the number of experiments the block
    // should hold: leaving out block 1 gives 7 - 4 = 3 declared experiments, leaving out block 2
    // gives 7 - 3 = 4.
    reader.leaveOut(left, left == 1 ? 4 : 3);
    DataFileHeader header;
    Matrix prior;
    ASSERT_TRUE(reader.readHeader(header, prior).ok());
    EXPECT_EQ(header.declaredDatasetCount, 1);
    EXPECT_EQ(header.declaredExperimentCount, left == 1 ? 3 : 4);
    DatasetBlock block;
    bool read = false;
    ASSERT_TRUE(reader.readDatasetBlock(block, read).ok());
    ASSERT_TRUE(read);
    // The remaining block is numbered 1 and starts at column 0 even when it is the second in the
    // file. Its marker text is still the file's own, which shows below that the right block was
    // skipped.
    EXPECT_EQ(block.index, 1);
    EXPECT_EQ(block.firstExpressionColumn, 0);
    EXPECT_EQ(block.firstRateColumn, 0);
    EXPECT_EQ(block.marker, left == 1 ? "Dataset 2" : "Dataset 1");
    expectBlockValues(block, left == 1 ? exampleBlock2 : exampleBlock1);
    // No trace of the left-out block remains: the next read meets the END line, also when the
    // skipped block is the last one.
    ASSERT_TRUE(reader.readDatasetBlock(block, read).ok());
    EXPECT_FALSE(read);
  }

  DataFileReader reader;
  reader.openText(testing::editedExample({}), "example.dat");
  reader.leaveOut(1, 2);  // block 1 has 4 experiments
  DataFileHeader header;
  Matrix prior;
  // The header still reads well, since the real size of block 1 is not known until its count line
  // is reached. The mismatch between 4 and 2 therefore comes out at the first block read, with the
  // flag left false.
  ASSERT_TRUE(reader.readHeader(header, prior).ok());
  DatasetBlock block;
  bool read = false;
  const Status changed = reader.readDatasetBlock(block, read);
  EXPECT_EQ(changed.kind(), StatusKind::BadDataFile);
  EXPECT_FALSE(read);
  EXPECT_NE(changed.message().find("4 experiments: the file changed during the run"),
            std::string::npos)
      << changed.message();
}

}  // namespace
}  // namespace kintrace
