\name{edges}
\alias{edges}
\alias{edges.kintrace_run}
\alias{edges.default}
\title{The links of a run as a ranked table}
\description{
The links of a run, one row per link, in the order and with the ranks of
\code{kintrace-cli export}: by decreasing |weight|, then target, then source.
}
\usage{
edges(run, ...)

\method{edges}{kintrace_run}(run, threshold = NULL, rank_by = c("weight", "confidence"),
      top_n = NULL, exclude_self = FALSE, regulators = NULL,
      kind = c("all", "gene", "input"), ...)

\method{edges}{default}(run, ...)
}
\arguments{
  \item{run}{A run of \code{\link{kintrace_infer}}. Anything else goes to igraph's
    \code{edges()} when igraph is installed, so that attaching kintrace after igraph keeps
    \code{graph + edges(1, 2)} working.}
  \item{threshold}{Smallest |weight| that is a link (default: the run's link threshold). A zero
    weight is never a link.}
  \item{rank_by}{\code{"weight"}: rank = 1 + the number of links of strictly larger |weight|;
    \code{"confidence"}: the rows ordered by decreasing confidence (ties in the weight order),
    rank = 1 + the number of links of strictly larger confidence.}
  \item{top_n}{Keep the first \code{top_n} rows of what the other filters keep.}
  \item{exclude_self}{Leave out the links of a variable to itself.}
  \item{regulators}{Keep only the links whose source is one of these names.}
  \item{kind}{Keep only the links whose source is a gene, or an input row.}
  \item{...}{Nothing else for a run.}
}
\details{The filters keep rows of the full table as they stand: ranks are those of the full
ranking, as the command line's export gives them.}
\value{A data frame with columns \code{source}, \code{target}, \code{weight}, \code{sign} (1 or
-1), \code{rank}, \code{deviation}, \code{confidence}, \code{support} (the columns of
GRN.edges.tsv), \code{stability} when the run has it, and \code{kind} (\code{"gene"} or
\code{"input"}, of the source).}
\examples{
levels <- lapply(1:3, function(k) {
  matrix(2^cos(1:24 * k / 3), 8, 3, dimnames = list(0:7 * 10, c("a", "b", "c")))
})
run <- kintrace_infer(levels, progress = FALSE)
edges(run, top_n = 5, exclude_self = TRUE)
edges(run, regulators = "a")
}
