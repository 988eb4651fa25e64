// The libFuzzer entry point of both harnesses: each executable is built
// from its harness and this file, with GELVARN_FUZZ_TARGET naming the
// harness (fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "fuzz/FUZZ.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return GELVARN_FUZZ_TARGET(data, size);
}
