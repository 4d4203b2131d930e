# What the tests share: the command line built beside the package (KINTRACE_CLI), the public data
# sets (KINTRACE_SHARED_DATA_DIR) and the source folder (KINTRACE_SOURCE_DIR), which CTest sets.
# A test that needs one is skipped when its variable is not set (R CMD check elsewhere), and fails
# when it is set but the file is not there.

# The file `name` under the folder of environment variable `variable` (or the file it names when
# `name` is NULL).
environment_file <- function(variable, name = NULL) {
  folder <- Sys.getenv(variable)
  if (!nzchar(folder)) skip(paste(variable, "is not set"))
  path <- if (is.null(name)) folder else file.path(folder, name)
  if (!file.exists(path)) stop(sprintf("%s: %s does not exist", variable, path))
  normalizePath(path)
}

cli_path <- function() environment_file("KINTRACE_CLI")
shared_data <- function(name) environment_file("KINTRACE_SHARED_DATA_DIR", name)
source_file <- function(name) environment_file("KINTRACE_SOURCE_DIR", name)

# Runs kintrace-cli with `args`; fails the test unless it ends with status 0. Returns its stdout.
cli <- function(...) {
  args <- c(...)
  output <- suppressWarnings(system2(cli_path(), shQuote(args), stdout = TRUE, stderr = TRUE))
  status <- attr(output, "status")
  if (!is.null(status) && status != 0) {
    stop(sprintf("kintrace-cli %s ended with status %d:\n%s", paste(args, collapse = " "),
                 status, paste(output, collapse = "\n")))
  }
  output
}

# A new empty folder, removed when the calling test (or function) ends.
new_folder <- function(envir = parent.frame()) {
  folder <- tempfile("kintrace-test-")
  dir.create(folder)
  withr::defer(unlink(folder, recursive = TRUE), envir = envir)
  folder
}

read_bytes <- function(path) readBin(path, "raw", file.size(path))

run_files <- c("Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot", "GRN.tsv", "GRN.deviation.tsv",
               "GRN.timecourses.tsv")

files_of <- function(folder, names = run_files) {
  stats::setNames(lapply(file.path(folder, names), read_bytes), names)
}

# A network table (GRN.tsv, GRN.deviation.tsv) as the command line wrote it: list(names, values),
# the numbers parsed from their shortest round-trip text.
read_network_table <- function(path) {
  cells <- strsplit(readLines(path, warn = FALSE), "\t", fixed = TRUE)
  names <- cells[[1L]][-1L]
  values <- do.call(rbind, lapply(cells[-1L], function(row) as.numeric(row[-1L])))
  list(names = names, values = values)
}

# A tab-separated table file with a header, as R would hand one to `kintrace-cli import`: numbers
# written with 17 significant digits, so that they read back as the same doubles.
write_table_file <- function(frame, path, row_names = TRUE) {
  text <- as.data.frame(lapply(frame, function(column) {
    if (is.double(column)) sprintf("%.17g", column) else as.character(column)
  }), check.names = FALSE)
  if (row_names) text <- cbind(Time = rownames(frame), text)
  utils::write.table(text, path, sep = "\t", quote = FALSE, row.names = FALSE)
  path
}

# Small time courses with an answer: `genes` genes over `points` times, a few courses, linear
# levels around 1 (so their log2 is around 0), rows named by the times.
generated_courses <- function(genes = 6L, points = 9L, courses = 3L, seed = 11L) {
  set.seed(seed)
  lapply(seq_len(courses), function(k) {
    values <- matrix(2^stats::rnorm(points * genes, sd = 0.7), points, genes)
    frame <- as.data.frame(values)
    names(frame) <- paste0("gene", seq_len(genes))
    rownames(frame) <- seq(0, by = 15, length.out = points)
    frame
  })
}

# The DREAM4 10-gene time courses as five data frames of 21 rows, times 0, 50, ..., 1000.
dream4_frames <- function() {
  path <- shared_data("sources/dream4_timeseries_and_gold/insilico_size10_1_timeseries.tsv")
  table <- utils::read.delim(path, check.names = FALSE)
  lapply(0:4, function(k) {
    frame <- table[21L * k + 1:21, , drop = FALSE]
    rownames(frame) <- seq(0, 1000, by = 50)
    frame
  })
}
