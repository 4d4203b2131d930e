# The links of a run as a long table.

edges <- function(run, ...) UseMethod("edges")

`%||%` <- function(value, otherwise) if (is.null(value)) otherwise else value

# Anything but a run goes to igraph's edges() when igraph is installed, so that attaching kintrace
# after igraph does not break `graph + edges(...)`.
edges.default <- function(run, ...) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    argument_error(sprintf("run: expected a kintrace run, got %s", class(run)[1L]))
  }
  igraph::edges(run, ...)
}

edges.kintrace_run <- function(run, threshold = NULL, rank_by = c("weight", "confidence"),
                               top_n = NULL, exclude_self = TRUE, regulators = NULL, ...) {
  call <- sys.call()
  if (...length() > 0L) argument_error("edges: unknown arguments", call)
  threshold <- checked_number("threshold",
                              if (is.null(threshold)) run$parameters$link_threshold else threshold,
                              call)
  rank_by <- tryCatch(match.arg(rank_by), error = function(e) {
    argument_error(sprintf("rank_by: expected \"weight\" or \"confidence\", got %s",
                           shown(rank_by)), call)
  })
  if (!is.null(top_n) && (!is.numeric(top_n) || length(top_n) != 1L || is.na(top_n) ||
                          top_n < 1 || top_n != round(top_n))) {
    argument_error(sprintf("top_n: expected a whole number of at least 1, got %s", shown(top_n)),
                   call)
  }
  if (!is.logical(exclude_self) || length(exclude_self) != 1L || is.na(exclude_self)) {
    argument_error(sprintf("exclude_self: expected TRUE or FALSE, got %s", shown(exclude_self)),
                   call)
  }
  names <- c(run$gene_names, run$input_names)
  if (!is.null(regulators)) {
    unknown <- if (is.character(regulators)) setdiff(regulators, names) else shown(regulators)
    if (length(unknown) > 0L) {
      argument_error(sprintf("regulators: not variables of the run: %s",
                             paste(unknown, collapse = ", ")), call)
    }
  }
  # The links the export would list with these options, in its order and with its ranks.
  links <- .kt_selected_links(unname(run$network), length(run$gene_names), threshold,
                              exclude_self, match(regulators, names), as.integer(top_n %||% 0L),
                              if (rank_by == "confidence") unname(run$confidence))
  at <- cbind(links$target, links$source)
  table <- data.frame(
    source = names[links$source],
    target = names[links$target],
    weight = links$weight,
    sign = ifelse(links$weight < 0, -1L, 1L),
    rank = links$rank,
    kind = ifelse(links$source <= length(run$gene_names), "gene", "input"),
    deviation = unname(run$deviation[at]),
    confidence = unname(run$confidence[at]),
    support = unname(run$support[at]),
    stringsAsFactors = FALSE)
  if (!is.null(run$stability)) table$stability <- unname(run$stability[at])
  rownames(table) <- NULL
  table
}
