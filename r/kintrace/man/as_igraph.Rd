\name{as_igraph}
\alias{as_igraph}
\alias{as_igraph.kintrace_run}
\title{A run's network as an igraph graph}
\description{
The network as a directed igraph graph: a vertex per variable (attribute \code{kind},
\code{"gene"} or \code{"input"}), an edge per link of \code{\link{edges}} from source to target
with its columns as attributes (\code{weight}, \code{sign}, \code{rank}, \code{deviation},
\code{confidence}, \code{support}). Needs the package igraph.
}
\usage{
as_igraph(run, ...)

\method{as_igraph}{kintrace_run}(run, threshold = NULL, rank_by = c("weight", "confidence"), ...)
}
\arguments{
  \item{run}{A run of \code{\link{kintrace_infer}}.}
  \item{threshold, rank_by, ...}{Passed to \code{\link{edges}}.}
}
\value{An \code{igraph} object.}
\examples{
if (requireNamespace("igraph", quietly = TRUE)) {
  levels <- lapply(1:2, function(k) {
    matrix(2^sin(1:18 * k), 6, 3, dimnames = list(0:5, c("a", "b", "c")))
  })
  graph <- as_igraph(kintrace_infer(levels, progress = FALSE), threshold = 0.01)
  igraph::E(graph)$weight
}
}
