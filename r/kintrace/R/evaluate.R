# Scoring a network against a known (gold-standard) network.

kintrace_evaluate <- function(run_or_network, gold, rank_by = c("weight", "confidence"),
                              threshold = NULL) {
  call <- sys.call()
  rank_by <- tryCatch(match.arg(rank_by), error = function(e) {
    argument_error(sprintf("rank_by: expected \"weight\" or \"confidence\", got %s",
                           shown(rank_by)), call)
  })
  ranking <- NULL
  if (inherits(run_or_network, "kintrace_run")) {
    network <- run_or_network$network
    if (is.null(threshold)) threshold <- run_or_network$parameters$link_threshold
    if (rank_by == "confidence") ranking <- unname(run_or_network$confidence)
  } else if (is.matrix(run_or_network) || is.data.frame(run_or_network)) {
    network <- as.matrix(run_or_network)
    if (!is.numeric(network) || nrow(network) != ncol(network) || is.null(rownames(network)) ||
        !identical(rownames(network), colnames(network))) {
      argument_error(paste("run_or_network: expected a square numeric matrix with the same names",
                           "for rows and columns, in order"), call)
    }
    if (rank_by == "confidence") {
      argument_error("rank_by = \"confidence\" needs a run (its per-link deviations)", call)
    }
  } else {
    argument_error(sprintf("run_or_network: expected a kintrace run or a matrix, got %s",
                           class(run_or_network)[1L]), call)
  }
  threshold <- checked_number("threshold", if (is.null(threshold)) 1e-6 else threshold, call)
  gold_argument <- if (is.character(gold) && length(gold) == 1L && !is.na(gold)) {
    path.expand(gold)
  } else {
    matrix_table(gold, "gold", call)
  }
  storage.mode(network) <- "double"
  scores <- engine_result(.kt_evaluate(unname(network), rownames(network), gold_argument,
                                       threshold, ranking), call)
  kept_true <- scores$kept_true_link_count
  scores$right_sign_fraction <- if (scores$signed_gold && kept_true > 0L) {
    scores$right_sign_count / kept_true
  } else {
    NaN
  }
  scores$ranked_by <- rank_by
  scores$threshold <- threshold
  structure(class = "kintrace_evaluation", scores)
}

print.kintrace_evaluation <- function(x, ...) {
  cat(sprintf("AUROC %.6f  AUPR %.6f  (%d genes, %d gold links, ranked by %s)\n", x$auroc,
              x$aupr, x$gene_count, x$true_link_count, x$ranked_by))
  invisible(x)
}
