// The digests behind run.json and the table of each link's time courses, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "output/run_record_file.h"
#include "output/sha256.h"
#include "output/time_course_table_file.h"
#include "test_support/scratch_folder.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;
using testing::writeFileBytes;

// Compares digests, a tab-separated table and a JSON record with literal expected text, so a
// change in number format, escaping or line ends fails here. The digest test sends the same text
// through memory and through a file and expects one result from both. The table test writes into a
// ScratchFolder and reads the file back, while the JSON test inspects the returned string. No
// state passes from one test to another.
TEST(Sha256, MatchesThePublishedTestVectors) {
  struct Case {
    std::string text;
    const char* digest;
  };
  // The 56-byte text is a padding edge case: the marker byte and the 8-byte length no longer fit
  // beside it in a 64-byte block, so a second block is needed.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    EXPECT_EQ(sha256Hex(c.text), c.digest) << c.text.size() << " bytes";
    writeFileBytes(folder.path() / "file", c.text);
    const std::optional<FileDigest> digest = digestOfFile(folder.path() / "file");
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(digest->sha256, c.digest);
    EXPECT_EQ(digest->size, c.text.size());
  }
  // A missing path and a folder both give an empty optional, which keeps them apart from the empty
  // file above, whose digest and size 0 are a valid result.
  EXPECT_FALSE(digestOfFile(folder.path() / "missing").has_value());
  EXPECT_FALSE(digestOfFile(folder.path()).has_value());
}

TEST(TimeCourseTableFile, ListsTheLinksThatReachTheThresholdWithEachCourseAndTheSupport) {
  const std::vector<std::string> names{"geneA    ", "g\tB      "};
  // Blanks around a marker are cut. An empty marker drops the colon as well, leaving just "course
  // 2".
  const std::vector<std::string> headings{timeCourseHeading(1, "  heat shock "),
                                          timeCourseHeading(2, "")};
  // Column-major: (A <- A) 0.5, (B <- A) -0.25, (A <- B) 0.05, (B <- B) 0.
  const std::vector<double> final{0.5, -0.25, 0.05, 0.0};
  const std::vector<double> course1{0.5, 0.125, 0.0, 0.0};
  // A <- B reaches 0.1 in this course, yet the default table leaves it out: the final weight,
  // 0.05, decides.
  const std::vector<double> course2{1.0, -1.5, 0.1, 0.0};
  const std::vector<std::span<const double>> courses{course1, course2};
  // Column-major like the weights, and printed as given.
  const std::vector<int> support{2, 1, 1, 0};
  for (const bool allLinks : {false, true}) {
    ScratchFolder folder;
    ASSERT_TRUE(writeTimeCourseTableFile(folder.path(), {.n = 2,
                                                         .names = names,
                                                         .courseHeadings = headings,
                                                         .finalNetwork = final,
                                                         .courseNetworks = courses,
                                                         .support = support,
                                                         .linkThreshold = 0.1,
                                                         .allLinks = allLinks})
                    .ok);
    // Rows run target by target although the arrays are column-major, so target t and source s
    // meet at index t + 2 * s. Row A <- B reads index 2: 0.05, 0, 0.1 and support 1. B <- A stays
    // in both tables because its magnitude, 0.25, is what meets the threshold.
    std::string expected =
        "target\tsource\tweight\tcourse 1: heat shock\tcourse 2\tsupport\r\n"
        "geneA\tgeneA\t0.5\t0.5\t1\t2\r\n";
    if (allLinks) expected += "geneA\tg\\x09B\t0.05\t0\t0.1\t1\r\n";
    expected += "g\\x09B\tgeneA\t-0.25\t0.125\t-1.5\t1\r\n";
    if (allLinks) expected += "g\\x09B\tg\\x09B\t0\t0\t0\t0\r\n";
    EXPECT_EQ(readWholeFile(folder.path() / "GRN.timecourses.tsv"), expected) << allLinks;
  }
}

TEST(RunRecordJson, EscapesTextAndWritesNumbersThatReadBackExactly) {
  RunRecord record;
  record.version = "1.2.3";
  record.program = "p\"q\\r";
  record.arguments = {"tab\there", std::string("bell\x07", 5)};
  record.lambda = 0.1;
  record.linkThreshold = 1e-6;
  // JSON has no NaN, so this must come out as null.
  record.coexpressionThreshold = std::nan("");
  record.timeCourses = {{.points = 4, .nullSpaceDimension = 1, .marker = "line\r"}};
  const std::string json = runRecordJson(record);
  EXPECT_NE(json.find("\"program\": \"p\\\"q\\\\r\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"arguments\": [\"tab\\there\", \"bell\\u0007\"]"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"marker\": \"line\\r\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"lambda\": 0.1,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"link_threshold\": 1e-06,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"coexpression_threshold\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"objectives\": [],"), std::string::npos) << json;
  EXPECT_NE(json.find("\"result_files\": []"), std::string::npos) << json;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(json.rfind("{\n  \"kintrace_version\": \"1.2.3\",\n", 0), 0u) << json;
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

}  // namespace
}  // namespace kintrace
