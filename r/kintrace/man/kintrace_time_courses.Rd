\name{kintrace_time_courses}
\alias{kintrace_time_courses}
\alias{print.kintrace_time_courses}
\title{Time courses from R tables}
\description{
Checks time courses given as R tables with the rules and messages of \code{kintrace-cli import}
and gives them as the data file would hold them.
}
\usage{
kintrace_time_courses(courses, times = NULL, inputs = NULL, priors = NULL,
                      scale = c("linear", "log2"), floor = NULL, constant_input = NA,
                      assay = 1L, time = "time", course = "course", source = "courses")
}
\arguments{
  \item{courses}{A list of matrices or data frames, one per time course: rows = time points,
    columns = genes and input rows, named. Every course has the same genes, in any column order
    (the first one's order is kept). Cells may be numbers or text (which the importer reads as
    numbers, naming any that is not). The sampling times (strictly increasing, at least 2) come
    from a column named \code{Time} (any case), else from \code{times}, else from the row names.
    Or a \code{SummarizedExperiment}: see \code{assay}.}
  \item{times}{The sampling times when the tables hold none: one numeric vector per time course,
    or one for all.}
  \item{inputs}{Names of the columns that are input rows (stimuli, doses): written after the
    genes, in this order, as they stand (not converted by \code{scale}).}
  \item{priors}{Links fixed before the run: a matrix or data frame with row and column names
    among the genes and input rows (rows = targets, columns = regulators, square); a non-zero
    entry fixes the link.}
  \item{scale}{\code{"linear"}: the values are expression levels and their base-2 logarithms are
    taken; \code{"log2"}: they already are logarithms.}
  \item{floor}{Linear scale only: gene values from 0 up to \code{floor} are raised to it before
    the logarithm is taken (a measured 0 has none); a warning gives the count.}
  \item{constant_input}{Whether to add a constant input row ("constant", 0 at every point):
    \code{NA} (the default) only when no column is an input row, as import does.}
  \item{assay, time, course}{For a \code{SummarizedExperiment} (rows = genes and input rows,
    columns = samples): the assay to use, and the \code{colData} columns holding each sample's
    time and its time course. The courses come in the order they first appear (a factor's
    levels for a factor), each one's samples ordered by time.}
  \item{source}{The name of the tables in messages and in the data file's labels. The courses
    are read as one table with a header line (line 1) and their rows one after another (the first
    course from line 2): the labels and messages are those of \code{kintrace-cli import
    --rows-per-course} on such a file.}
}
\value{An object of class \code{"kintrace_time_courses"}: \code{gene_names}, \code{input_names},
\code{courses} (one matrix per time course, time points x variables, base-2 logarithms),
\code{times} (the exact sampling times), \code{priors} (a matrix, or \code{NULL} when none is
fixed) and \code{origins} (each course's label).}
\section{Errors}{A cell that is not a number, times that do not increase, a gene missing from a
course, a value whose logarithm cannot be taken: a \code{kintrace_data_error} whose message names
the line and column and whose fields \code{course}, \code{row} and \code{column} give the course,
the row's time label and the column's name. A bad argument: a \code{kintrace_argument_error}.}
\seealso{\code{\link{kintrace_write_data_file}}, \code{\link{kintrace_infer}}}
\examples{
levels <- data.frame(Time = c(0, 10, 20, 30), g1 = c(1, 2, 4, 2), g2 = c(3, 1, 1, 2),
                     dose = c(0, 1, 1, 0))
courses <- kintrace_time_courses(list(levels, levels[, c(1, 3, 2, 4)]), inputs = "dose")
courses
courses$courses[[1]]
bad <- levels
bad$g2[3] <- "n/a"
tryCatch(kintrace_time_courses(list(levels, bad)),
         kintrace_data_error = function(e) c(e$course, e$row, e$column))
}
