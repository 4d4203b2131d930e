# Time courses: the content of a multiple-dataset data file as R matrices, built from R tables with
# the importer of `kintrace-cli import` (its rules and messages), or read from a data file.

#' @noRd
new_time_courses <- function(data) {
  names <- c(data$gene_names, data$input_names)
  courses <- lapply(data$courses, function(course) {
    values <- t(course$values)
    dimnames(values) <- list(format_times(course$times), names)
    values
  })
  priors <- data$priors
  dimnames(priors) <- list(names, names)
  for (warning_text in data$warnings) warning(warning_text, call. = FALSE)
  structure(class = "kintrace_time_courses", list(
    gene_names = data$gene_names,
    input_names = data$input_names,
    courses = courses,
    times = lapply(data$courses, `[[`, "times"),
    priors = if (any(priors != 0)) priors else NULL,
    origins = vapply(data$courses, `[[`, "", "origin")))
}

format_times <- function(times) format(times, digits = 15L, trim = TRUE)

kintrace_time_courses <- function(courses, times = NULL, inputs = NULL, priors = NULL,
                                  scale = c("linear", "log2"), floor = NULL,
                                  constant_input = NA, assay = 1L, time = "time",
                                  course = "course", source = "courses") {
  call <- sys.call()
  if (inherits(courses, "kintrace_time_courses")) {
    if (!is.null(times) || !is.null(inputs) || !is.null(priors)) {
      argument_error("courses: time courses already made keep their own times, inputs and priors",
                     call)
    }
    return(courses)
  }
  scale <- tryCatch(match.arg(scale), error = function(e) {
    argument_error(sprintf("scale: expected \"linear\" or \"log2\", got %s", shown(scale)), call)
  })
  if (is.null(floor)) {
    floor <- 0
  } else if (!is.numeric(floor) || length(floor) != 1L || !is.finite(floor) || floor <= 0) {
    argument_error(sprintf("floor: expected a finite positive number, got %s", shown(floor)), call)
  }
  if (!is.logical(constant_input) || length(constant_input) != 1L) {
    argument_error(sprintf("constant_input: expected TRUE, FALSE or NA, got %s",
                           shown(constant_input)), call)
  }
  constant <- if (is.na(constant_input)) "auto" else if (constant_input) "always" else "never"
  if (!is.null(inputs) && !is.character(inputs)) {
    argument_error(sprintf("inputs: expected column names, got %s", shown(inputs)), call)
  }
  if (methods::is(courses, "SummarizedExperiment")) {
    if (!is.null(times)) {
      argument_error("times: not with a SummarizedExperiment (its colData gives the times)", call)
    }
    courses <- experiment_courses(courses, assay, time, course, call)
    times <- courses$times
    courses <- courses$courses
  }
  if (is.data.frame(courses) || is.matrix(courses)) courses <- list(courses)
  if (!is.list(courses) || length(courses) == 0L) {
    argument_error("courses: expected a non-empty list of matrices or data frames", call)
  }
  if (!is.null(times)) {
    if (is.numeric(times)) times <- rep(list(times), length(courses))
    if (!is.list(times) || length(times) != length(courses)) {
      argument_error(sprintf("times: expected one vector of times per time course (%d), got %s",
                             length(courses), shown(times)), call)
    }
  }
  if (!is.character(source) || length(source) != 1L || is.na(source)) {
    argument_error(sprintf("source: expected one name, got %s", shown(source)), call)
  }
  tables <- course_tables(courses, times, source, call)
  prior_table <- if (is.null(priors)) NULL else matrix_table(priors, "priors", call)
  data <- engine_result(
    .kt_import_tables(tables$tables, tables$time_column, as.character(inputs), scale,
                      as.double(floor), constant, prior_table),
    call, located = function(error) located(error, tables))
  new_time_courses(data)
}

kintrace_read_data_file <- function(path) {
  call <- sys.call()
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    argument_error(sprintf("path: expected the path of a data file, got %s", shown(path)), call)
  }
  path <- path.expand(path)
  data <- engine_result(.kt_read_data_file(path), call, located = function(error) {
    error$path <- path
    error
  })
  new_time_courses(data)
}

kintrace_write_data_file <- function(courses, path, ...) {
  call <- sys.call()
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    argument_error(sprintf("path: expected a file path, got %s", shown(path)), call)
  }
  data <- kintrace_time_courses(courses, ...)
  n <- length(data$gene_names) + length(data$input_names)
  priors <- if (is.null(data$priors)) matrix(0, n, n) else unname(data$priors)
  courses <- Map(function(origin, times, values) {
    list(origin = origin, times = times, values = unname(t(values)))
  }, data$origins, data$times, data$courses)
  engine_result(.kt_write_data_file(path.expand(path), data$gene_names, data$input_names,
                                    unname(courses), priors), call)
  invisible(path)
}

print.kintrace_time_courses <- function(x, ...) {
  points <- sum(vapply(x$courses, nrow, 1L))
  cat(sprintf("Kintrace time courses: %d genes, %d input rows, %d time courses, %d time points\n",
              length(x$gene_names), length(x$input_names), length(x$courses), points))
  invisible(x)
}

# The name the importer looks for as the column of sampling times (without regard to case).
time_column_name <- "Time"

# The tables the importer reads for `courses`: one per course, each with a header line (line 1)
# and its rows numbered on from the previous course's (course 1 from line 2), as the frames of one
# table file would be. Returns the tables and, per course, its first line, its row labels and its
# header.
course_tables <- function(courses, times, source, call) {
  tables <- vector("list", length(courses))
  layout <- vector("list", length(courses))
  line <- 2L
  for (k in seq_along(courses)) {
    where <- sprintf("courses[[%d]]", k)
    table <- courses[[k]]
    if (!is.data.frame(table) && !is.matrix(table)) {
      argument_error(sprintf("%s: expected a matrix or a data frame, got %s", where,
                             class(table)[1L]), call)
    }
    columns <- if (is.data.frame(table)) {
      lapply(as.list(table), function(column) {
        if (is.factor(column)) as.character(column) else column
      })
    } else {
      lapply(seq_len(ncol(table)), function(j) table[, j])
    }
    header <- colnames(table)
    if (is.null(header) || anyNA(header) || any(header == "")) {
      argument_error(sprintf("%s: every column needs a name (a gene or an input row)", where), call)
    }
    if (nrow(table) == 0L) argument_error(sprintf("%s: a time course without rows", where), call)
    has_time_column <- any(tolower(header) == tolower(time_column_name))
    if (has_time_column) {
      if (!is.null(times)) {
        argument_error(sprintf(paste("%s: has a column %s and times= gives times too; keep one"),
                               where, header[tolower(header) == tolower(time_column_name)][1L]),
                       call)
      }
      labels <- columns[[which(tolower(header) == tolower(time_column_name))[1L]]]
    } else {
      if (!is.null(times)) {
        labels <- times[[k]]
        if (!is.numeric(labels) || length(labels) != nrow(table)) {
          argument_error(sprintf("times[[%d]]: expected %d numbers (one per row of %s), got %s",
                                 k, nrow(table), where, shown(labels)), call)
        }
      } else {
        automatic <- if (is.data.frame(table)) .row_names_info(table) < 0L
                     else is.null(rownames(table))
        if (automatic) {
          argument_error(sprintf(paste("%s: no sampling times: give them as row names, in a",
                                       "column \"Time\" or with times="), where), call)
        }
        labels <- rownames(table)
      }
      columns <- c(list(labels), columns)
      header <- c(time_column_name, header)
    }
    tables[[k]] <- list(source = source, header = header,
                        groups = list(list(first_line = line, columns = unname(columns))))
    layout[[k]] <- list(first_line = line, labels = labels, header = header)
    line <- line + nrow(table)
  }
  list(tables = tables, layout = layout, time_column = time_column_name, source = source)
}

# `error` with the course, row label and column name of the table cell its message names.
located <- function(error, tables) {
  if (!startsWith(error$message, paste0(tables$source, ", line "))) return(error)
  match <- regmatches(error$message,
                      regexec("line ([0-9]+), column ([0-9]+)", error$message))[[1L]]
  if (length(match) != 3L) return(error)
  line <- as.integer(match[2L])
  column <- as.integer(match[3L])
  for (k in rev(seq_along(tables$layout))) {
    layout <- tables$layout[[k]]
    if (line >= layout$first_line) {
      offset <- line - layout$first_line + 1L
      if (offset > length(layout$labels) || column > length(layout$header)) return(error)
      row <- as.character(layout$labels[[offset]])
      name <- layout$header[[column]]
      error$message <- sprintf("%s (courses[[%d]], row \"%s\", column \"%s\")", error$message, k,
                               row, name)
      error$course <- k
      error$row <- row
      error$column <- name
      return(error)
    }
  }
  error
}

# A square labelled matrix or data frame (rows = targets, columns = regulators) as a table with a
# header of the column names and rows that start with their row name.
matrix_table <- function(matrix, source, call) {
  if (!is.matrix(matrix) && !is.data.frame(matrix)) {
    argument_error(sprintf("%s: expected a matrix or a data frame, got %s", source,
                           class(matrix)[1L]), call)
  }
  if (is.null(rownames(matrix)) || is.null(colnames(matrix)) ||
      (is.data.frame(matrix) && .row_names_info(matrix) < 0L)) {
    argument_error(sprintf("%s: expected row and column names (targets and regulators)", source),
                   call)
  }
  columns <- if (is.data.frame(matrix)) as.list(matrix)
             else lapply(seq_len(ncol(matrix)), function(j) matrix[, j])
  list(source = source, header = c("", colnames(matrix)),
       groups = list(list(first_line = 2L, columns = unname(c(list(rownames(matrix)), columns)))))
}

# The courses of a SummarizedExperiment: the assay `assay` (genes x samples), its samples grouped
# by colData column `course` (in the order the courses first appear, or the factor's levels) and
# ordered by colData column `time` within each course.
experiment_courses <- function(experiment, assay, time, course, call) {
  if (!requireNamespace("SummarizedExperiment", quietly = TRUE)) {
    argument_error("courses: a SummarizedExperiment needs the package SummarizedExperiment", call)
  }
  values <- tryCatch(SummarizedExperiment::assay(experiment, assay), error = function(e) {
    argument_error(sprintf("assay: the experiment has no assay %s", shown(assay)), call)
  })
  samples <- SummarizedExperiment::colData(experiment)
  for (column in c(time, course)) {
    if (!column %in% colnames(samples)) {
      argument_error(sprintf("colData has no column \"%s\" (its columns: %s)", column,
                             paste(colnames(samples), collapse = ", ")), call)
    }
  }
  if (is.null(rownames(values))) {
    argument_error("courses: the experiment's rows need names (genes and input rows)", call)
  }
  times <- samples[[time]]
  if (!is.numeric(times)) {
    argument_error(sprintf("colData column \"%s\": expected numbers (sampling times)", time), call)
  }
  groups <- samples[[course]]
  levels <- if (is.factor(groups)) levels(droplevels(groups)) else unique(as.character(groups))
  groups <- as.character(groups)
  courses <- list()
  course_times <- list()
  for (level in levels) {
    columns <- which(groups == level)
    columns <- columns[order(times[columns])]
    courses[[level]] <- t(as.matrix(values[, columns, drop = FALSE]))
    course_times[[level]] <- as.double(times[columns])
  }
  list(courses = unname(courses), times = unname(course_times))
}
