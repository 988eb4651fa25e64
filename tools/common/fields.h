// The fields of a data-file card as gelvarn reads them, for the tools that
// read its ELEMENTS and SPECIES blocks (analyses.cpp, summary.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace gvt {

// The card of text that starts at *at, without its line end (a final \r
// dropped); *at moves to the next.  False at the end of the text.
bool next_card(const std::string& text, std::size_t* at, std::string* card);

// Columns a to b (from 1) of a card, blank beyond its end.
std::string cols(const std::string& card, std::size_t a, std::size_t b);

// An I field: blanks do not count, all blank is 0.  False when what is left
// is not a whole number.
bool card_int(const std::string& f, int* v);

// An F field read as an R4: blanks do not count, a D exponent is an E, all
// blank is 0.
bool card_real(const std::string& f, float* v);

// An F10.3 field as gelvarn reads it: as card_real, and without a decimal
// point or an exponent the last three digits are the fraction.
bool card_f3(const std::string& f, double* v);

}  // namespace gvt
