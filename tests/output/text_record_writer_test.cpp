/*
 * Pins down the bytes a TextRecordWriter produces and the failures it reports. Laid-out records
 * walk a layout and a list of values together, while free-form records choose their own field
 * widths on lines of at most 80 columns; both end their lines with CR LF. The fixture tests write
 * into a string in memory, and the later ones use a failing sink or real paths. A failure stays
 * with the writer until close, so a caller that ignores the single writes still learns of it
 * there.
 */
#include "output/text_record_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "record_lines.h"

namespace kintrace {
namespace {

using testing::linesOf;
using testing::readWholeFile;
using testing::ScratchFolder;

class WriterTest : public ::testing::Test {
 protected:
  WriterTest() { writer.openInMemory(bytes); }
  // Declared before the writer so that it is built first and destroyed last, since the writer
  // appends to it.
  std::string bytes;
  TextRecordWriter writer;
};

TEST_F(WriterTest, LayoutIsReusedOnNewLinesWhileValuesRemain) {
  const RecordLayout layout{field::skip(), field::fixed(12, 6, 6)};
  std::vector<double> values;
  for (int i = 1; i <= 14; ++i) values.push_back(i * 0.5);
  // One pass takes a blank and six 12-column fields, 73 columns in all. Fourteen values therefore
  // need two full passes and a third that ends after two fields, at column 25.
  writer.writeLaidOut(layout, values);
  const auto lines = linesOf(bytes);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].size(), 73U);
  EXPECT_EQ(lines[1].size(), 73U);
  EXPECT_EQ(lines[2], "     6.500000    7.000000");
  EXPECT_EQ(lines[0].substr(0, 25), "     0.500000    1.000000");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST_F(WriterTest, RecordEndsAtFirstValueFieldWithoutValue) {
  const RecordLayout layout{field::literal("a="), field::integer(2), field::literal(";"),
                            field::integer(2), field::literal("!")};
  const RecordValue one[] = {5};
  writer.writeLaidOut(layout, one);
  const RecordValue two[] = {5, 6};
  writer.writeLaidOut(layout, two);
  // The second pass starts again from the first field, so the 7 follows a new "a=" and stops
  // before the third literal's field finds no value. With no values at all, the text before the
  // first value field is still written.
  const RecordValue three[] = {5, 6, 7};
  writer.writeLaidOut(layout, three);
  writer.writeLaidOut(layout);
  EXPECT_EQ(bytes, "a= 5;\r\na= 5; 6!\r\na= 5; 6!\r\na= 7;\r\na=\r\n");
}

TEST_F(WriterTest, NoLineEndRecordsShareOneLineUntilStopMark) {
  const RecordLayout element{field::fixed(10, 6), field::noLineEnd()};
  const RecordLayout stop{field::stopIfNoValues()};
  // 1000.000000 needs 11 columns and the field has 10, so the whole field turns into asterisks.
  for (const double v : {0.5, -0.25, 1000.0}) {
    const RecordValue value[] = {v};
    writer.writeLaidOut(element, value);
  }
  EXPECT_EQ(bytes, "");  // nothing is written before the line ends
  writer.writeLaidOut(stop);
  EXPECT_EQ(bytes, "  0.500000 -0.250000**********\r\n");
  // No line is open any more, so the same stop record now yields an empty line.
  writer.writeLaidOut(stop);
  EXPECT_EQ(bytes, "  0.500000 -0.250000**********\r\n\r\n");
}

TEST_F(WriterTest, StopMarkInsideLayoutStopsOnlyWithoutValues) {
  const RecordLayout layout{field::integer(3), field::stopIfNoValues(), field::literal(" more")};
  const RecordValue one[] = {1};
  writer.writeLaidOut(layout, one);
  // The mark is passed while 2 is still waiting, so " more" is written. On the second pass nothing
  // is left and the line ends right after "  2".
  const RecordValue two[] = {1, 2};
  writer.writeLaidOut(layout, two);
  EXPECT_EQ(bytes, "  1\r\n  1 more\r\n  2\r\n");
}

TEST_F(WriterTest, SkipsAndFieldsLayOutColumnsWithoutTrimming) {
  // A skip only moves the column: it leaves a blank when text follows, and nothing at the end of a
  // line.
  const RecordLayout trailingSkip{field::literal("x"), field::skip()};
  writer.writeLaidOut(trailingSkip);
  const RecordLayout leadingSkip{field::skip(), field::literal("x  ")};
  writer.writeLaidOut(leadingSkip);
  const RecordLayout mixed{field::text(4), field::fullText(), field::integer(5, 3),
                           field::fixed(6, 1)};
  // "ab" is right-aligned in 4 columns, "cd  " keeps its own length and its blanks, -7 is padded
  // to three digits in 5 columns, and 0.05 rounds to 0.1.
  const RecordValue values[] = {"ab", "cd  ", -7, 0.05};
  writer.writeLaidOut(mixed, values);
  EXPECT_EQ(bytes, "x\r\n x  \r\n  abcd   -007   0.1\r\n");
}

TEST_F(WriterTest, NoLineEndLineContinuesAtCurrentColumn) {
  // Here the skip does show, because the next record continues from the column it moved to.
  const RecordLayout open{field::literal("ab"), field::skip(), field::noLineEnd()};
  writer.writeLaidOut(open);
  const RecordLayout rest{field::literal("cd")};
  writer.writeLaidOut(rest);
  EXPECT_EQ(bytes, "ab cd\r\n");
}

TEST_F(WriterTest, ValueOfWrongKindFillsFieldWithAsterisks) {
  const RecordLayout layout{field::fixed(5, 1), field::integer(3), field::text(2),
                            field::fixed(6, 1)};
  // The first three values do not suit their fields, giving 5 + 3 + 2 = 10 asterisks. The integer
  // 4 is accepted by a fixed field and becomes 4.0.
  const RecordValue values[] = {"x", 1.5, 3, 4};
  writer.writeLaidOut(layout, values);
  EXPECT_EQ(bytes, "**********   4.0\r\n");
}

TEST_F(WriterTest, LayoutWithoutValueFieldDropsValuesInsteadOfLooping) {
  const RecordLayout layout{field::literal("only text")};
  const RecordValue values[] = {1, 2};
  // Leftover values normally restart the layout, but no field here could ever use one up, so a
  // single pass has to be the end.
  writer.writeLaidOut(layout, values);
  EXPECT_EQ(bytes, "only text\r\n");
}

TEST_F(WriterTest, FreeFormPutsThreeRealsOnA72ColumnLine) {
  // Each real takes 24 columns, so three fill 72 and a fourth would pass 80. The five blanks after
  // a plain number stand where 0.05 has its exponent.
  writer.writeFreeForm(std::vector<double>{1.0, 0.5, -2.25, 0.05});
  const auto lines = linesOf(bytes);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0],
            "   1.00000000000000       0.500000000000000       -2.25000000000000     ");
  EXPECT_EQ(lines[1], "  5.000000000000000E-002");
}

TEST_F(WriterTest, FreeFormStringsGetOneLeadingBlank) {
  const FreeFormValue text[] = {std::string_view("abc  ")};
  writer.writeFreeForm(text);
  writer.writeFreeForm(std::span<const FreeFormValue>{});
  // The leading blank belongs to the line, not to the string: "!" follows the number's own
  // trailing blanks directly.
  const FreeFormValue mixed[] = {std::string_view("x="), 1.0, std::string_view("!")};
  writer.writeFreeForm(mixed);
  EXPECT_EQ(bytes, " abc  \r\n \r\n x=   1.00000000000000     !\r\n");
}

TEST_F(WriterTest, FreeFormStringThatDoesNotFitStartsANewLine) {
  // 72 columns plus 9 make 81, one more than the line holds.
  const std::string tail(9, 's');
  const FreeFormValue values[] = {1.0, 2.0, 3.0, std::string_view(tail)};
  writer.writeFreeForm(values);
  const auto lines = linesOf(bytes);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].size(), 72U);
  EXPECT_EQ(lines[1], " " + tail);
}

TEST_F(WriterTest, FreeFormStringMayEndExactlyAtColumn80) {
  // Two reals and this string make 48 + 32 = 80 columns. The 79-character string below reaches 80
  // with its leading blank, so neither is split.
  const std::string fill(32, 'f');
  const FreeFormValue values[] = {1.0, 2.0, std::string_view(fill)};
  writer.writeFreeForm(values);
  const std::string longest(79, 'L');
  const FreeFormValue line[] = {std::string_view(longest)};
  writer.writeFreeForm(line);
  const auto lines = linesOf(bytes);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].size(), 80U);
  EXPECT_EQ(lines[0].substr(48), fill);
  EXPECT_EQ(lines[1], " " + longest);
}

TEST_F(WriterTest, FreeFormStringLongerThanALineIsSplit) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  const FreeFormValue values[] = {std::string_view(text)};
  writer.writeFreeForm(values);
  const auto lines = linesOf(bytes);
  // Each line has room for 79 characters after its blank, so 200 split into 79, 79 and 42.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], " " + text.substr(0, 79));
  EXPECT_EQ(lines[1], " " + text.substr(79, 79));
  EXPECT_EQ(lines[2], " " + text.substr(158));
}

TEST_F(WriterTest, CloseEndsALineLeftOpen) {
  const RecordLayout open{field::literal("left open"), field::noLineEnd()};
  writer.writeLaidOut(open);
  // Text of an open line is held back until the line ends, so close has to end it or the text
  // would be lost.
  EXPECT_TRUE(writer.close().ok);
  EXPECT_EQ(bytes, "left open\r\n");
}

// A sink that takes `capacity` bytes and then fails, like a disk filling up.
class FillingSink final : public ByteSink {
 public:
  FillingSink(std::string& bytes, std::size_t capacity) : bytes_(bytes), capacity_(capacity) {}
  void append(std::string_view bytes) override {
    // The first failure sticks, so its message is never replaced by a later one.
    if (!status_.ok) return;
    // A chunk that does not fit is refused whole; no part of it reaches the string.
    if (bytes_.size() + bytes.size() > capacity_) {
      status_ = WriteStatus::failure("cannot write test.dat: No space left on device");
      return;
    }
    bytes_.append(bytes);
  }
  void finish() override {}
  const WriteStatus& status() const override { return status_; }

 private:
  // Refers to the test's string, which must outlive the sink and lets the test see what was
  // accepted.
  std::string& bytes_;
  std::size_t capacity_;
  WriteStatus status_;
};

TEST(TextRecordWriter, FirstWriteFailureIsKeptAndLaterRecordsDropped) {
  std::string bytes;
  TextRecordWriter writer;
  // The first record is 8 characters plus CR LF and fills the 10 bytes exactly; the second is the
  // first to be refused.
  writer.open(std::make_unique<FillingSink>(bytes, 10));
  const RecordLayout layout{field::literal("12345678")};
  writer.writeLaidOut(layout);
  EXPECT_TRUE(writer.status().ok);
  writer.writeLaidOut(layout);
  EXPECT_FALSE(writer.status().ok);
  const RecordLayout small{field::literal("1")};
  writer.writeLaidOut(small);  // would fit, but the file is already broken
  const auto closed = writer.close();
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.message, "cannot write test.dat: No space left on device");
  EXPECT_EQ(bytes, "12345678\r\n");
}

TEST(TextRecordWriter, OpenReplaceTruncatesAnExistingFile) {
  ScratchFolder folder;
  const auto path = folder.path() / "out.txt";
  // Longer than the new content, so leftover bytes would show if the file were not truncated.
  testing::writeFileBytes(path, "an older and longer content\r\n");
  TextRecordWriter writer;
  ASSERT_TRUE(writer.openReplace(path).ok);
  const RecordLayout layout{field::literal("new")};
  writer.writeLaidOut(layout);
  ASSERT_TRUE(writer.close().ok);
  EXPECT_EQ(readWholeFile(path), "new\r\n");
}

TEST(TextRecordWriter, OpenFailureNamesFileAndReason) {
  ScratchFolder folder;
  // The parent folder does not exist, and opening is expected to fail rather than create it.
  const auto path = folder.path() / "missing" / "out.txt";
  TextRecordWriter writer;
  const auto opened = writer.openReplace(path);
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.message, "cannot create " + path.string() + ": No such file or directory");
  EXPECT_FALSE(writer.isOpen());
  const RecordLayout layout{field::literal("dropped")};
  writer.writeLaidOut(layout);  // no sink: nothing happens
  EXPECT_FALSE(writer.close().ok);
}

// A link in place of the file is refused, not followed: the file it points at keeps its bytes.
TEST(TextRecordWriter, OpenReplaceRefusesALink) {
  ScratchFolder folder;
  const auto target = folder.path() / "someone-elses-file";
  testing::writeFileBytes(target, "precious\n");
  const auto path = folder.path() / "out.txt";
  // The target exists and is a regular file, so an open that followed the link would succeed and
  // empty it.
  std::filesystem::create_symlink(target, path);
  TextRecordWriter writer;
  const auto opened = writer.openReplace(path);
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.message,
            "cannot create " + path.string() + ": it is a symbolic link, which is not followed");
  EXPECT_EQ(readWholeFile(target), "precious\n");
}

TEST(TextRecordWriter, FullDiskIsReportedAtCloseNotIgnored) {
  TextRecordWriter writer;
  // This Linux device opens normally but refuses written data with "No space left on device", so
  // the error can only surface after the open.
  ASSERT_TRUE(writer.openReplace("/dev/full").ok);
  const RecordLayout layout{field::literal("lost")};
  writer.writeLaidOut(layout);
  const auto closed = writer.close();
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.message, "cannot write /dev/full: No space left on device");
}

// A FIFO at the path is refused at once, with or without a reader, and stays a FIFO.
TEST(TextRecordWriter, OpenReplaceRefusesAFifoWithoutBlocking) {
  testing::ScratchFolder folder;
  const auto path = folder.path() / "out.txt";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for writing can block when nobody reads, but succeeds once a reader is there,
  // so both cases are tried. The second pass uses the same FIFO, which must survive the first.
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "a reader waits" : "no reader");
    // O_NONBLOCK lets the reading end open at once although no writer exists.
    const int reader = withReader ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    TextRecordWriter writer;
    const auto opened = writer.openReplace(path);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.message,
              "cannot write " + path.string() + ": it is a FIFO (named pipe), not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    if (reader >= 0) ::close(reader);
  }
}

}  // namespace
}  // namespace kintrace
