# Progress of a run: a text progress bar in interactive sessions, or the caller's function.

# Stage names of the progress callback, by the kind of report the run queues.
progress_stages <- c(dataset = "datasets", coexpression = "coexpression",
                     programmes = "programmes", iteration = "iteration", results = "results",
                     loo = "leave_one_out")

# Most joint iterations of any run.
iteration_limit <- 100L

# list(on_report, close): on_report(kind, done, total, objective) for the run (NULL for no
# progress), close() once the run has ended.
progress_reporter <- function(progress, call) {
  nothing <- function() invisible(NULL)
  if (is.null(progress) || identical(progress, FALSE)) {
    return(list(on_report = NULL, close = nothing))
  }
  if (is.function(progress)) {
    iteration <- 1L
    return(list(close = nothing, on_report = function(kind, done, total, objective) {
      # The stage steps' texts are for a text display; the function sees the stages above.
      if (!kind %in% names(progress_stages)) return(invisible(NULL))
      if (kind == "iteration") iteration <<- done + 1L
      progress(progress_stages[[kind]], if (kind == "iteration") done else iteration, done, total)
    }))
  }
  if (!isTRUE(progress)) {
    argument_error(sprintf("progress: expected TRUE, FALSE or a function, got %s",
                           shown(progress)), call)
  }
  # The bar measures the joint stage against its limit of iterations, each iteration's programmes
  # filling its share; it ends full once the results are written.
  bar <- NULL
  iteration <- 0L
  list(
    on_report = function(kind, done, total, objective) {
      if (!kind %in% c("iteration", "programmes", "results")) return(invisible(NULL))
      if (kind == "iteration") iteration <<- done
      if (is.null(bar)) bar <<- txtProgressBar(min = 0, max = iteration_limit, style = 3)
      # The joint stage has settled once the results are written: the bar ends full.
      value <- switch(kind, iteration = done, results = iteration_limit,
                      programmes = iteration + done / max(total, 1L))
      setTxtProgressBar(bar, value)
    },
    close = function() if (!is.null(bar)) close(bar))
}
