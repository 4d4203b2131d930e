# The links of a run as a long table.

edges <- function(run, ...) UseMethod("edges")

# Anything but a run goes to igraph's edges() when igraph is installed, so that attaching kintrace
# after igraph does not break `graph + edges(...)`.
edges.default <- function(run, ...) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    argument_error(sprintf("run: expected a kintrace run, got %s", class(run)[1L]))
  }
  igraph::edges(run, ...)
}

edges.kintrace_run <- function(run, threshold = NULL, rank_by = c("weight", "confidence"),
                               top_n = NULL, exclude_self = FALSE, regulators = NULL,
                               kind = c("all", "gene", "input"), ...) {
  call <- sys.call()
  if (...length() > 0L) argument_error("edges: unknown arguments", call)
  threshold <- checked_number("threshold",
                              if (is.null(threshold)) run$parameters$link_threshold else threshold,
                              call)
  rank_by <- tryCatch(match.arg(rank_by), error = function(e) {
    argument_error(sprintf("rank_by: expected \"weight\" or \"confidence\", got %s",
                           shown(rank_by)), call)
  })
  kind <- tryCatch(match.arg(kind), error = function(e) {
    argument_error(sprintf("kind: expected \"all\", \"gene\" or \"input\", got %s", shown(kind)),
                   call)
  })
  if (!is.null(top_n) && (!is.numeric(top_n) || length(top_n) != 1L || is.na(top_n) ||
                          top_n < 0 || top_n != round(top_n))) {
    argument_error(sprintf("top_n: expected a whole number of at least 0, got %s", shown(top_n)),
                   call)
  }
  if (!is.logical(exclude_self) || length(exclude_self) != 1L || is.na(exclude_self)) {
    argument_error(sprintf("exclude_self: expected TRUE or FALSE, got %s", shown(exclude_self)),
                   call)
  }
  names <- c(run$gene_names, run$input_names)
  if (!is.null(regulators)) {
    unknown <- setdiff(regulators, names)
    if (!is.character(regulators) || length(unknown) > 0L) {
      argument_error(sprintf("regulators: not variables of the run: %s",
                             paste(if (is.character(regulators)) unknown else shown(regulators),
                                   collapse = ", ")), call)
    }
  }
  links <- .kt_ranked_links(unname(run$network), threshold)
  at <- cbind(links$target, links$source)
  table <- data.frame(
    source = names[links$source],
    target = names[links$target],
    weight = links$weight,
    sign = ifelse(links$weight < 0, -1L, 1L),
    rank = links$rank,
    deviation = unname(run$deviation[at]),
    confidence = unname(run$confidence[at]),
    support = unname(run$support[at]),
    stringsAsFactors = FALSE)
  if (!is.null(run$stability)) table$stability <- unname(run$stability[at])
  table$kind <- ifelse(links$source <= length(run$gene_names), "gene", "input")
  if (rank_by == "confidence") {
    table <- table[order(-table$confidence, seq_len(nrow(table))), , drop = FALSE]
    table$rank <- rank(-table$confidence, ties.method = "min")
  }
  if (kind != "all") table <- table[table$kind == kind, , drop = FALSE]
  if (exclude_self) table <- table[table$source != table$target, , drop = FALSE]
  if (!is.null(regulators)) table <- table[table$source %in% regulators, , drop = FALSE]
  if (!is.null(top_n)) table <- table[seq_len(min(top_n, nrow(table))), , drop = FALSE]
  rownames(table) <- NULL
  table
}
