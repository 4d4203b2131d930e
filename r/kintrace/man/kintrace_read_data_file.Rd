\name{kintrace_read_data_file}
\alias{kintrace_read_data_file}
\title{Read a multiple-dataset data file}
\description{Reads a data file with the engine's own reader, making every check a run makes.}
\usage{kintrace_read_data_file(path)}
\arguments{\item{path}{The data file.}}
\value{Time courses as \code{\link{kintrace_time_courses}} gives them. The data file keeps names
of at most 9 bytes and no names for its input rows, which are called \code{Input1},
\code{Input2}, ...}
\section{Errors}{A file that cannot be opened, or whose content breaks the format: a
\code{kintrace_data_error} naming the file and the line, with fields \code{path} and
\code{line}.}
\seealso{\code{\link{kintrace_write_data_file}}}
\examples{
path <- tempfile(fileext = ".dat")
levels <- matrix(2^(1:12 / 4), 4, 3, dimnames = list(c(0, 5, 10, 20), c("x", "y", "z")))
kintrace_write_data_file(list(levels, levels * 2), path)
courses <- kintrace_read_data_file(path)
courses$times
unlink(path)
}
