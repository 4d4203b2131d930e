# Running an inference and its results.

# The files of a run, as the command line leaves them in its output folder, from the engine's table:
# those always written, the one written on request (GRN.stability.tsv) and the run record
# (run.json, kept apart as `record`).
result_files_written <- function(when) {
  table <- .kt_result_file_table()
  table$name[table$when == when]
}
result_files <- function() result_files_written("always")
stability_file <- function() result_files_written("on request")
record_file <- function() result_files_written("record")

kintrace_infer <- function(courses, times = NULL, inputs = NULL, priors = NULL, lambda = 0,
                           link_threshold = 1e-6, coexpression_threshold = 0.3, threads = NULL,
                           solver = c("auto", "tableau", "row-space"), output_dir = NULL,
                           stability = FALSE,
                           progress = interactive(), ...) {
  call <- sys.call()
  parameters <- list(
    lambda = checked_number("lambda", lambda, call),
    link_threshold = checked_number("link_threshold", link_threshold, call),
    coexpression_threshold = checked_number("coexpression_threshold", coexpression_threshold,
                                            call))
  thread_count <- thread_count(threads, call)
  solver <- tryCatch(match.arg(solver), error = function(e) {
    argument_error(sprintf("solver: expected \"auto\", \"tableau\" or \"row-space\", got %s",
                           shown(solver)), call)
  })
  if (!is.logical(stability) || length(stability) != 1L || is.na(stability)) {
    argument_error(sprintf("stability: expected TRUE or FALSE, got %s", shown(stability)), call)
  }
  if (!is.null(output_dir)) output_dir <- existing_folder("output_dir", output_dir, call)
  reporter <- progress_reporter(progress, call)

  private <- tempfile("kintrace-")
  dir.create(private)
  on.exit(unlink(private, recursive = TRUE), add = TRUE)
  from_file <- is.character(courses) && length(courses) == 1L && !is.na(courses)
  if (from_file) {
    if (!is.null(times) || !is.null(inputs) || !is.null(priors) || length(list(...)) > 0L) {
      argument_error("courses: a data file keeps its own times, inputs and priors", call)
    }
    data_file <- path.expand(courses)
    names <- NULL
  } else {
    data <- kintrace_time_courses(courses, times = times, inputs = inputs, priors = priors, ...)
    data_file <- file.path(private, "data.dat")
    kintrace_write_data_file(data, data_file)
    names <- c(data$gene_names, data$input_names)
  }
  folder <- output_dir
  if (is.null(folder)) {
    folder <- file.path(private, "run")
    dir.create(folder)
  }
  result <- tryCatch(
    .kt_run_inference(data_file, parameters$lambda, parameters$link_threshold,
                      parameters$coexpression_threshold, thread_count, folder, stability,
                      solver, !from_file, reporter$on_report),
    finally = reporter$close())
  # Whatever the message names first, a run on a data file read only that file.
  result <- engine_result(result, call, located = if (from_file) function(error) {
    error$path <- data_file
    error
  })
  for (warning_text in result$warnings) warning(warning_text, call. = FALSE)
  figures <- result$figures
  if (stability && nzchar(figures$stability_note)) warning(figures$stability_note, call. = FALSE)

  # Through the folder's run record: in a shared output_dir, a file another run put there since is
  # refused rather than taken for this run's.
  files <- engine_result(.kt_read_run_files(
    folder,
    c(result_files(), if (figures$leave_one_out_runs > 0L) stability_file(), record_file())),
    call)
  record <- .kt_parse_run_record(rawToChar(files[[record_file()]]))
  files[[record_file()]] <- NULL
  stability_shares <- if (figures$leave_one_out_runs > 0L) {
    engine_result(.kt_read_link_stability(file.path(folder, "GRN.tsv"), length(result$names)),
                  call)
  }
  new_run(result, parameters, files, record, stability_shares, names)
}

thread_count <- function(threads, call) {
  if (is.null(threads)) return(0L)
  if (!is.numeric(threads) || length(threads) != 1L || !is.finite(threads) || threads < 1 ||
      threads != round(threads)) {
    argument_error(sprintf("threads: expected a whole number of at least 1, got %s",
                           shown(threads)), call)
  }
  as.integer(min(threads, .Machine$integer.max))
}

existing_folder <- function(name, folder, call) {
  if (!is.character(folder) || length(folder) != 1L || is.na(folder)) {
    argument_error(sprintf("%s: expected the path of a folder, got %s", name, shown(folder)), call)
  }
  folder <- path.expand(folder)
  if (!dir.exists(folder)) {
    message <- if (file.exists(folder)) sprintf("%s %s is not a directory", name, folder)
               else sprintf("%s %s does not exist", name, folder)
    stop(kintrace_error("kintrace_output_error", message, call))
  }
  folder
}

# The run object: the engine's results labelled by the variables' names.
new_run <- function(result, parameters, files, record, stability, names) {
  figures <- result$figures
  # A run on a data file: the full names of a names table beside it, else the file's own.
  if (is.null(names)) names <- result$full_names
  labelled <- function(values) {
    dimnames(values) <- list(target = names, source = names)
    values
  }
  networks <- lapply(result$dataset_networks, unname)
  objective <- result$objective
  names(objective) <- seq_along(objective)
  genes <- seq_len(figures$gene_count)
  structure(class = "kintrace_run", list(
    network = labelled(result$network),
    deviation = labelled(result$deviation),
    confidence = labelled(.kt_link_confidences(result$network, result$deviation)),
    coexpression = labelled(result$coexpression),
    support = labelled(.kt_link_support(result$network, networks, parameters$link_threshold)),
    stability = if (!is.null(stability)) labelled(stability),
    dataset_networks = lapply(networks, labelled),
    objective = objective,
    iterations = figures$iterations,
    link_count = figures$link_count,
    resolved_programmes = figures$resolved_programmes,
    kept_rows = figures$kept_rows,
    solver = figures$solver,
    experiment_count_mismatch = figures$experiment_count_mismatch,
    parameters = parameters,
    gene_names = names[genes],
    input_names = names[-genes],
    record = record,
    files = files))
}

print.kintrace_run <- function(x, ...) {
  cat(sprintf("Kintrace run: %d genes, %d input rows, %d joint iterations, %d links\n",
              length(x$gene_names), length(x$input_names), x$iterations, x$link_count))
  invisible(x)
}

kintrace_write_run <- function(run, folder) {
  call <- sys.call()
  if (!inherits(run, "kintrace_run")) {
    argument_error(sprintf("run: expected a kintrace run, got %s", class(run)[1L]), call)
  }
  folder <- existing_folder("folder", folder, call)
  engine_result(.kt_write_result_files(folder, run$files, result_files()[1L]), call)
  invisible(folder)
}
