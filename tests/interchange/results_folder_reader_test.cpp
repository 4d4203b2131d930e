// The one reader of a results folder, on the folder of a real run of the bundled example, changed
// the ways a shared folder or a stopped run changes it.
#include "interchange/results_folder_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/run_inference.h"
#include "output/file_formats.h"
#include "test_support/scratch_folder.h"

namespace kintrace::interchange {
namespace {

using kintrace::testing::ScratchFolder;
namespace fs = std::filesystem;

const fs::path kExample = fs::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";

class ResultsFolderReader : public ::testing::Test {
 protected:
  void SetUp() override {
    RunSettings settings;
    settings.outputDirectory = folder_.path();
    settings.threadCount = 1;
    const RunOutcome outcome = runInference(kExample.string(), InferenceParameters{}, settings);
    ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  }
  fs::path at(const char* name) const { return folder_.path() / name; }
  static std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  ScratchFolder folder_;
};

TEST_F(ResultsFolderReader, GivesEveryFileTheRecordVouchesFor) {
  const RunRecordReading record = readRunRecord(folder_.path());
  ASSERT_TRUE(record.vouches()) << record.problem;
  EXPECT_EQ(record.lines.dataFilePath, fs::absolute(kExample).lexically_normal().string());
  EXPECT_FALSE(uncheckedFolderNote(folder_.path()));
  for (const char* name : resultFileNames) {
    SCOPED_TRACE(name);
    ResultFileReading reading;
    ASSERT_TRUE(readResultFile(at(name), reading).ok());
    // A run without --stability writes every file but the stability table.
    EXPECT_EQ(reading.found, !writtenOnlyOnRequest(name));
    if (reading.found) {
      EXPECT_EQ(reading.text, bytesOf(at(name)));
    }
    EXPECT_EQ(reading.note, "");
  }
}

// Each row changes the folder, then reads `file`: the file is left out with a note, or refused
// with a message holding `words`. None of them may block: a FIFO is never opened for a read.
TEST_F(ResultsFolderReader, UsesNoFileTheRecordDoesNotVouchFor) {
  const struct Case {
    const char* name;
    std::function<void(const ScratchFolder&)> change;
    const char* file;
    bool refused;
    std::string words;
  } cases[] = {
      {"a stability table put beside the run's files",
       [](const ScratchFolder& f) { fs::copy_file(f.path() / "GRN.tsv", f.path() / "GRN.stability.tsv"); },
       "GRN.stability.tsv", false, "is not used: the run record"},
      {"a link planted at the stability table's name",
       [](const ScratchFolder& f) { fs::create_symlink(f.path() / "GRN.tsv", f.path() / "GRN.stability.tsv"); },
       "GRN.stability.tsv", false, "does not list it"},
      {"a FIFO at the stability table's name",
       [](const ScratchFolder& f) { ASSERT_EQ(::mkfifo((f.path() / "GRN.stability.tsv").c_str(), 0600), 0); },
       "GRN.stability.tsv", false, "does not list it"},
      {"one byte of the deviations changed",
       [](const ScratchFolder& f) {
         std::string text = bytesOf(f.path() / "GRN.deviation.tsv");
         text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
         write(f.path() / "GRN.deviation.tsv", text);
       },
       "GRN.deviation.tsv", true, "its SHA-256 differs from the run record"},
      {"the network table of another run",
       [](const ScratchFolder& f) { write(f.path() / "GRN.tsv", "\tA\nA\t1\n"); },
       "GRN.tsv", true, "its size differs from the run record"},
      {"a listed file removed",
       [](const ScratchFolder& f) { fs::remove(f.path() / "GRN.timecourses.tsv"); },
       "GRN.timecourses.tsv", true, "is missing, but the run record"},
      {"a FIFO in place of a listed file",
       [](const ScratchFolder& f) {
         fs::remove(f.path() / "GRN.deviation.tsv");
         ASSERT_EQ(::mkfifo((f.path() / "GRN.deviation.tsv").c_str(), 0600), 0);
       },
       "GRN.deviation.tsv", true, "it is a FIFO (named pipe), not a regular file"},
      {"a link to /dev/zero in place of a listed file",
       [](const ScratchFolder& f) {
         fs::remove(f.path() / "Kentrace.log");
         fs::create_symlink("/dev/zero", f.path() / "Kentrace.log");
       },
       "Kentrace.log", true, "it is a device, not a regular file"},
      {"a set still being put in place",
       [](const ScratchFolder& f) {
         fs::create_directory(f.path() / ".kintrace-run-0123456789abcdef");
         write(f.path() / ".kintrace-run-0123456789abcdef" / ".complete", "GRN.tsv\n");
       },
       "GRN.tsv", true, "still being put in place"},
  };
  const fs::path pristine = folder_.path().string() + ".pristine";
  fs::copy(folder_.path(), pristine, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_.path());
    fs::copy(pristine, folder_.path(), fs::copy_options::recursive);
    c.change(folder_);
    ResultFileReading reading;
    const auto started = std::chrono::steady_clock::now();
    const Status status = readResultFile(at(c.file), reading);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(reading.found);
    EXPECT_EQ(reading.text, "");
    if (c.refused) {
      EXPECT_FALSE(status.ok());
      EXPECT_NE(status.message().find(c.words), std::string::npos) << status.message();
      EXPECT_NE(status.message().find(folder_.path().string()), std::string::npos)
          << status.message();
    } else {
      EXPECT_TRUE(status.ok()) << status.message();
      EXPECT_NE(reading.note.find(c.words), std::string::npos) << reading.note;
    }
  }
  fs::remove_all(pristine);
}

// Without a record that lists the files, they are read as they stand and the folder is said to be
// unchecked; a record that cannot be read (too large, a FIFO, a device) is said so without being
// read whole or blocking.
TEST_F(ResultsFolderReader, FolderWithoutAUsableRecordIsReadButNotChecked) {
  const struct Case {
    const char* name;
    std::function<void(const fs::path&)> record;
    std::string words;  // in the note
  } cases[] = {
      {"no record", [](const fs::path&) {}, "has no run record"},
      {"a record of an early version",
       [](const fs::path& path) { write(path, "{\"kintrace_version\": \"0.1.0\"}"); },
       "lists no result files"},
      // Refused from its size, without a byte read (a sparse file: no room taken on the disk).
      {"a record of 1 GiB",
       [](const fs::path& path) {
         { std::ofstream create(path); }
         fs::resize_file(path, std::uintmax_t{1} << 30);
       },
       "run.json: the file is larger than 256 MiB"},
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "it is a FIFO (named pipe), not a regular file"},
      {"a link to /dev/zero",
       [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }, "it is a device"},
  };
  write(at("GRN.tsv"), "\tA\nA\t1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(at("run.json"));
    c.record(at("run.json"));
    const std::optional<std::string> note = uncheckedFolderNote(folder_.path());
    ASSERT_TRUE(note);
    EXPECT_NE(note->find(c.words), std::string::npos) << *note;
    EXPECT_NE(note->find("without a check that they belong to one run"), std::string::npos);
    ResultFileReading reading;
    ASSERT_TRUE(readResultFile(at("GRN.tsv"), reading).ok());
    EXPECT_TRUE(reading.found);
    EXPECT_EQ(reading.text, "\tA\nA\t1\n");
  }
}

}  // namespace
}  // namespace kintrace::interchange
