# Finds R and Rcpp for the R package and sets KINTRACE_R_FOUND.
#
# The package's shared library takes in the engine's static libraries, so they are built as
# position-independent code when the package is built. -DKINTRACE_BUILD_R=OFF leaves it out.
if(KINTRACE_SANITIZE OR KINTRACE_FUZZ)
  # An instrumented library needs its sanitizer runtime loaded before R starts.
  set(KINTRACE_R_FOUND FALSE)
  message(STATUS "Sanitizer or fuzzing build: the R package is not built")
  return()
endif()
find_program(KINTRACE_R_EXECUTABLE R)
find_program(KINTRACE_RSCRIPT_EXECUTABLE Rscript)
set(KINTRACE_R_FOUND FALSE)
if(KINTRACE_R_EXECUTABLE AND KINTRACE_RSCRIPT_EXECUTABLE)
  execute_process(
    COMMAND ${KINTRACE_RSCRIPT_EXECUTABLE} --vanilla -e
            "cat(paste(R.version$major, R.version$minor, sep = '.'), \
                 as.character(packageVersion('Rcpp')), R.home('include'), \
                 system.file('include', package = 'Rcpp'))"
    OUTPUT_VARIABLE kintrace_r_versions ERROR_QUIET RESULT_VARIABLE kintrace_r_status)
  if(kintrace_r_status EQUAL 0)
    separate_arguments(kintrace_r_versions)
    list(GET kintrace_r_versions 0 KINTRACE_R_VERSION)
    list(GET kintrace_r_versions 1 KINTRACE_RCPP_VERSION)
    # The headers of R and Rcpp, for compiling the package's C++ with the project's warnings.
    list(GET kintrace_r_versions 2 KINTRACE_R_INCLUDE_DIR)
    list(GET kintrace_r_versions 3 KINTRACE_RCPP_INCLUDE_DIR)
    set(KINTRACE_R_FOUND TRUE)
  endif()
endif()
if(KINTRACE_R_FOUND)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  message(STATUS "R package: built for ${KINTRACE_R_EXECUTABLE} (R ${KINTRACE_R_VERSION}, "
                 "Rcpp ${KINTRACE_RCPP_VERSION})")
else()
  message(STATUS "R or Rcpp not found: the R package is not built")
endif()
