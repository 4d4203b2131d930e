#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "output/file_formats.h"
#include "output/set_file_system.h"
#include "output/write_status.h"

namespace kintrace {

class OutputFolderLock;

// Whether a run into a folder may write, replace, move or remove the folder's entry `name`, or
// what is inside it: a result file, run.json, the logs (Kentrace.running.log and
// Kentrace.failed.log), the lock file, anything named like a staging folder, and the temporary
// files that earlier versions left beside CC.dat, GRN.dat and GRN.dot.
bool runMayChangeEntry(std::string_view name);

// The files of one run, put in place together or not at all.
//
// A run writes its result files into a staging folder of its own inside the output folder
// (".kintrace-run-" and 16 hex digits, created afresh with mode 0700 and locked while the run
// lives) and its log as Kentrace.running.log in the output folder. `commit` moves the closed log
// (as Kentrace.log) and every file of the staging folder into the output folder, replacing files
// (or links) of the same names without following links; `abandon` keeps the log as
// Kentrace.failed.log and deletes the staging folder, so the earlier set stays exactly as it was.
// The staging folder holds only the names of resultFileNames (file_formats.h), the run record
// (run.json) and the scratch folder (scratchDirectory), which is never put in place.
//
// A set of Scope::Addition adds files to the set a run of the same lock has just put in place (the
// stability file and the run record that lists it): its commit moves no log and removes nothing
// that it does not replace, and its abandon leaves the logs alone.
//
// `commit` refuses, before anything moves, a result name taken by a folder, FIFO, socket or
// device, or by an entry of another user. It flushes the files to the disk, gives each file it is
// about to replace a second name in the staging folder, writes the complete mark (naming the files
// to move) and only then renames, the log last, with Ctrl-C and the other end signals held back.
// When a rename fails, the files already moved go back to the staging folder and the earlier
// files back to their names, so the earlier set stands again; when even that fails, the message
// says which files are the new run's, and the next `prepare` finishes putting the new set in
// place. A run killed during the renames leaves the complete folder for the next `prepare` too.
//
// A folder named like a staging folder is taken for one of ours (cleared, or its renames
// finished) only when it is a folder (not a link) owned by the running user, has mode 0700, holds
// only names a run writes, no other run holds its lock, and a complete mark names exactly the set
// files that are still to move; anything else is left alone and reported. Renames that cannot be
// finished make `prepare` fail. Temporary files that earlier versions left beside CC.dat, GRN.dat
// and GRN.dot are removed too. Nothing else in the folder is touched. The caller holds the
// folder's lock (OutputFolderLock) from `prepare` until `commit` or `abandon` has returned.
class ResultSet {
 public:
  // Receives a sentence about what `prepare` left alone and why.
  using Report = std::function<void(std::string_view)>;
  enum class Scope { WholeSet, Addition };

  // `files` makes the set's renames, links, removals and flushes (see set_file_system.h); it
  // outlives the set.
  explicit ResultSet(std::filesystem::path outputDirectory, Scope scope = Scope::WholeSet,
                     SetFileSystem& files = systemSetFiles());
  // Abandons the set when neither `commit` nor `abandon` was called.
  ~ResultSet();
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  // Clears what killed runs of this user left in the output folder (see above), reports what it
  // leaves alone to `report` (when set), and creates the staging folder. On failure (the folder
  // cannot be read or written, or an interrupted run's set cannot be completed) nothing was staged
  // and the message names the folder and the reason.
  [[nodiscard]] WriteStatus prepare(const Report& report = {});

  // Where the stages write the result files, under their final names. Valid after `prepare`.
  const std::filesystem::path& stagingDirectory() const { return staging_; }
  // Where the log of the run is written while it runs (the output folder's Kentrace.running.log).
  std::filesystem::path runningLogPath() const;
  // Notes which file is this run's running log, once it has been created, so that the log is kept
  // as Kentrace.failed.log (by `abandon`, or by `commit` when the lock was lost) only while that
  // name still leads to it: a run that took the folder after the lock file was removed may have
  // a running log of its own there.
  void claimRunningLog();
  // A private folder inside the staging folder for work that is not part of the set (the
  // leave-one-out runs), created on the first call; removed with the staging folder, or by the
  // next `prepare` when the process was killed. Valid after `prepare`.
  [[nodiscard]] WriteStatus createScratchDirectory(std::filesystem::path& folder);

  // Puts the set in place (see above); the log must be closed. When `lock` is given and its lock
  // file is no longer the one it holds (removed or replaced meanwhile), nothing is moved, the
  // staging folder is deleted and the running log, when it is still this run's (claimRunningLog),
  // is kept as Kentrace.failed.log. The scratch folder is removed first.
  [[nodiscard]] WriteStatus commit(const OutputFolderLock* lock = nullptr);
  // Keeps the running log, if any, as Kentrace.failed.log and deletes the staging folder. The log
  // must be closed. Failures are ignored: the earlier set is untouched either way.
  void abandon();

  // What `commit` found that does not fail the run but the user should hear of (a folder named
  // Kentrace.failed.log, left in place).
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  class Commit;  // one call of `commit`, step by step (result_set.cpp)

  void releaseStaging();
  bool runningLogIsOurs() const;
  bool keepRunningLogAsFailed();  // true when the log was kept

  std::filesystem::path outputDirectory_;
  Scope scope_ = Scope::WholeSet;
  std::filesystem::path staging_;
  bool logClaimed_ = false;  // runningLog_ holds the device and inode of this run's running log
  unsigned long long logDevice_ = 0;
  unsigned long long logInode_ = 0;
  int stagingLock_ = -1;  // descriptor of the staging folder, flocked while the run lives
  bool settled_ = true;   // no staging folder outstanding
  SetFileSystem* files_;
  std::vector<std::string> warnings_;
};

}  // namespace kintrace
