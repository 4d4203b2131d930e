# SPDX-License-Identifier: GPL-3.0-or-later
# GLPK, the GNU Linear Programming Kit (Debian: libglpk-dev), which ships no CMake package of its
# own. Defines the imported target GLPK::GLPK (library and header) and GLPK_FOUND.
find_library(GLPK_LIBRARY glpk)
find_path(GLPK_INCLUDE_DIR glpk.h)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GLPK REQUIRED_VARS GLPK_LIBRARY GLPK_INCLUDE_DIR)
if(GLPK_FOUND AND NOT TARGET GLPK::GLPK)
  add_library(GLPK::GLPK UNKNOWN IMPORTED GLOBAL)
  set_target_properties(GLPK::GLPK PROPERTIES
    IMPORTED_LOCATION "${GLPK_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${GLPK_INCLUDE_DIR}")
endif()
mark_as_advanced(GLPK_LIBRARY GLPK_INCLUDE_DIR)
