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
      top_n = NULL, exclude_self = TRUE, regulators = NULL, ...)

\method{edges}{default}(run, ...)
}
\arguments{
  \item{run}{A run of \code{\link{kintrace_infer}}. Anything else goes to igraph's
    \code{edges()} when igraph is installed, so that attaching kintrace after igraph keeps
    \code{graph + edges(1, 2)} working.}
  \item{threshold}{Smallest |weight| that is a link (default: the run's link threshold). A zero
    weight is never a link.}
  \item{rank_by}{\code{"weight"}: rank = 1 + the number of links listed with a strictly larger
    |weight|; \code{"confidence"}: the rows ordered by decreasing confidence, ties (every link
    whose time courses agree has an infinite one) broken by the weight order, rank = 1 + the
    number of links listed with a strictly larger (confidence, |weight|). Exact ties share a
    rank.}
  \item{top_n}{Keep only the first \code{top_n} links (at least 1), with the ranks of the whole
    list.}
  \item{exclude_self}{Leave out a variable's link to itself (the default; \code{run$network}
    keeps them).}
  \item{regulators}{Keep only the links whose source is one of these names; an unknown name is
    an error.}
  \item{...}{Nothing else for a run.}
}
\details{Links into input rows are never listed: an input has no regulators. With
\code{exclude_self = FALSE} and no \code{regulators} the table lists the rows of
\code{kintrace-cli export}'s GRN.edges.tsv, with its ranks.}
\value{A data frame with columns \code{source}, \code{target}, \code{weight}, \code{sign} (1 or
-1), \code{rank}, \code{kind} (\code{"gene"} or \code{"input"}, of the source),
\code{deviation}, \code{confidence}, \code{support}, and \code{stability} when the run has it.}
\examples{
levels <- lapply(1:3, function(k) {
  matrix(2^cos(1:24 * k / 3), 8, 3, dimnames = list(0:7 * 10, c("a", "b", "c")))
})
run <- kintrace_infer(levels, progress = FALSE)
edges(run, top_n = 5)
edges(run, regulators = "a")
}
