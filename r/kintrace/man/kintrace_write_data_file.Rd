\name{kintrace_write_data_file}
\alias{kintrace_write_data_file}
\title{Write time courses as a data file}
\description{
Writes time courses as a multiple-dataset data file, byte for byte what \code{kintrace-cli
import} writes for the same courses: under a temporary name first, read back and renamed into
place only when it reads back exactly, so that a failure leaves no half-written file and any
earlier file untouched.
}
\usage{kintrace_write_data_file(courses, path, ...)}
\arguments{
  \item{courses}{Time courses: anything \code{\link{kintrace_time_courses}} takes, or what it or
    \code{\link{kintrace_read_data_file}} gave.}
  \item{path}{The file to write.}
  \item{...}{Passed to \code{\link{kintrace_time_courses}}.}
}
\value{\code{path}, invisibly.}
\section{Errors}{A file that cannot be written: a \code{kintrace_output_error}; bad courses: see
\code{\link{kintrace_time_courses}}.}
\examples{
path <- tempfile(fileext = ".dat")
levels <- data.frame(g1 = c(1, 2, 4), g2 = c(3, 1, 2), row.names = c(0, 30, 60))
kintrace_write_data_file(list(levels, levels), path)
readLines(path, n = 3)
unlink(path)
}
