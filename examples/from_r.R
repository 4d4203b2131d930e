# Kintrace from R on the DREAM4 10-gene tables: table -> data frames -> run -> links -> scores.
# Run from the source folder: R_LIBS=build/r/library Rscript examples/from_r.R
library(kintrace)

folder <- "../shared/data/sources/dream4_timeseries_and_gold"
# Read as text: Kintrace's importer reads the numbers as kintrace-cli import does.
table <- read.delim(file.path(folder, "insilico_size10_1_timeseries.tsv"),
                    colClasses = "character")
# Five time courses of 21 points, one every 50 minutes.
courses <- lapply(0:4, function(k) table[21 * k + 1:21, ])

# Linear levels; the few measured zeros are raised to 5e-8 before the log2 is taken.
run <- kintrace_infer(courses, times = seq(0, 1000, by = 50), floor = 5e-8)
print(head(edges(run), 5))

# The gold standard is a list of (regulator, target, 0/1): as a target x regulator matrix.
links <- read.delim(file.path(folder, "insilico_size10_1_goldstandard.tsv"), header = FALSE,
                    col.names = c("source", "target", "link"))
genes <- run$gene_names
gold <- matrix(0, length(genes), length(genes), dimnames = list(genes, genes))
gold[cbind(links$target, links$source)] <- links$link
scores <- kintrace_evaluate(run, gold)
cat(sprintf("AUROC %.6f  AUPR %.6f\n", scores$auroc, scores$aupr))
