// FUZZ: the entry points of the two fuzz harnesses.  libFuzzer calls them
// through LLVMFuzzerTestOneInput (fuzz/entry.cpp, built into each harness
// by fuzz/CMakeLists.txt with clang); the test
// suite replays every kept input through the same functions
// (tests/fuzz/REPLAY_test.cpp), so CI runs them, with the sanitizers in
// its second pass.  Each aborts when the program breaks one of the rules
// it checks; anything else the program does with the input is accepted.
#pragma once

#include <cstddef>
#include <cstdint>

// One reading format chosen by the first byte, the number of list items by
// the second, the rest the card(s) it reads; what was read is then echoed
// with the matching writing format to a report in memory.
int fuzz_record(const std::uint8_t* data, std::size_t size);
// A whole run: a data file and an input deck, separated by a line "@@@@"
// (without it, the deck alone on the shipped data file), in a fresh state
// and a scratch directory.
int fuzz_run(const std::uint8_t* data, std::size_t size);
