// A table of water analyses (one row per sample, one column per
// parameter) as a gelvarn input file: one problem per sample, its title the
// sample id, its SOLUTION 1 cards in one unit, and a manifest that maps
// problem numbers to sample ids and rows.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace gvt {

// An element of the data file's ELEMENTS blocks.
struct DataElement {
  std::string name;  // columns 1-8, blanks dropped
  int number = 0;    // 4..30
  float gfw = 0;     // gram formula weight, as gelvarn holds it (4 bytes)
  std::vector<int> valences;  // its redox states in the data file's species: the
                              // master species' valence first, then the others
                              // from the highest down;
                              // fewer than two: the element has one state
};

// The elements of a data file, by the card layout gelvarn reads them with;
// a later card for a number replaces an earlier one.  Their redox states
// come from the SPECIES blocks: a species whose reaction holds the master
// species of one element (besides H+, e- and H2O) and moves n electrons per
// atom of it is of the state whose valence is the master's valence less n
// (Fe+3 = Fe+2 - e-: Fe(III); HS- = SO4-2 + 9H+ + 8e- - 4H2O: S(-II)).  False, with the
// reason in why, when the file has no ELEMENTS block or a card gelvarn
// could not read.
bool read_elements(const std::string& thm, std::vector<DataElement>* elements, std::string* why);

enum class BelowDetection { zero, half, limit };
// The policy named "zero", "half" or "limit"; false for another name.
bool below_detection(const std::string& name, BelowDetection* policy);

struct DeckOptions {
  std::string table_name = "table";  // in messages and solution titles
  char sep = 0;                      // 0: comma, semicolon or tab, found from the table
  std::string encoding;              // "": found; "utf-8" or "windows-1252"
  bool decimal_comma = false;
  std::string units = "mg/L";  // of a constituent column whose header has none
  BelowDetection below = BelowDetection::zero;
  bool strict = false;                // an unrecognised column is an error
  bool skip_bad_rows = false;         // rows in error are left out, not the deck
  std::string charge_balance;         // "", "pH", an element, or two: "Na,Cl"
  std::string deck_units = "mmol/L";  // mmol/L, mg/L, ppm or mol/kgw
  double pe = 4.0;                    // of a sample without pe or Eh
  double temperature = 25.0;          // of a sample without a temperature
  std::string cards;                  // cards copied into every problem
  std::string cards_name;             // their file, for messages
};

struct DeckResult {
  bool ok = false;       // a deck was made
  std::string deck;      // the input file
  std::string manifest;  // problem,sample_id,source_row (CSV)
  int problems = 0;
  std::vector<std::string> warnings;  // one line each
  std::vector<std::string> errors;    // one line each; the deck is not made
  bool bad_option = false;            // the errors are of the options, not the table
};

// The deck of a table of analyses (the bytes of the file as read).
DeckResult make_deck(const std::string& table, const std::vector<DataElement>& elements,
                     const DeckOptions& o);

// The same, the table read as a stream and the deck and manifest written
// to theirs a problem at a time, so that the memory does not grow with the
// rows (the check of repeated sample ids aside, 24 bytes a row up to 2^20
// rows).  deck and manifest are complete only when the result is ok (their
// strings in the result stay empty): the caller keeps them from their
// files until then.
DeckResult make_deck(std::istream& table, const std::vector<DataElement>& elements,
                     const DeckOptions& o, std::ostream& deck, std::ostream& manifest);

// pe of an Eh (volts, against the standard hydrogen electrode) at t deg C:
// pe = F Eh / (RT ln 10).
double pe_of_eh(double eh_volts, double t_celsius);

// A number written into a card field of width w so that gelvarn reads it
// back as closely as the field allows: after one blank, always with a
// decimal point (a field without one has an implied fraction), fixed or
// with an exponent, whichever keeps more digits.  "" when it does not fit.
std::string card_number(double v, int w);

}  // namespace gvt
