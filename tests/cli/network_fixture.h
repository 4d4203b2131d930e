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
