# SPDX-License-Identifier: GPL-3.0-or-later
# Finds the interpreter and pybind11 for the Python package and sets KINTRACE_PYTHON_FOUND.
#
# The package is for the system interpreter, the one Debian's numpy and pandas belong to: an
# interpreter earlier on PATH (a virtual environment, a version manager's shim) usually lacks them.
# -DPython3_EXECUTABLE=... chooses another one.
if(KINTRACE_SANITIZE OR KINTRACE_FUZZ)
  # An instrumented extension needs its sanitizer runtime loaded before the interpreter starts.
  set(KINTRACE_PYTHON_FOUND FALSE)
  message(STATUS "Sanitizer or fuzzing build: the Python package is not built")
  return()
endif()
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter of the Python package")
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
if(Python3_FOUND)
  find_package(pybind11 CONFIG QUIET)
endif()
if(Python3_FOUND AND pybind11_FOUND)
  set(KINTRACE_PYTHON_FOUND TRUE)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  message(STATUS "Python package: built for ${Python3_EXECUTABLE} (Python ${Python3_VERSION}, "
                 "pybind11 ${pybind11_VERSION})")
else()
  set(KINTRACE_PYTHON_FOUND FALSE)
  message(STATUS "Python 3 development files or pybind11 not found: the Python package is not built")
endif()
