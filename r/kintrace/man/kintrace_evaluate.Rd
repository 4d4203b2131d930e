\name{kintrace_evaluate}
\alias{kintrace_evaluate}
\alias{print.kintrace_evaluation}
\title{Score a network against a known network}
\description{
Scores a network against a gold-standard network with the figures of \code{kintrace-cli
evaluate}: AUROC and AUPR over all ordered pairs of distinct genes (tied scores count as one group
of unknown order), the ROC and precision-recall curves, and precision and recall of the kept
links.
}
\usage{
kintrace_evaluate(run_or_network, gold, rank_by = c("weight", "confidence"), threshold = NULL)
}
\arguments{
  \item{run_or_network}{A run of \code{\link{kintrace_infer}}, or a square numeric matrix with
    the same names for rows (targets) and columns (regulators), in order.}
  \item{gold}{The gold standard: a G x G matrix over gene names, rows = targets, columns =
    regulators, 1/0 or signed -1/0/1; a tab-separated file as \code{evaluate} reads, or a matrix
    or data frame with row and column names. Its genes are found among the network's variables by
    name.}
  \item{rank_by}{Rank the pairs by |weight| or (for a run) by confidence.}
  \item{threshold}{Smallest |weight| that is a kept link (default: a run's link threshold, else
    1e-6).}
}
\value{An object of class \code{"kintrace_evaluation"}, a list with \code{auroc}, \code{aupr}
(\code{NaN} when undefined), \code{gene_count}, \code{pair_count}, \code{true_link_count},
\code{ignored_gold_self_links}, \code{kept_link_count}, \code{kept_true_link_count},
\code{precision}, \code{recall}, \code{signed_gold}, \code{right_sign_count},
\code{right_sign_fraction} (\code{NaN} unless signed and some kept), \code{roc} (a data frame of
\code{false_positive_rate}, \code{true_positive_rate}), \code{pr} (\code{recall},
\code{precision}), \code{ranked_by} and \code{threshold}.}
\section{Errors}{A gold standard that cannot be read, names a gene the network does not have, or
has no link or no non-link: a \code{kintrace_data_error}.}
\examples{
genes <- c("a", "b", "c")
gold <- matrix(0, 3, 3, dimnames = list(genes, genes))
gold["b", "a"] <- 1
network <- matrix(c(0, 0.9, 0.1, 0.2, 0, 0.3, 0.1, 0.05, 0), 3, 3,
                  dimnames = list(genes, genes))
scores <- kintrace_evaluate(network, gold)
scores
scores$roc
}
