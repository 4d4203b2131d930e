\name{kintrace_write_run}
\alias{kintrace_write_run}
\title{Write a run's result files into a folder}
\description{
Writes the result files of a run (Kentrace.log, CC.dat, GRN.dat, GRN.dot, GRN.tsv,
GRN.deviation.tsv, GRN.timecourses.tsv, and GRN.stability.tsv when the run has it) into an
existing folder, byte for byte those of \code{kintrace-cli infer} on the same data and
parameters, as a run does: under the folder's lock, all together or not at all.
}
\usage{kintrace_write_run(run, folder)}
\arguments{
  \item{run}{A run of \code{\link{kintrace_infer}}.}
  \item{folder}{An existing folder.}
}
\value{\code{folder}, invisibly.}
\section{Errors}{A folder that does not exist or cannot be written, or another run writing into
it: a \code{kintrace_output_error}.}
\examples{
levels <- lapply(1:2, function(k) {
  matrix(2^sin(1:15 + k), 5, 3, dimnames = list(1:5, c("a", "b", "c")))
})
run <- kintrace_infer(levels, progress = FALSE)
folder <- tempfile()
dir.create(folder)
kintrace_write_run(run, folder)
list.files(folder)
unlink(folder, recursive = TRUE)
}
