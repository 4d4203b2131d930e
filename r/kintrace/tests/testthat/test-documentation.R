# The documentation: its example runs in a fresh R session and prints the command line's scores,
# and the README shows the example's code.

test_that("the example prints the scores of the command line", {
  folder <- new_folder()
  sources <- shared_data("sources/dream4_timeseries_and_gold")
  data_file <- file.path(folder, "dream4.dat")
  cli("import", file.path(sources, "insilico_size10_1_timeseries.tsv"), "--times", "0:50:1000",
      "--floor", "5e-8", "-o", data_file)
  cli("infer", "--quiet", "--output-dir", folder, data_file)
  figures <- cli("evaluate", file.path(folder, "GRN.dat"),
                 shared_data("DREAM4_size10_1.gold.tsv"))
  value <- function(name) sub("^[^\t]*\t", "", grep(paste0("^", name, "\t"), figures, value = TRUE))

  example <- source_file("examples/from_r.R")
  output <- withr::with_dir(dirname(dirname(example)), suppressWarnings(
    system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "examples/from_r.R"),
            stdout = TRUE, stderr = TRUE)))
  expect_null(attr(output, "status"))
  expect_identical(output[length(output)],
                   sprintf("AUROC %s  AUPR %s", value("AUROC"), value("AUPR")))
  # The links come with the names of the time courses, the constant input row included.
  expect_true(any(grepl("constant", output, fixed = TRUE)))
})

test_that("the README's R example is the code of examples/from_r.R", {
  readme <- readLines(source_file("README.md"))
  start <- which(readme == "```r")
  expect_length(start, 1L)
  end <- start + which(readme[-seq_len(start)] == "```")[1L]
  code <- function(lines) {
    lines <- trimws(sub("#.*$", "", lines))
    lines[nzchar(lines)]
  }
  shown <- code(readme[(start + 1L):(end - 1L)])
  expect_true(length(shown) > 10L)
  expect_identical(setdiff(shown, code(readLines(source_file("examples/from_r.R")))),
                   character())
})
