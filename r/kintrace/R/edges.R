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
  # The links in the export's order: decreasing |weight|, then target, then source.
  links <- .kt_ranked_links(unname(run$network), threshold)
  keep <- rep(TRUE, length(links$source))
  if (exclude_self) keep <- keep & links$source != links$target
  if (!is.null(regulators)) keep <- keep & names[links$source] %in% regulators
  links <- lapply(links, `[`, keep)
  at <- cbind(links$target, links$source)
  table <- data.frame(
    source = names[links$source],
    target = names[links$target],
    weight = links$weight,
    sign = ifelse(links$weight < 0, -1L, 1L),
    rank = integer(length(links$weight)),
    kind = ifelse(links$source <= length(run$gene_names), "gene", "input"),
    deviation = unname(run$deviation[at]),
    confidence = unname(run$confidence[at]),
    support = unname(run$support[at]),
    stringsAsFactors = FALSE)
  if (!is.null(run$stability)) table$stability <- unname(run$stability[at])
  magnitude <- abs(table$weight)
  if (rank_by == "confidence") {
    # By decreasing confidence, ties (every link whose time courses agree has an infinite one)
    # broken by the weight order.
    table <- table[order(-table$confidence, seq_len(nrow(table))), , drop = FALSE]
    magnitude <- abs(table$weight)
    new_key <- c(TRUE, table$confidence[-1L] != table$confidence[-nrow(table)] |
                       magnitude[-1L] != magnitude[-nrow(table)])
  } else {
    new_key <- c(TRUE, magnitude[-1L] != magnitude[-nrow(table)])
  }
  # 1 + the number of links of a strictly larger key: exact ties share a rank.
  table$rank <- if (nrow(table) > 0L) cummax(ifelse(new_key[seq_len(nrow(table))],
                                                    seq_len(nrow(table)), 0L)) else integer()
  if (!is.null(top_n)) table <- table[seq_len(min(top_n, nrow(table))), , drop = FALSE]
  rownames(table) <- NULL
  table
}
