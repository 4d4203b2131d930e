# Every bad input is a condition of the package's classes that names what is wrong.

with_cell <- function(course, row, column, value) {
  frames <- generated_courses()
  frame <- frames[[course]]
  if (!is.numeric(value)) frame[[column]] <- as.character(frame[[column]])
  frame[row, column] <- value
  frames[[course]] <- frame
  frames
}

test_that("a bad cell of a table names its course, row and column", {
  cases <- list(
    not_a_number = list(frames = with_cell(2, 4, "gene3", "x"), row = "45", column = "gene3",
                        course = 2L, text = "x"),
    missing_value = list(frames = with_cell(3, 1, "gene6", NA_real_), row = "0",
                         column = "gene6", course = 3L, text = "NA"),
    negative_level = list(frames = with_cell(1, 9, "gene1", -2), row = "120", column = "gene1",
                          course = 1L, text = "-2"))
  for (case in names(cases)) {
    bad_input <- cases[[case]]
    error <- expect_error(kintrace_infer(bad_input$frames, progress = FALSE),
                          class = "kintrace_data_error", label = case)
    expect_identical(error$course, bad_input$course, label = case)
    expect_identical(error$row, bad_input$row, label = case)
    expect_identical(error$column, bad_input$column, label = case)
    expect_match(conditionMessage(error), bad_input$text, fixed = TRUE, label = case)
    expect_match(conditionMessage(error), sprintf("courses[[%d]]", bad_input$course), fixed = TRUE,
                 label = case)
  }
})

test_that("tables that break the data file's rules are data errors naming the course", {
  frames <- generated_courses()
  decreasing <- frames
  rownames(decreasing[[2]]) <- rev(rownames(decreasing[[2]]))
  missing_gene <- frames
  missing_gene[[3]]$gene5 <- NULL
  one_point <- frames
  one_point[[1]] <- one_point[[1]][1, , drop = FALSE]
  cases <- list(decreasing_times = decreasing, missing_gene = missing_gene, one_point = one_point)
  for (case in names(cases)) {
    error <- expect_error(kintrace_time_courses(cases[[case]]), class = "kintrace_data_error",
                          label = case)
    expect_match(conditionMessage(error), "courses", fixed = TRUE, label = case)
  }
  error <- expect_error(kintrace_time_courses(missing_gene), class = "kintrace_data_error")
  expect_match(conditionMessage(error), "gene5", fixed = TRUE)
})

test_that("bad arguments are argument errors naming the argument", {
  frames <- generated_courses()
  unnamed_rows <- lapply(frames, function(frame) {
    rownames(frame) <- NULL
    frame
  })
  cases <- list(
    list(quote(kintrace_infer(frames, lambda = NA)), "lambda"),
    list(quote(kintrace_infer(frames, lambda = "1")), "lambda"),
    list(quote(kintrace_infer(frames, link_threshold = Inf)), "link_threshold"),
    list(quote(kintrace_infer(frames, coexpression_threshold = c(0.1, 0.2))),
         "coexpression_threshold"),
    list(quote(kintrace_infer(frames, threads = 0)), "threads"),
    list(quote(kintrace_infer(frames, threads = 1.5)), "threads"),
    list(quote(kintrace_infer(frames, stability = NA)), "stability"),
    list(quote(kintrace_infer(frames, progress = "yes")), "progress"),
    list(quote(kintrace_infer(frames, scale = "log10")), "scale"),
    list(quote(kintrace_infer(frames, floor = -1)), "floor"),
    list(quote(kintrace_infer(unnamed_rows)), "courses[[1]]"),
    list(quote(kintrace_infer(unnamed_rows, times = list(1:9, 1:9))), "times"),
    list(quote(kintrace_infer(unnamed_rows, times = list(1:9, 1:9, 1:8))), "times[[3]]"),
    list(quote(kintrace_infer(list(frames[[1]], "x"))), "courses[[2]]"),
    list(quote(kintrace_infer(list())), "courses"),
    list(quote(kintrace_infer(unname(frames[[1]][, 1:3]))), "courses[[1]]"),
    list(quote(kintrace_infer("data.dat", inputs = "x")), "courses"),
    list(quote(kintrace_infer(kintrace_time_courses(frames), inputs = "gene1")), "courses"),
    list(quote(kintrace_evaluate(frames[[1]], "gold.tsv")), "run_or_network"),
    list(quote(kintrace_evaluate(matrix(0, 2, 2), "gold.tsv")), "run_or_network"))
  for (case in cases) {
    label <- deparse(case[[1]])
    error <- expect_error(eval(case[[1]]), class = "kintrace_argument_error", label = label)
    expect_match(conditionMessage(error), case[[2]], fixed = TRUE, label = label)
  }
})

test_that("a bad data file, output folder or gold standard names the file", {
  folder <- new_folder()
  missing <- file.path(folder, "missing.dat")
  error <- expect_error(kintrace_infer(missing, progress = FALSE), class = "kintrace_data_error")
  expect_identical(error$path, missing)

  # A named pipe is refused unopened: opening it would wait for a writer forever.
  fifo <- file.path(folder, "pipe.dat")
  if (system2("mkfifo", fifo) == 0L) {
    readers <- list(kintrace_read_data_file, function(path) kintrace_infer(path, progress = FALSE))
    for (read in readers) {
      error <- expect_error(read(fifo), class = "kintrace_data_error")
      expect_match(conditionMessage(error), "pipe.dat", fixed = TRUE)
    }
  }

  truncated <- file.path(folder, "truncated.dat")
  lines <- readLines(shared_data("DREAM4_size10_1.dat"))
  writeLines(lines[seq_len(length(lines) %/% 2)], truncated)
  error <- expect_error(kintrace_read_data_file(truncated), class = "kintrace_data_error")
  expect_match(conditionMessage(error), truncated, fixed = TRUE)

  error <- expect_error(kintrace_infer(generated_courses(), output_dir = file.path(folder, "none"),
                                       progress = FALSE),
                        class = "kintrace_output_error")
  expect_match(conditionMessage(error), "does not exist", fixed = TRUE)

  run <- kintrace_infer(generated_courses(), progress = FALSE)
  gold <- matrix(0, 2, 2, dimnames = list(c("gene1", "other"), c("gene1", "other")))
  gold["other", "gene1"] <- 1
  error <- expect_error(kintrace_evaluate(run, gold), class = "kintrace_data_error")
  expect_match(conditionMessage(error), "other", fixed = TRUE)

  priors <- matrix(1, 2, 2, dimnames = list(c("gene1", "nobody"), c("gene1", "nobody")))
  error <- expect_error(kintrace_time_courses(generated_courses(), priors = priors),
                        class = "kintrace_data_error")
  expect_match(conditionMessage(error), "nobody", fixed = TRUE)
})
