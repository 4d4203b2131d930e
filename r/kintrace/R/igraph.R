# The network as an igraph graph.

as_igraph <- function(run, ...) UseMethod("as_igraph")

as_igraph.kintrace_run <- function(run, threshold = NULL, rank_by = c("weight", "confidence"),
                                   ...) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    argument_error("as_igraph: needs the package igraph")
  }
  links <- edges(run, threshold = threshold, rank_by = rank_by, ...)
  vertices <- data.frame(name = c(run$gene_names, run$input_names),
                         kind = rep(c("gene", "input"),
                                    c(length(run$gene_names), length(run$input_names))),
                         stringsAsFactors = FALSE)
  links$kind <- NULL
  igraph::graph_from_data_frame(links, directed = TRUE, vertices = vertices)
}
