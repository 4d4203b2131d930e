#pragma once

#include <string>

// A run's files for three genes and one input row, written by hand: the data file (two short
// time courses) and a GRN.dat whose links are, target <- source: geneA <- geneB 0.8,
// geneA <- Input1 -0.000001, geneB <- geneA -0.3, geneB <- Input1 0.3, geneC <- geneA 0.5.
inline const std::string smallDataFile =
    "Three genes\n2\nGenes\n3\nExperiments\n6\nInputs\n1\nNames\ngeneA\ngeneB\ngeneC\n"
    "Prior\n0 0 0\n0 0 0\n0 0 0\n"
    "Dataset 1\nlabel\nlabel\n3 3\ntimes\n0 1 2\nspare\n1.0\nvalues\n"
    "0.1 0.2 0.3\n0.3 0.1 0.2\n0.2 0.3 0.1\n1 1 1\n"
    "Dataset 2\nlabel\nlabel\n3 3\ntimes\n0 2 4\nspare\n1.0\nvalues\n"
    "0.5 0.2 0.1\n0.1 0.4 0.2\n0.3 0.2 0.6\n0 0 0\n"
    "END\n";

inline const std::string smallNetworkFile =
    "  0.000000  0.800000  0.000000 -0.000001\r\n"
    " -0.300000  0.000000  0.000000  0.300000\r\n"
    "  0.500000  0.000000  0.000000  0.000000\r\n"
    "  0.000000  0.000000  0.000000  0.000000\r\n";

// The deviations of the run of smallNetworkFile, GRN.deviation.tsv's layout, rows = target:
// geneA <- geneB 1.6, geneA <- Input1 4, geneB <- geneA 0.3, geneB <- Input1 0, geneC <- geneA
// 0.1, and 0.5 wherever the network has no link. So the confidences (|weight| / deviation) are
// geneA <- geneB 0.5, geneA <- Input1 2.5e-07, geneB <- geneA 1, geneB <- Input1 inf,
// geneC <- geneA 5.
inline const std::string smallDeviationFile =
    "\tgeneA\tgeneB\tgeneC\tInput1\r\n"
    "geneA\t0.5\t1.6\t0.5\t4\r\n"
    "geneB\t0.3\t0.5\t0.5\t0\r\n"
    "geneC\t0.1\t0.5\t0.5\t0.5\r\n"
    "Input1\t0.5\t0.5\t0.5\t0.5\r\n";

// smallNetworkFile in GRN.tsv's layout, for the tables that name the variables.
inline const std::string smallNetworkTable =
    "\tgeneA\tgeneB\tgeneC\tInput1\r\n"
    "geneA\t0\t0.8\t0\t-1e-06\r\n"
    "geneB\t-0.3\t0\t0\t0.3\r\n"
    "geneC\t0.5\t0\t0\t0\r\n"
    "Input1\t0\t0\t0\t0\r\n";

// The support of the run of smallNetworkFile as GRN.timecourses.tsv lists it, at a threshold of
// 0.1 (so geneA <- Input1 is not listed): geneA <- geneB 1, geneB <- geneA 2, geneB <- Input1 1,
// geneC <- geneA 2.
inline const std::string smallSupportFile =
    "target\tsource\tweight\tcourse 1: Dataset 1\tcourse 2: Dataset 2\tsupport\r\n"
    "geneA\tgeneB\t0.8\t0.9\t-0.1\t1\r\n"
    "geneB\tgeneA\t-0.3\t-0.2\t-0.4\t2\r\n"
    "geneB\tInput1\t0.3\t0.3\t0\t1\r\n"
    "geneC\tgeneA\t0.5\t0.5\t0.6\t2\r\n";

// Leave-one-out shares of the same run, GRN.tsv's layout: geneA <- geneB 0.5, geneA <- geneC
// 0.25, geneA <- Input1 0, geneB <- geneA 1, geneB <- Input1 0.5, geneC <- geneA 1, 0 elsewhere.
inline const std::string smallStabilityFile =
    "\tgeneA\tgeneB\tgeneC\tInput1\r\n"
    "geneA\t0\t0.5\t0.25\t0\r\n"
    "geneB\t1\t0\t0\t0.5\r\n"
    "geneC\t1\t0\t0\t0\r\n"
    "Input1\t0\t0\t0\t0\r\n";
