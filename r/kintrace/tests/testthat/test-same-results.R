# kintrace_infer gives the numbers and the files of kintrace-cli infer.

# The data files of the comparison: one generated here (imported by the command line from a table
# file R wrote), the DREAM4 10-gene table and the bundled example.
comparison_files <- list(
  generated = function(folder) {
    table <- write_table_file(do.call(rbind, generated_courses(genes = 7L, points = 8L,
                                                              courses = 1L)),
                              file.path(folder, "generated.tsv"))
    data_file <- file.path(folder, "generated.dat")
    cli("import", table, "-o", data_file)
    data_file
  },
  dream4 = function(folder) shared_data("DREAM4_size10_1.dat"),
  example = function(folder) source_file("examples/two_time_courses.dat"))

for (case in names(comparison_files)) {
  test_that(paste("a run on a data file gives the command line's network and files:", case), {
    folder <- new_folder()
    data_file <- comparison_files[[case]](folder)
    by_cli <- file.path(folder, "cli")
    dir.create(by_cli)
    cli("infer", "--quiet", "--output-dir", by_cli, data_file)
    expected <- files_of(by_cli)

    run <- kintrace_infer(data_file, progress = FALSE)
    network <- read_network_table(file.path(by_cli, "GRN.tsv"))
    expect_identical(rownames(run$network), network$names)
    expect_identical(colnames(run$network), network$names)
    expect_identical(unname(run$network), network$values)
    expect_identical(unname(run$deviation),
                     read_network_table(file.path(by_cli, "GRN.deviation.tsv"))$values)
    expect_identical(run$files, expected)

    written <- file.path(folder, "written")
    dir.create(written)
    kintrace_write_run(run, written)
    expect_identical(files_of(written), expected)

    into_folder <- file.path(folder, "output_dir")
    dir.create(into_folder)
    kintrace_infer(data_file, output_dir = into_folder, threads = 1, progress = FALSE)
    expect_identical(files_of(into_folder), expected)
  })
}

test_that("data frames give the run of import then infer on the same table", {
  folder <- new_folder()
  frames <- generated_courses(genes = 6L, points = 9L, courses = 3L)
  # One table file, the courses separated by blank lines, as import reads several courses.
  table <- file.path(folder, "courses.tsv")
  parts <- vapply(seq_along(frames), function(k) {
    part <- file.path(folder, sprintf("part%d.tsv", k))
    write_table_file(frames[[k]], part)
    part
  }, "")
  cli("import", parts, "-o", file.path(folder, "by_cli.dat"))
  by_cli <- file.path(folder, "cli")
  dir.create(by_cli)
  cli("infer", "--quiet", "--output-dir", by_cli, file.path(folder, "by_cli.dat"))

  run <- kintrace_infer(frames, progress = FALSE)
  expect_identical(run$files[c("CC.dat", "GRN.dat", "GRN.tsv", "GRN.deviation.tsv")],
                   files_of(by_cli, c("CC.dat", "GRN.dat", "GRN.tsv", "GRN.deviation.tsv")))
  expect_identical(run$gene_names, paste0("gene", 1:6))
  expect_identical(run$input_names, "constant")
})

test_that("the DREAM4 table read as text gives import's run and the command line's scores", {
  folder <- new_folder()
  source <- shared_data("sources/dream4_timeseries_and_gold/insilico_size10_1_timeseries.tsv")
  gold <- shared_data("DREAM4_size10_1.gold.tsv")
  data_file <- file.path(folder, "size10_1.dat")
  cli("import", source, "--times", "0:50:1000", "--floor", "5e-8", "-o", data_file)
  by_cli <- file.path(folder, "cli")
  dir.create(by_cli)
  cli("infer", "--quiet", "--output-dir", by_cli, data_file)
  scores <- cli("evaluate", file.path(by_cli, "GRN.dat"), gold)

  table <- utils::read.delim(source, colClasses = "character", check.names = FALSE)
  frames <- lapply(0:4, function(k) table[21L * k + 1:21, , drop = FALSE])
  run <- kintrace_infer(frames, times = seq(0, 1000, by = 50), floor = 5e-8, progress = FALSE)
  expect_identical(run$files[c("CC.dat", "GRN.dat", "GRN.tsv", "GRN.deviation.tsv")],
                   files_of(by_cli, c("CC.dat", "GRN.dat", "GRN.tsv", "GRN.deviation.tsv")))
  evaluation <- kintrace_evaluate(run, gold)
  expect_true(sprintf("AUROC\t%.6f", evaluation$auroc) %in% scores)
  expect_true(sprintf("AUPR\t%.6f", evaluation$aupr) %in% scores)
})

test_that("the parameters reach the run as on the command line", {
  folder <- new_folder()
  data_file <- shared_data("DREAM4_size10_1.p1.dat")
  cli("infer", "--quiet", "--output-dir", folder, "--lambda", "0.25", "--link-threshold", "0.001",
      "--coexpression-threshold", "0.5", data_file)
  run <- kintrace_infer(data_file, lambda = 0.25, link_threshold = 0.001,
                        coexpression_threshold = 0.5, progress = FALSE)
  expect_identical(run$files, files_of(folder))
  expect_identical(run$parameters,
                   list(lambda = 0.25, link_threshold = 0.001, coexpression_threshold = 0.5))
  expect_false(identical(run$files, kintrace_infer(data_file, progress = FALSE)$files))
  expect_identical(run$record$parameters$lambda, 0.25)
  expect_identical(run$record$front_end$program, "kintrace-r")
})

test_that("each solver gives the command line's files for the same choice", {
  data_file <- shared_data("DREAM4_size10_1.p1.dat")
  for (solver in c("tableau", "row-space")) {
    folder <- new_folder()
    cli("infer", "--quiet", "--output-dir", folder, "--solver", solver, data_file)
    run <- kintrace_infer(data_file, solver = solver, progress = FALSE)
    expect_identical(run$files, files_of(folder), label = solver)
    expect_identical(run$solver, solver)
    expect_identical(run$record$programmes$solver, solver)
  }
  expect_error(kintrace_infer(data_file, solver = "simplex"), class = "kintrace_argument_error")
})

test_that("the run's figures are those of the command line's summary", {
  folder <- new_folder()
  data_file <- shared_data("DREAM4_size100_1.p1.dat")
  summary <- cli("infer", "--quiet", "--output-dir", folder, data_file)
  run <- kintrace_infer(data_file, progress = FALSE)
  expect_true(sprintf("Joint iterations: %d", run$iterations) %in% summary)
  expect_true(sprintf("Links: %d", run$link_count) %in% summary)
  expect_true(sprintf(paste("Programmes re-solved: %d (rows kept for want of a feasible point:",
                            "%d)"), run$resolved_programmes, run$kept_rows) %in% summary)
  expect_length(run$objective, run$iterations)
  # The objective settles: it never rises from one iteration to the next.
  expect_true(all(diff(run$objective) <= 0))
  expect_length(run$dataset_networks, 6L)
  expect_identical(run$gene_names, paste0("G", 1:100))
  expect_identical(run$input_names, "Input1")
  # Support counts the time courses whose own network keeps the link with the final sign.
  kept <- Reduce(`+`, lapply(run$dataset_networks, function(network) {
    abs(network) >= run$parameters$link_threshold & sign(network) == sign(run$network)
  }))
  expect_identical(unname(run$support)[run$network != 0], unname(kept)[run$network != 0])
})

test_that("stability gives the leave-one-out shares and leaves the other files as they are", {
  data_file <- shared_data("DREAM4_size10_1.dat")
  plain <- kintrace_infer(data_file, progress = FALSE)
  run <- kintrace_infer(data_file, stability = TRUE, progress = FALSE)
  expect_identical(run$files[run_files], plain$files)
  expect_true("GRN.stability.tsv" %in% names(run$files))
  expect_identical(dim(run$stability), dim(run$network))
  # Five time courses: each share is a count of the five runs without one of them.
  expect_true(all(run$stability * 5 == round(run$stability * 5)))
  expect_true(all(run$stability >= 0 & run$stability <= 1))
  expect_true("stability" %in% names(edges(run)))
})

test_that("a run leaves nothing on disk without output_dir", {
  folder <- new_folder()
  withr::local_dir(folder)
  before <- list.files(tempdir(), all.files = TRUE, no.. = TRUE)
  kintrace_infer(generated_courses(), progress = FALSE)
  expect_identical(list.files(tempdir(), all.files = TRUE, no.. = TRUE), before)
  expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), character())
})
