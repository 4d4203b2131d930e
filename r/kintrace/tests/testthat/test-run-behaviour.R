# How a run behaves while it works: progress reports, Ctrl-C, a failing callback.

# Time courses whose run takes a few seconds on one thread.
slow_courses <- function() generated_courses(genes = 140L, points = 20L, courses = 6L, seed = 5L)

# A folder holding the files of an earlier run, and their bytes.
folder_with_results <- function(envir = parent.frame()) {
  folder <- new_folder(envir)
  kintrace_infer(generated_courses(), output_dir = folder, progress = FALSE)
  list(folder = folder, files = files_of(folder))
}

test_that("the progress function sees every stage in order", {
  reports <- list()
  run <- kintrace_infer(shared_data("DREAM4_size10_1.dat"), progress = function(stage, iteration,
                                                                               done, total) {
    reports[[length(reports) + 1L]] <<- list(stage = stage, iteration = iteration, done = done,
                                             total = total)
  })
  stages <- vapply(reports, `[[`, "", "stage")
  datasets <- reports[stages == "datasets"]
  expect_identical(vapply(datasets, `[[`, 1L, "done"), 1:5)
  expect_true(all(vapply(datasets, `[[`, 1L, "total") == 5L))
  iterations <- reports[stages == "iteration"]
  expect_identical(vapply(iterations, `[[`, 1L, "done"), seq_len(run$iterations))
  # Each iteration of the total the run then expects; the last one ends the stage at 100 %.
  totals <- vapply(iterations, `[[`, 1L, "total")
  expect_true(all(totals >= seq_len(run$iterations) & totals <= 100L))
  expect_identical(totals[[run$iterations]], run$iterations)
  # Datasets, then co-expression, then the joint stage, then the results.
  expect_identical(rle(stages[stages != "programmes"])$values,
                   c("datasets", "coexpression", "iteration", "results"))
  programmes <- reports[stages == "programmes"]
  expect_true(all(vapply(programmes, function(r) r$done <= r$total, TRUE)))
})

test_that("an interrupt stops the run within a second and replaces no file", {
  skip_on_os("windows")
  earlier <- folder_with_results()
  courses <- slow_courses()
  started <- Sys.time()
  # Ctrl-C from outside, one second into the run. The shell puts the sleep and the signal in the
  # background itself and returns at once (system() ignores SIGINT while its shell runs).
  system(sprintf("(sleep 1; kill -INT %d) >/dev/null 2>&1 &", Sys.getpid()))
  interrupted <- tryCatch({
    kintrace_infer(courses, output_dir = earlier$folder, threads = 1, progress = FALSE)
    FALSE
  }, interrupt = function(condition) TRUE)
  elapsed <- as.numeric(difftime(Sys.time(), started, units = "secs"))
  expect_true(interrupted)
  expect_lt(elapsed, 3)
  expect_identical(files_of(earlier$folder), earlier$files)
  # The stopped run's log is kept aside, as the command line keeps it.
  expect_true(file.exists(file.path(earlier$folder, "Kentrace.failed.log")))
  # Uninterrupted, the same run takes longer than the interrupt's second: it was cut short.
  started <- Sys.time()
  kintrace_infer(courses, threads = 1, progress = FALSE)
  expect_gt(as.numeric(difftime(Sys.time(), started, units = "secs")), 1.5)
})

test_that("an error of the progress function stops the run and replaces no file", {
  earlier <- folder_with_results()
  calls <- 0L
  expect_error(
    kintrace_infer(slow_courses(), output_dir = earlier$folder, threads = 1,
                   progress = function(stage, iteration, done, total) {
                     calls <<- calls + 1L
                     if (stage == "iteration") stop("enough")
                   }),
    "enough")
  expect_gt(calls, 0L)
  expect_identical(files_of(earlier$folder), earlier$files)
})

test_that("results do not depend on the number of threads", {
  courses <- generated_courses(genes = 12L, points = 10L, courses = 4L)
  one <- kintrace_infer(courses, threads = 1, progress = FALSE)
  expect_identical(kintrace_infer(courses, threads = 3, progress = FALSE)$files, one$files)
})

test_that("a run on time courses in memory gives the digest of its copy, not the copy's path", {
  courses <- generated_courses()
  run <- kintrace_infer(courses, progress = FALSE)
  expect_null(run$record$data_file$path)
  folder <- new_folder()
  copy <- file.path(folder, "same.dat")
  kintrace_write_data_file(courses, copy)
  expect_identical(run$record$data_file$size, as.double(file.size(copy)))
  # sha256sum prints the digest, then the file's name.
  digest <- strsplit(system2("sha256sum", shQuote(copy), stdout = TRUE), " ")[[1]][[1]]
  expect_identical(run$record$data_file$sha256, digest)
  # A run on a file still names it.
  expect_identical(kintrace_infer(copy, progress = FALSE)$record$data_file$path,
                   normalizePath(copy))
})
