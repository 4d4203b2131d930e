# Scores, link tables and graphs: the figures of kintrace-cli evaluate and export.

# The command line's "name<TAB>value" lines as a named character vector.
cli_figures <- function(lines) {
  cells <- strsplit(lines[grepl("\t", lines, fixed = TRUE)], "\t", fixed = TRUE)
  stats::setNames(vapply(cells, `[`, "", 2L), vapply(cells, `[`, "", 1L))
}

read_curve <- function(path) {
  cells <- strsplit(readLines(path), "\t", fixed = TRUE)
  values <- do.call(rbind, lapply(cells[-1L], as.numeric))
  stats::setNames(as.data.frame(values), cells[[1L]])
}

test_that("kintrace_evaluate gives the command line's scores and curves", {
  folder <- new_folder()
  data_file <- shared_data("DREAM4_size10_1.dat")
  cli("infer", "--quiet", "--output-dir", folder, data_file)
  run <- kintrace_infer(data_file, progress = FALSE)
  golds <- c(unsigned = "DREAM4_size10_1.gold.tsv", signed = "DREAM4_size10_1.gold_signed.tsv")
  for (kind in names(golds)) {
    gold <- shared_data(golds[[kind]])
    for (rank_by in c("weight", "confidence")) {
      label <- paste(kind, rank_by)
      prefix <- file.path(folder, paste0("curves-", kind, "-", rank_by))
      expected <- cli_figures(cli("evaluate", file.path(folder, "GRN.dat"), gold, "--rank-by",
                                  rank_by, "--curves", prefix))
      scores <- kintrace_evaluate(run, gold, rank_by = rank_by)
      expect_identical(sprintf("%.6f", scores$auroc), expected[["AUROC"]], label = label)
      expect_identical(sprintf("%.6f", scores$aupr), expected[["AUPR"]], label = label)
      expect_identical(as.character(scores$true_link_count), expected[["true_links"]],
                       label = label)
      expect_identical(as.character(scores$kept_link_count), expected[["kept_links"]],
                       label = label)
      expect_identical(sprintf("%.6f", scores$precision), expected[["precision"]], label = label)
      if (kind == "signed") {
        expect_identical(sprintf("%.6f", scores$right_sign_fraction),
                         expected[["right_sign_fraction"]], label = label)
      }
      expect_identical(scores$roc, read_curve(paste0(prefix, ".roc.tsv")), label = label)
      expect_identical(scores$pr, read_curve(paste0(prefix, ".pr.tsv")), label = label)
    }
  }
  # The gold standard as an R matrix over the genes gives the same figures as its file.
  gold_path <- shared_data("DREAM4_size10_1.gold.tsv")
  gold <- as.matrix(utils::read.delim(gold_path, check.names = FALSE))
  rownames(gold) <- colnames(gold)
  expect_identical(kintrace_evaluate(run, gold)[c("auroc", "aupr", "roc", "pr")],
                   kintrace_evaluate(run, gold_path)[c("auroc", "aupr", "roc", "pr")])
})

test_that("kintrace_evaluate scores a plain matrix as the areas work out by hand", {
  genes <- c("a", "b", "c")
  gold <- matrix(0, 3, 3, dimnames = list(genes, genes))
  gold["b", "a"] <- 1
  gold["c", "b"] <- 1
  # Six ordered pairs, two of them links. Ranked first by |weight|: the two links, then the rest.
  perfect <- matrix(c(0, 0.9, 0.1, 0.2, 0, -0.8, 0.3, 0.05, 0), 3, 3,
                    dimnames = list(genes, genes))
  scores <- kintrace_evaluate(perfect, gold)
  expect_identical(scores$auroc, 1)
  expect_identical(scores$aupr, 1)
  expect_identical(scores$pair_count, 6L)
  # The links last: no true link before any non-link.
  reversed <- matrix(c(0, 0.01, 0.5, 0.6, 0, 0.02, 0.7, 0.8, 0), 3, 3,
                     dimnames = list(genes, genes))
  expect_identical(kintrace_evaluate(reversed, gold)$auroc, 0)
})

test_that("edges lists the links of kintrace-cli export, in its order", {
  folder <- new_folder()
  data_file <- shared_data("DREAM4_size10_1.p1.dat")
  cli("infer", "--quiet", "--output-dir", folder, data_file)
  # Every link, self-links included (a command line that leaves them out by default has a flag).
  include_self <- if (any(grepl("--include-self", cli("export", "--help"), fixed = TRUE))) {
    "--include-self"
  }
  cli("export", folder, "--data", data_file, "-o", file.path(folder, "exported"), include_self)
  exported <- utils::read.delim(file.path(folder, "exported.edges.tsv"), colClasses = "character")
  run <- kintrace_infer(data_file, progress = FALSE)
  links <- edges(run, exclude_self = FALSE)
  expect_identical(links$source, exported$source)
  expect_identical(links$target, exported$target)
  expect_identical(links$rank, as.integer(exported$rank))
  expect_identical(links$sign, as.integer(exported$sign))
  expect_identical(links$support, as.integer(exported$support))
  expect_identical(links$weight, as.numeric(exported$weight))
  expect_identical(links$deviation, as.numeric(exported$deviation))
  expect_identical(links$confidence, as.numeric(exported$confidence))
  expect_identical(links$kind, ifelse(links$source == "Input1", "input", "gene"))
  if ("kind" %in% names(exported)) expect_identical(links$kind, exported$kind)
})

test_that("the filters of edges keep the links that pass them, ranked among themselves", {
  run <- kintrace_infer(shared_data("DREAM4_size10_1.p1.dat"), progress = FALSE)
  all <- edges(run, exclude_self = FALSE)
  # Rank = 1 + the number of kept links of strictly larger key.
  ranked <- function(table, key) {
    table$rank <- vapply(seq_len(nrow(table)), function(i) 1L + sum(key(table, i)), 1L)
    rownames(table) <- NULL
    table
  }
  by_weight <- function(table, i) abs(table$weight) > abs(table$weight[i])
  cases <- list(
    list(arguments = list(), keep = all$source != all$target),
    list(arguments = list(regulators = c("G3", "Input1"), exclude_self = FALSE),
         keep = all$source %in% c("G3", "Input1")),
    list(arguments = list(regulators = "G3"), keep = all$source == "G3" & all$target != "G3"),
    list(arguments = list(threshold = 0.01, exclude_self = FALSE),
         keep = abs(all$weight) >= 0.01))
  for (case in cases) {
    label <- paste(names(case$arguments), collapse = ", ")
    expected <- ranked(all[case$keep, , drop = FALSE], by_weight)
    expect_identical(do.call(edges, c(list(run), case$arguments)), expected, label = label)
  }
  top <- edges(run, top_n = 5)
  expect_identical(top, edges(run)[1:5, ])
  # By confidence: ties of confidence (infinite ones, say) ordered and ranked by |weight|.
  by_confidence <- edges(run, rank_by = "confidence")
  expect_false(is.unsorted(rev(by_confidence$confidence)))
  expect_setequal(paste(by_confidence$source, by_confidence$target),
                  paste(edges(run)$source, edges(run)$target))
  larger <- function(table, i) {
    table$confidence > table$confidence[i] |
      (table$confidence == table$confidence[i] & abs(table$weight) > abs(table$weight[i]))
  }
  expect_identical(by_confidence$rank, ranked(by_confidence, larger)$rank)
  for (bad in list(list(regulators = "G99"), list(top_n = 0), list(top_n = -1),
                   list(exclude_self = NA), list(rank_by = "support"))) {
    expect_error(do.call(edges, c(list(run), bad)), class = "kintrace_argument_error",
                 label = names(bad))
  }
})

test_that("as_igraph holds every variable and every link of edges", {
  skip_if_not_installed("igraph")
  run <- kintrace_infer(shared_data("DREAM4_size10_1.p1.dat"), progress = FALSE)
  graph <- as_igraph(run, threshold = 0.005)
  links <- edges(run, threshold = 0.005)
  expect_equal(igraph::vcount(graph), 11)
  expect_identical(igraph::V(graph)$kind, c(rep("gene", 10), "input"))
  expect_equal(igraph::ecount(graph), nrow(links))
  ends <- igraph::ends(graph, igraph::E(graph))
  expect_identical(ends[, 1], links$source)
  expect_identical(ends[, 2], links$target)
  expect_identical(igraph::E(graph)$weight, links$weight)
  # Anything but a run goes to igraph's edges(), which kintrace's masks once attached.
  expect_identical(edges(1, 2), igraph::edges(1, 2))
})
