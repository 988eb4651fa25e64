# The build's options and the compiler flags they set.
#
# Only a C++ compiler and CMake are needed for the program.  The tests
# (GoogleTest), the benchmarks (Google Benchmark), the JSON output of the
# tools (nlohmann-json), the plots (Python 3 with matplotlib) and the Python
# module (Python 3 with its development files, and pybind11) are each
# built when their dependency is found, and left out with one status line
# when it is not (cmake/parts.cmake, tools/CMakeLists.txt).  The Python
# module needs the tools' library as well.
option(GELVARN_SANITIZE "Build with ASan and UBSan" OFF)
option(GELVARN_CHECKS "Index checks on the 1-based arrays" OFF)
option(GELVARN_TESTS "Build the test suite (when GoogleTest is found)" ON)
option(GELVARN_BENCH "Build the benchmarks (when Google Benchmark is found)" ON)
option(GELVARN_FUZZ "Build the libFuzzer harnesses (clang)" OFF)
option(GELVARN_TOOLS "Build the companion programs of tools/ and their tests" ON)
option(GELVARN_PYTHON "Build the Python module gelvarn (when Python 3 and pybind11 are found)" ON)

add_compile_options(-Wall -Wextra -ffp-contract=off)   # never -ffast-math
if(GELVARN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(GELVARN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()
if(GELVARN_CHECKS)
  add_compile_definitions(GELVARN_CHECKS _GLIBCXX_ASSERTIONS)
endif()
