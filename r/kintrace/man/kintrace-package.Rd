\name{kintrace-package}
\alias{kintrace-package}
\alias{kintrace}
\alias{kintrace_error}
\docType{package}
\title{Gene regulatory networks from several expression time courses}
\description{
Infers a gene regulatory network from several time courses of the same genes with the Kintrace
engine, the one behind the \code{kintrace-cli} command line and the desktop program: for the same
data and settings \code{\link{kintrace_infer}} gives the same numbers and the same result files,
byte for byte.

Time courses go in as a list of matrices or data frames (rows = time points, columns = genes and
input rows), a \code{SummarizedExperiment}, or a data file; \code{\link{kintrace_time_courses}}
checks them with the rules of \code{kintrace-cli import}. A run gives the network as a matrix
(targets x sources), per-link deviations, supports and confidences, each time course's own
network and the run record; \code{\link{edges}} ranks its links as \code{kintrace-cli export}
does, \code{\link{kintrace_evaluate}} scores it against a known network as
\code{kintrace-cli evaluate} does and \code{\link{as_igraph}} makes an igraph graph of it.
}
\section{Conditions}{
Every error the package signals inherits from \code{"kintrace_error"} and \code{"error"}:
\describe{
  \item{\code{kintrace_data_error}}{A data file, table or gold standard that cannot be read or
    breaks the format. Fields \code{path} and \code{line} (\code{NA} when the message names
    none) and, for a cell of time courses given as R tables, \code{course} (its position in the
    list), \code{row} (the row's time label) and \code{column} (the column's name).}
  \item{\code{kintrace_argument_error}}{A bad argument; the message names it.}
  \item{\code{kintrace_output_error}}{A folder or file that cannot be written, or another run
    writing into the same folder.}
  \item{\code{kintrace_memory_error}}{The run would need more memory than there is.}
  \item{\code{kintrace_not_finite_error}}{A number the run would write is NaN or infinite; no
    result file was replaced.}
  \item{\code{kintrace_unexpected_error}}{The system refused something the run needs (a
    thread, for instance).}
}
An interrupt (Ctrl-C) stops a run within a second and reaches the caller as R's
\code{interrupt} condition; the run replaces no file. Warnings of the importer and numerical
warnings of the kernels become R warnings once the call has ended.
}
\examples{
set.seed(1)
courses <- lapply(1:3, function(k) {
  levels <- matrix(2^rnorm(8 * 5, sd = 0.5), 8, 5,
                   dimnames = list(seq(0, 70, by = 10), paste0("g", 1:5)))
  as.data.frame(levels)
})
run <- kintrace_infer(courses, progress = FALSE)
run
head(edges(run))
}
\keyword{package}
