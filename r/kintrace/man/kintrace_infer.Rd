\name{kintrace_infer}
\alias{kintrace_infer}
\alias{print.kintrace_run}
\title{Infer a gene regulatory network from time courses}
\description{
Runs one inference as \code{kintrace-cli infer} does: the same engine call, the same numbers and
the same result files.
}
\usage{
kintrace_infer(courses, times = NULL, inputs = NULL, priors = NULL, lambda = 0,
               link_threshold = 1e-6, coexpression_threshold = 0.3, threads = NULL,
               solver = c("auto", "tableau", "row-space"), output_dir = NULL,
               stability = FALSE, progress = interactive(), ...)
}
\arguments{
  \item{courses}{The time courses: a list of numeric matrices or data frames, one per time course
    (rows = time points, columns = genes and input rows), a single one, a
    \code{SummarizedExperiment}, time courses made by \code{\link{kintrace_time_courses}} or
    \code{\link{kintrace_read_data_file}}, or the path of a multiple-dataset data file.}
  \item{times, inputs, priors}{See \code{\link{kintrace_time_courses}}; not with a data file,
    which keeps its own.}
  \item{lambda}{Weight of the pull of consensus links towards zero (\code{--lambda}).}
  \item{link_threshold}{Links of smaller magnitude are not counted or drawn
    (\code{--link-threshold}).}
  \item{coexpression_threshold}{Co-expression scores below this prune the row's weakest
    candidate links (\code{--coexpression-threshold}).}
  \item{threads}{Threads to use; \code{NULL}: all cores. The results do not depend on it.}
  \item{solver}{Form of the row programmes (\code{--solver}): \code{"tableau"},
    \code{"row-space"} or \code{"auto"} (the default: tableau when every programme has at most
    1000 variables). \code{run$solver} names the one that ran.}
  \item{output_dir}{An existing folder that receives the files of \code{kintrace-cli infer}
    (Kentrace.log, CC.dat, GRN.dat, GRN.dot, GRN.tsv, GRN.deviation.tsv, GRN.timecourses.tsv,
    run.json), all together or not at all, under the folder's lock. Another run writing there
    is an error at once. \code{NULL}: nothing is left on disk.}
  \item{stability}{With three or more time courses, also runs the inference once without each of
    them and gives per link the share of those runs that keep it (GRN.stability.tsv); the other
    results are the same with or without it.}
  \item{progress}{\code{TRUE} shows a text progress bar of the joint stage; a function is called
    as \code{progress(stage, iteration, done, total)} with stage \code{"datasets"} (done of
    total time courses read), \code{"coexpression"}, \code{"programmes"} (done of total row
    programmes of joint iteration \code{iteration}), \code{"iteration"} (iteration \code{done}
    finished of the \code{total} the run then expects, at most 100), \code{"results"} or \code{"leave_one_out"}; an error it
    raises stops the run.}
  \item{...}{Passed to \code{\link{kintrace_time_courses}} (\code{scale}, \code{floor},
    \code{constant_input}, \code{assay}, \code{time}, \code{course}, \code{source}).}
}
\details{
Time courses given as R tables are imported with the rules of \code{kintrace-cli import}, written
as a data file in a private temporary folder and run from there; numbers cross as the shortest
text that reads back to the same double. R's own number reader (\code{read.delim},
\code{as.numeric}) does not always round the last bit as the command line's reader does: for
the command line's bits from a table file, read it with \code{colClasses = "character"} and let
the importer read the numbers.

The run works on a thread of its own; the R session waits, looks for Ctrl-C every 50 ms and
hands progress to \code{progress}.
}
\value{
An object of class \code{"kintrace_run"}, a list with
\item{network}{The final network, N x N, dimnames \code{target} x \code{source} (the genes, then
  the input rows): entry \code{[i, j]} is the strength of the link from j to i, the numbers of
  GRN.tsv.}
\item{deviation}{Per link, how far the time courses still disagree with the consensus
  (GRN.deviation.tsv).}
\item{confidence}{Per link, |weight| / deviation (0 for a zero weight, \code{Inf} for a
  deviation of 0 or below 1e-12 of |weight|).}
\item{coexpression}{The co-expression matrix after pruning (CC.dat; 0 rules a link out).}
\item{support}{Per link, how many time courses support it: their own network has the final
  weight's sign and reaches the link threshold.}
\item{stability}{With \code{stability = TRUE}, the leave-one-out shares; otherwise \code{NULL}.}
\item{dataset_networks}{Each time course's own network at the end of the joint stage.}
\item{objective}{The joint objective after each iteration.}
\item{iterations, link_count, resolved_programmes, kept_rows}{Joint iterations run, links of the
  gene block that reach the threshold, row programmes solved again with GLPK and rows kept for
  want of a feasible point.}
\item{solver}{The form every row programme of the run was solved in: \code{"tableau"} or
  \code{"row-space"}.}
\item{experiment_count_mismatch}{The data file's experiment counts do not add up.}
\item{parameters}{\code{lambda}, \code{link_threshold}, \code{coexpression_threshold}.}
\item{gene_names, input_names}{The variables. A run on a data file names them as its names
  table beside it does, or else as the file keeps them (at most 9 bytes, input rows
  \code{Input1}, \code{Input2}, ...).}
\item{record}{The run record (run.json) as a list.}
\item{files}{The result files' bytes (raw vectors) by name; see \code{\link{kintrace_write_run}}.}
}
\seealso{\code{\link{edges}}, \code{\link{kintrace_evaluate}}, \code{\link{as_igraph}}}
\examples{
set.seed(2)
courses <- lapply(1:3, function(k) {
  matrix(2^rnorm(9 * 4, sd = 0.5), 9, 4,
         dimnames = list(seq(0, 80, by = 10), c("a", "b", "c", "d")))
})
run <- kintrace_infer(courses, lambda = 0.1, threads = 1, progress = FALSE)
run$network
run$objective
}
