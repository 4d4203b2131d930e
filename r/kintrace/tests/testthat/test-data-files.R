# Time courses from R tables go through the importer of kintrace-cli import: the same data file
# bytes, the same rules; a data file reads back as the engine reads it.

# The courses as one table file named "courses" in `folder` (rows one after another, as
# kintrace_time_courses numbers them), for `kintrace-cli import --rows-per-course`.
write_courses_table <- function(frames, folder, time_column = TRUE) {
  table <- do.call(rbind, lapply(frames, function(frame) {
    if (time_column) cbind(Time = as.numeric(rownames(frame)), frame) else frame
  }))
  write_table_file(table, file.path(folder, "courses"), row_names = FALSE)
}

with_inputs <- function(frames) {
  lapply(frames, function(frame) {
    frame$stimulus <- rep(c(0, 1), length.out = nrow(frame))
    frame
  })
}

import_cases <- list(
  linear = list(frames = generated_courses(), arguments = list(), options = character()),
  log2_with_input = list(
    frames = lapply(with_inputs(generated_courses()), function(frame) {
      frame[1:6] <- log2(frame[1:6])
      frame
    }),
    arguments = list(scale = "log2", inputs = "stimulus"),
    options = c("--scale", "log2", "--inputs", "stimulus")),
  floor = list(
    frames = lapply(generated_courses(), function(frame) {
      frame$gene2[c(2, 5)] <- 0
      frame
    }),
    arguments = list(floor = 1e-3), options = c("--floor", "1e-3")),
  constant_input_with_inputs = list(
    frames = with_inputs(generated_courses()),
    arguments = list(inputs = "stimulus", constant_input = TRUE),
    options = c("--inputs", "stimulus", "--constant-input")),
  no_constant_input = list(frames = generated_courses(),
                           arguments = list(constant_input = FALSE),
                           options = "--no-constant-input"))

for (case in names(import_cases)) {
  test_that(paste("kintrace_write_data_file writes the bytes of kintrace-cli import:", case), {
    folder <- new_folder()
    import_case <- import_cases[[case]]
    write_courses_table(import_case$frames, folder)
    withr::with_dir(folder, cli("import", "courses", "--rows-per-course", "9", import_case$options,
                                "-o", "by_cli.dat"))
    written <- file.path(folder, "by_r.dat")
    warnings <- character()
    withCallingHandlers(
      do.call(kintrace_write_data_file, c(list(import_case$frames, written), import_case$arguments)),
      warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
      })
    # The importer's warning about raised values reaches R as a warning.
    expect_identical(any(grepl("below the floor", warnings)), case == "floor")
    expect_identical(read_bytes(written), read_bytes(file.path(folder, "by_cli.dat")))
  })
}

test_that("times, a Time column, matrices and priors reach the data file as import writes them", {
  folder <- new_folder()
  frames <- generated_courses()
  times <- seq(0, by = 15, length.out = 9)
  priors <- matrix(0, 3, 3, dimnames = list(c("gene1", "gene3", "gene2"),
                                            c("gene1", "gene3", "gene2")))
  priors["gene1", "gene2"] <- 1
  priors["gene3", "gene1"] <- -0.5
  write_table_file(as.data.frame(priors), file.path(folder, "priors.tsv"))
  # The prior table's first header cell names nothing.
  lines <- readLines(file.path(folder, "priors.tsv"))
  writeLines(c(sub("^Time", "", lines[1]), lines[-1]), file.path(folder, "priors.tsv"))
  write_courses_table(lapply(frames, function(frame) {
    rownames(frame) <- NULL
    frame
  }), folder, time_column = FALSE)
  withr::with_dir(folder, cli("import", "courses", "--times", "0:15:120", "--prior",
                              "priors.tsv", "-o", "by_cli.dat"))
  expected <- read_bytes(file.path(folder, "by_cli.dat"))

  unnamed <- lapply(frames, function(frame) {
    rownames(frame) <- NULL
    frame
  })
  with_time_column <- lapply(frames, function(frame) cbind(time = times, frame))
  as_matrices <- lapply(frames, as.matrix)
  shapes <- list(
    times = list(unnamed, times = list(times, times, times)),
    one_times_vector = list(unnamed, times = times),
    time_column = list(with_time_column),
    matrices = list(as_matrices))
  for (shape in names(shapes)) {
    written <- file.path(folder, paste0(shape, ".dat"))
    arguments <- c(shapes[[shape]], list(path = written, priors = priors))
    do.call(kintrace_write_data_file, arguments)
    expect_identical(read_bytes(written), expected, label = shape)
  }
})

test_that("a SummarizedExperiment gives the courses of its colData, ordered by time", {
  skip_if_not_installed("SummarizedExperiment")
  frames <- generated_courses()
  values <- do.call(rbind, frames)
  samples <- data.frame(time = rep(seq(0, by = 15, length.out = 9), 3),
                        course = rep(c("b", "a", "c"), each = 9))
  # Samples in a shuffled order: the courses keep their first appearance, the times their order.
  order <- sample(nrow(samples))
  experiment <- SummarizedExperiment::SummarizedExperiment(
    assays = list(levels = t(as.matrix(values))[, order]), colData = samples[order, ])
  folder <- new_folder()
  kintrace_write_data_file(experiment, file.path(folder, "experiment.dat"))
  first <- unique(samples$course[order])
  reordered <- frames[match(first, c("b", "a", "c"))]
  kintrace_write_data_file(reordered, file.path(folder, "frames.dat"))
  expect_identical(read_bytes(file.path(folder, "experiment.dat")),
                   read_bytes(file.path(folder, "frames.dat")))
  run <- kintrace_infer(experiment, progress = FALSE)
  expect_identical(run$files, kintrace_infer(reordered, progress = FALSE)$files)
})

test_that("a data file reads back as the engine reads it and writes back the same values", {
  folder <- new_folder()
  frames <- with_inputs(generated_courses())
  written <- file.path(folder, "courses.dat")
  kintrace_write_data_file(frames, written, inputs = "stimulus")
  courses <- kintrace_read_data_file(written)
  expect_s3_class(courses, "kintrace_time_courses")
  expect_identical(courses$gene_names, paste0("gene", 1:6))
  # The names table beside the data file keeps the full names, the input rows' included.
  expect_identical(courses$input_names, "stimulus")
  expect_length(courses$courses, 3L)
  expect_identical(courses$times[[1]], seq(0, by = 15, length.out = 9))
  # Values are the log2 of the levels, inputs as they stand.
  expect_equal(unname(courses$courses[[2]][, "gene4"]), log2(frames[[2]]$gene4),
               tolerance = 1e-12)
  expect_identical(unname(courses$courses[[2]][, "stimulus"]), frames[[2]]$stimulus)
  again <- file.path(folder, "again.dat")
  kintrace_write_data_file(courses, again)
  read_again <- kintrace_read_data_file(again)
  expect_identical(read_again$courses, courses$courses)
  expect_identical(read_again$times, courses$times)
})
