# Included by the top-level build when VANTEL_FUZZ is on: builds tools/fuzz with clang++ into <build>/fuzz and
# runs each fuzz target for a minute as a test.
find_program(VANTEL_CLANGXX NAMES clang++ clang++-14)
if(NOT VANTEL_CLANGXX)
  message(WARNING "VANTEL_FUZZ is on but clang++ was not found: the fuzz targets are left out")
  return()
endif()

# clang++ alone is not enough: its libFuzzer runtime comes in a package of its own.
set(probe ${CMAKE_BINARY_DIR}/fuzz-probe)
file(WRITE ${probe}.cpp
  "#include <cstddef>\n#include <cstdint>\n"
  "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t *, std::size_t) { return 0; }\n")
execute_process(COMMAND ${VANTEL_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
                RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
if(NOT probe_result EQUAL 0)
  message(WARNING "VANTEL_FUZZ is on but ${VANTEL_CLANGXX} cannot link libFuzzer: the fuzz targets are left out")
  return()
endif()

include(ExternalProject)
set(VANTEL_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(vantel_fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/fuzz
  BINARY_DIR ${VANTEL_FUZZ_DIR}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VANTEL_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DVANTEL_WERROR=${VANTEL_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

# New inputs the fuzzer finds go to a work folder in the build; the seeds in the repository are only read.
file(MAKE_DIRECTORY ${VANTEL_FUZZ_DIR}/corpus ${VANTEL_FUZZ_DIR}/artifacts)
add_test(NAME fuzz_documents
  COMMAND ${VANTEL_FUZZ_DIR}/fuzz_documents -max_total_time=60 -timeout=10
          -dict=${PROJECT_SOURCE_DIR}/tools/fuzz/documents.dict
          -artifact_prefix=${VANTEL_FUZZ_DIR}/artifacts/
          ${VANTEL_FUZZ_DIR}/corpus ${PROJECT_SOURCE_DIR}/tools/fuzz/corpus)
set_tests_properties(fuzz_documents PROPERTIES TIMEOUT 240)
