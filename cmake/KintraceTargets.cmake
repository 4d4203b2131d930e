# SPDX-License-Identifier: GPL-3.0-or-later
# One place for the flags every Kintrace target gets.
#
# -ffp-contract=off: a fused multiply-add rounds once where the written expression rounds twice,
# so it would change results between machines and compiler versions. Results must follow the
# written order of operations in IEEE double, so contraction is off everywhere and -ffast-math is
# never used.
#
# Hardening, as Debian builds its packages: checked forms of the C library's copying and string
# functions where the compiler knows the buffer sizes (_FORTIFY_SOURCE=2, which needs an optimised
# build), and relocations resolved at start-up and then made read-only (-z relro, -z now). Neither
# touches floating-point code. Sanitizer and fuzzing builds go without them: their own
# interceptors replace the checked functions.

function(kintrace_configure_target target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -ffp-contract=off -fno-fast-math)
  if(NOT KINTRACE_SANITIZE AND NOT KINTRACE_FUZZ)
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
  if(KINTRACE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KINTRACE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# kintrace_add_library(name SOURCES... [LINKS deps...]): a static library whose public headers sit
# in include/ beside its sources; it sees only the headers of the libraries it links.
function(kintrace_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  kintrace_configure_target(${name})
endfunction()

# kintrace_add_test(name SOURCES... [LINKS deps...] [LABELS labels...] [TIMEOUT seconds]): one
# GoogleTest executable, registered with CTest test by test, each test with the labels (`slow`
# for the long ones, which `ctest -LE slow` leaves out) and the time limit (default 600 s).
function(kintrace_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} kintrace_test_support GTest::gtest
                        GTest::gtest_main)
  kintrace_configure_target(${name})
  target_compile_definitions(${name} PRIVATE
    KINTRACE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KINTRACE_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
