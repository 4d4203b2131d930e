# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages (cpack -G DEB in the build folder; scripts/build-package.sh), one per install
# component, as Debian splits a program of several front ends:
#   component   package            holds
#   kintrace    kintrace           the window, kintrace-cli, their manual pages, completion, docs
#   mpi         kintrace-mpi       kintrace-mpi and its manual page
#   python      python3-kintrace   the Python package
#   r-package   r-cran-kintrace    the R package (r/, once its install rules name the component)
# A component with no install rule in this build (no MPI found, no pybind11) makes no package.
# Included by the top-level CMakeLists.txt after every folder, so that CPack sees every component.
# packaging/README.md says how a new component becomes a package.

# Every package keeps the changelog and the copyright file.
get_cmake_property(kintrace_components COMPONENTS)
if("Unspecified" IN_LIST kintrace_components)
  message(WARNING "Some install rules name no component; no Debian package ships their files. "
                  "Name one of those in packaging/DebianPackages.cmake (COMPONENT ...).")
  list(REMOVE_ITEM kintrace_components Unspecified)
endif()
set(kintrace_package_of_kintrace kintrace)
set(kintrace_package_of_mpi kintrace-mpi)
set(kintrace_package_of_python python3-kintrace)
set(kintrace_package_of_r-package r-cran-kintrace)
foreach(component IN LISTS kintrace_components)
  if(NOT DEFINED kintrace_package_of_${component})
    message(FATAL_ERROR "Install component '${component}' belongs to no Debian package: name it in "
                        "packaging/DebianPackages.cmake")
  endif()
  kintrace_install_package_notes(${component} ${kintrace_package_of_${component}})
endforeach()
set(CPACK_COMPONENTS_ALL ${kintrace_components})

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME kintrace)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kintrace developers")
set(CPACK_PACKAGE_CONTACT "Kintrace developers <kintrace@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# All the packages are built from one source, whose changelog they carry.
set(CPACK_DEBIAN_PACKAGE_SOURCE kintrace)
# Depends: the shared libraries each package's programs link, found by dpkg-shlibdeps, and what
# each package names below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(kintrace_description_end
"Kintrace infers one gene regulatory network from several microarray time
courses of the same genes at once. Each time course is modelled as linear
dynamics; a singular value decomposition gives the family of networks that
fit it, a co-expression score rules out weak links, and one linear programme
per time course and network row, joined by a weighted-median consensus, is
iterated until the joint objective settles.")

# kintrace: no MPI and no Python; the other front ends are only suggested.
set(CPACK_DEBIAN_KINTRACE_PACKAGE_NAME kintrace)
set(CPACK_DEBIAN_KINTRACE_PACKAGE_SECTION science)
set(CPACK_DEBIAN_KINTRACE_PACKAGE_SUGGESTS "graphviz")
foreach(component IN ITEMS mpi python r-package)
  if(component IN_LIST kintrace_components)
    string(APPEND CPACK_DEBIAN_KINTRACE_PACKAGE_SUGGESTS ", ${kintrace_package_of_${component}}")
  endif()
endforeach()
set(CPACK_DEBIAN_KINTRACE_DESCRIPTION
"infer a gene regulatory network from several time courses
${kintrace_description_end}
.
This package holds the window program (kintrace) and the command line
(kintrace-cli: infer, import of tab- or comma-separated tables, export as
edge list, SIF and GraphML, evaluation against a gold standard), each with
its manual page. The documentation and a small example data file are in
/usr/share/doc/kintrace.")

# kintrace-mpi: Open MPI's library comes from dpkg-shlibdeps; mpirun starts the ranks.
set(CPACK_DEBIAN_MPI_PACKAGE_NAME kintrace-mpi)
set(CPACK_DEBIAN_MPI_PACKAGE_SECTION science)
set(CPACK_DEBIAN_MPI_PACKAGE_DEPENDS "openmpi-bin")
set(CPACK_DEBIAN_MPI_PACKAGE_SUGGESTS "kintrace")
set(CPACK_DEBIAN_MPI_DESCRIPTION
"infer a gene regulatory network on the ranks of an MPI job
${kintrace_description_end}
.
This package holds kintrace-mpi, which shares the row programmes of every
joint pass among the ranks of an Open MPI job and writes the same result
files as kintrace-cli, with its manual page.")

# python3-kintrace: an extension module for one interpreter version, which imports numpy and
# pandas; tqdm (progress bars) and networkx (to_networkx) are used when present.
if("python" IN_LIST kintrace_components)
  math(EXPR next_minor "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kintrace)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${next_minor}), python3-numpy, python3-pandas")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-tqdm, python3-networkx, python3-anndata")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
"gene regulatory network inference from several time courses (Python 3)
${kintrace_description_end}
.
This package holds the Python 3 package kintrace: time courses from pandas
data frames in, the network and its links as data frames out, with the
numbers and files of kintrace-cli.")
endif()

# r-cran-kintrace: the interpreter and its programming interface, and the Debian packages of the
# R packages it imports, which r/ names in the global property KINTRACE_R_PACKAGE_DEPENDS (for
# example set_property(GLOBAL APPEND PROPERTY KINTRACE_R_PACKAGE_DEPENDS r-cran-rcpp)).
set(CPACK_DEBIAN_R-PACKAGE_PACKAGE_NAME r-cran-kintrace)
set(CPACK_DEBIAN_R-PACKAGE_PACKAGE_SECTION gnu-r)
get_property(r_imports GLOBAL PROPERTY KINTRACE_R_PACKAGE_DEPENDS)
list(PREPEND r_imports r-base-core r-api-4.0)
list(JOIN r_imports ", " CPACK_DEBIAN_R-PACKAGE_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_R-PACKAGE_DESCRIPTION
"gene regulatory network inference from several time courses (GNU R)
${kintrace_description_end}
.
This package holds the R package kintrace: time courses from matrices,
data frames or SummarizedExperiment objects in, the network and a ranked
edge table out, with the numbers of kintrace-cli.")

include(CPack)

# The packages this build makes, one a line, for the packaging test.
foreach(component IN LISTS kintrace_components)
  list(APPEND kintrace_packages ${kintrace_package_of_${component}})
endforeach()
list(JOIN kintrace_packages "\n" kintrace_packages)
file(WRITE ${PROJECT_BINARY_DIR}/packaging/packages.txt "${kintrace_packages}\n")
