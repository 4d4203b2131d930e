#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "output/file_formats.h"
#include "output/write_status.h"

namespace kintrace {

// The files of one run, put in place together or not at all.
//
// A run writes its result files into a staging folder of its own inside the output folder
// (".kintrace-run-" and 16 hex digits, created afresh) and its log as Kentrace.running.log in the
// output folder. `commit` moves the closed log (as Kentrace.log) and every file of the staging
// folder into the output folder, replacing files (or links) of the same names without following
// links; `abandon` keeps the log as Kentrace.failed.log and deletes the staging folder, so the
// earlier set stays exactly as it was. Whatever a stage writes into the staging folder belongs to
// the set: a new result file needs no change here.
//
// A run killed before `commit` leaves its staging folder and running log; the next `prepare` in the
// folder deletes both. `commit` flushes the files to the disk, marks the staging folder complete
// and only then renames (a few tens of microseconds, with Ctrl-C and the other end signals held
// back); a run killed during the renames leaves a complete folder whose renames the next `prepare`
// finishes.
// Temporary files that earlier versions left beside CC.dat, GRN.dat and GRN.dot are removed too.
// Nothing else in the folder is touched. The caller holds the folder's lock (OutputFolderLock)
// from `prepare` until `commit` or `abandon` has returned.
class ResultSet {
 public:
  explicit ResultSet(std::filesystem::path outputDirectory);
  // Abandons the set when neither `commit` nor `abandon` was called.
  ~ResultSet();
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  // Clears what killed runs left in the output folder (see above) and creates the staging folder.
  // On failure (the folder cannot be read or written) nothing was staged and the message names the
  // folder and the system's reason.
  [[nodiscard]] WriteStatus prepare();

  // Where the stages write the result files, under their final names. Valid after `prepare`.
  const std::filesystem::path& stagingDirectory() const { return staging_; }
  // Where the log of the run is written while it runs (the output folder's Kentrace.running.log).
  std::filesystem::path runningLogPath() const;

  // Puts the set in place; the log must be closed. On failure before the point of no return (a
  // result name taken by a folder, for instance) the set is abandoned and the earlier files stay;
  // a failure after it leaves the complete mark, so the next `prepare` finishes the renames.
  [[nodiscard]] WriteStatus commit();
  // Keeps the running log, if any, as Kentrace.failed.log and deletes the staging folder. The log
  // must be closed. Failures are ignored: the earlier set is untouched either way.
  void abandon();

  // What `prepare` and `commit` found that does not fail the run but the user should hear of (a
  // folder named Kentrace.failed.log, left in place).
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  std::filesystem::path outputDirectory_;
  std::filesystem::path staging_;
  bool settled_ = true;  // no staging folder outstanding
  std::vector<std::string> warnings_;
};

}  // namespace kintrace
