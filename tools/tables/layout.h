// Layout of a report line from the format text that wrote it.
//
// The report is read by its format texts, the same texts that gelvarn
// writes it with: layout() turns a format text and the number of items of
// one write statement into the records that statement produces, each a
// list of segments at fixed columns (literal text, blanks, or a data field
// of fixed width).  match() holds one report line against one record and
// gives back the text of each field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gvt {

// One piece of a record: fixed text (quoted literals, nH texts and the
// blanks of nX) or a data field of w columns (kind I, F, E, D, G or A).
struct Seg {
  bool lit = true;
  int col = 0;        // first column, counted from 0
  int w = 0;          // width in columns
  char kind = 0;      // data fields: 'I', 'F', 'E', 'D', 'G', 'A'
  bool rest = false;  // an A without a width (w 0): as long as its text, so the one such field of
                      // a record takes the columns that the line holds beyond the others
  std::string text;   // literal text (blanks for nX)
};

using Record = std::vector<Seg>;

struct Layout {
  std::string fmt;             // the format text
  std::vector<Record> recs;    // the records one statement writes
};

// The records that one write statement with nitems items produces under
// the format text, with format reversion when items remain at its end.
// A malformed format text is a fault of this program: it aborts.
Layout layout(std::string_view fmt, int nitems);

// Holds a line (its trailing blanks ignored) against a record: every literal
// must stand at its columns, every data field must hold what its descriptor
// writes (a number, an integer, or asterisks for a value that did not fit),
// and nothing may stand beyond the record.  On success the text of each
// field, in order, is in fields (untrimmed).  A field of no width (A, as
// long as its item) is as wide as the line makes it, at least one column.
bool match(const Record& r, std::string_view line, std::vector<std::string>* fields);
// The same, the fields after the first `keep` checked but not taken.
bool match(const Record& r, std::string_view line, std::vector<std::string>* fields,
           std::size_t keep);

// True for a record that writes nothing (an empty line).
inline bool empty_record(const Record& r) {
  for (const Seg& s : r)
    if (!s.lit || s.text.find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

// Checks of one field's text, as a data descriptor writes it.
bool is_stars(std::string_view s);      // all asterisks (value did not fit)
bool is_integer_field(std::string_view s);
bool is_real_field(std::string_view s);  // F, E, D, G: number, NaN or Infinity

std::string rtrim(std::string_view s);
std::string trim(std::string_view s);
// The same, as views into s.
std::string_view rtrim_view(std::string_view s);
std::string_view trim_view(std::string_view s);

}  // namespace gvt
