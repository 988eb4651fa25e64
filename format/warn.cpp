// warn: a warning of the program's own wording in the report.  Its first
// line follows a blank line and is marked "***** WARNING:", the others are
// indented under its text (words wrapped within 78 columns, a line break of
// the text kept).  Each warning is counted, with the report line where it
// stands, for the console summary at the end of the run.  The run goes on.
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

void warn(State& st, const std::string& what) {
  static const Format F_FIRST = format(" (/1X,'***** WARNING:  ',A)");
  static const Format F_MORE = format(" (17X,A)");
  const long at = st.io.rep.line + 2;  // the line after the blank one
  std::string line, word;
  bool first = true;
  const auto flush_line = [&] {
    const Format& f = first ? F_FIRST : F_MORE;
    write(st, 2, f, {Item(line.data(), static_cast<int>(line.size()))});
    line.clear();
    first = false;
  };
  // A line break in the text is kept.
  for (char c : what + "\n") {
    if (c != ' ' && c != '\n') {
      word += c;
      continue;
    }
    if (!word.empty()) {
      if (!line.empty() && line.size() + 1 + word.size() > 78 - 17) flush_line();
      line += (line.empty() ? "" : " ") + word;
      word.clear();
    }
    if (c == '\n') flush_line();
  }
  note_line(st, at);
  ++st.tally.warnings;
}

}  // namespace gelvarn
