# The conditions the package signals, and the one place where the engine's failures become them.
#
# Every error of the package inherits from "kintrace_error" (and "error"): "kintrace_data_error"
# (a data file, table or gold standard that breaks the format; fields path, line and, for a cell of
# a table given as R data, course, row and column), "kintrace_argument_error" (a bad argument),
# "kintrace_output_error" (a folder or file that cannot be written), "kintrace_memory_error",
# "kintrace_not_finite_error" (a number the run would write is NaN or infinite) and
# "kintrace_unexpected_error" (the system refused something the run needs).

kintrace_error <- function(class, message, call = NULL, ...) {
  structure(class = c(class, "kintrace_error", "error", "condition"),
            list(message = message, call = call, ...))
}

# Stops with a kintrace_argument_error naming the argument.
argument_error <- function(message, call = sys.call(-1L)) {
  stop(kintrace_error("kintrace_argument_error", message, call))
}

# The data error for `message`, its path and line taken from the message's start
# ("<path>, line <n>...").
data_error <- function(message, call = NULL, path = NULL) {
  match <- regmatches(message, regexec("^(.*?), line ([0-9]+)", message))[[1L]]
  line <- if (length(match) == 3L) as.integer(match[3L]) else NA_integer_
  if (is.null(path)) {
    path <- if (length(match) == 3L) match[2L]
            else if (grepl(": ", message, fixed = TRUE)) sub(": .*$", "", message)
            else NA_character_
  }
  kintrace_error("kintrace_data_error", message, call, path = path, line = line)
}

# `result` of one of the package's C++ functions: returned as it is, or, when it reports a failure
# (list(failure = kind, message)), signalled as the condition of that kind. `located`, when given,
# adds the position of a table cell to a data error.
engine_result <- function(result, call = sys.call(-1L), located = NULL) {
  if (!is.list(result) || !identical(names(result), c("failure", "message"))) return(result)
  message <- result$message
  condition <- switch(result$failure,
    bad_data_file = {
      error <- data_error(message, call)
      if (is.null(located)) error else located(error)
    },
    cannot_write = kintrace_error("kintrace_output_error", message, call),
    out_of_memory = kintrace_error("kintrace_memory_error", message, call),
    not_finite = kintrace_error("kintrace_not_finite_error", message, call),
    bad_request = kintrace_error("kintrace_argument_error", message, call),
    kintrace_error("kintrace_unexpected_error", message, call))
  stop(condition)
}

# A finite number, or an argument error naming `name`.
checked_number <- function(name, value, call = sys.call(-1L)) {
  if (!is.numeric(value) || length(value) != 1L || !is.finite(value)) {
    argument_error(sprintf("%s: expected one finite number, got %s", name, shown(value)), call)
  }
  as.double(value)
}

# A short text of `value` for messages.
shown <- function(value) {
  if (is.null(value)) return("NULL")
  text <- paste(deparse(value, nlines = 1L, width.cutoff = 60L), collapse = " ")
  if (nchar(text) > 60L) paste0(substr(text, 1L, 57L), "...") else text
}
