# Runs the testthat tests in the folder given as the only argument against the installed package
# kintrace; ends with a non-zero status when a test fails or errs, or when no test ran.
folder <- commandArgs(trailingOnly = TRUE)[1]
library(testthat)
library(kintrace)
results <- as.data.frame(test_dir(folder, reporter = "summary", stop_on_failure = FALSE,
                                  package = "kintrace", load_package = "installed"))
if (nrow(results) == 0L) stop("no test ran")
failed <- sum(results$failed) + sum(results$error)
if (failed > 0L) quit(status = 1L)
