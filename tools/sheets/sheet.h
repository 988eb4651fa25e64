// The text of a spreadsheet as laboratories export it: the encoding of the
// file (UTF-8 with or without a byte-order mark, UTF-16 with one, or
// Windows-1252) and its records of delimited cells (RFC 4180 quoting, CRLF,
// LF or CR line ends).
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace gvt {

// The longest record (row) a table may hold, in bytes of UTF-8: a row
// longer than this is no row of analyses (a file of another kind, or a
// quote never closed), and reading it whole would take unbounded memory.
inline constexpr std::size_t kMaxRecord = 1048576;

// The bytes of a stream as UTF-8, a piece at a time, so that a table of
// any length takes the memory of a piece.  The encoding is found from the
// first bytes: a UTF-16 byte-order mark, a UTF-8 one, else the first byte
// that is not ASCII (UTF-8 when it begins a UTF-8 sequence, else
// Windows-1252); encoding "utf-8" or "windows-1252" imposes one.  A NUL
// byte ends the reading at once: the file is not a text table.
class TextReader {
 public:
  TextReader(std::istream& in, const std::string& encoding);
  // Appends the next piece of text to *out; false at the end of the text,
  // or on bytes that fit no encoding (failed(), the reason in why()).
  bool more(std::string* out);
  bool failed() const { return failed_; }
  const std::string& why() const { return why_; }
  // What was read: "UTF-8", "UTF-8 with byte-order mark", "UTF-16LE",
  // "UTF-16BE", "Windows-1252"; "ASCII" while no other byte was met.
  const std::string& found() const { return found_; }

 private:
  enum class Mode { start, ascii, utf8, cp1252, utf16le, utf16be };
  bool decode(std::string* out);
  bool fail(const std::string& why);
  void count(char c);  // the line count, for messages
  std::istream& in_;
  std::string forced_;  // "", "utf-8" or "windows-1252"
  Mode mode_ = Mode::start;
  bool strict_utf8_ = false;  // a BOM or --encoding utf-8: no fallback
  std::string raw_;           // bytes read and not yet decoded
  bool end_ = false, failed_ = false;
  int line_ = 1;
  bool after_cr_ = false;
  std::size_t offset_ = 0;  // bytes of UTF-16 decoded, for messages
  std::string why_, found_ = "ASCII";
};

// The records of a text read a piece at a time (TextReader::more, or any
// source of that form), cells split at sep outside quotes, as split_records
// splits a whole text.  Memory: one record and one piece.
class Records {
 public:
  using Source = std::function<bool(std::string*)>;
  Records(Source source, char sep);
  // The next record and its row (from 1); false at the end, or on an error
  // (failed(): a quote never closed, or a record longer than kMaxRecord;
  // why() names the row, too_long() tells which).
  bool next(std::vector<std::string>* rec, int* row);
  bool failed() const { return failed_; }
  bool too_long() const { return too_long_; }
  int row() const { return row_; }  // the row being read, or of the error
  const std::string& why() const { return why_; }
  // Whether the text ends right after the record last read (then, before
  // the end of a stream, it may not be whole).
  bool peek_end() { return peek(0) < 0; }

 private:
  int peek(std::size_t ahead);  // the char ahead of the one at at_, -1 at the end
  Source source_;
  char sep_;
  std::string buf_;
  std::size_t at_ = 0;
  bool end_ = false, failed_ = false, too_long_ = false;
  int row_ = 1;
  std::string why_;
};

// The bytes of a whole file as UTF-8 (a TextReader over them).  encoding is "" (found from the bytes),
// "utf-8" or "windows-1252"; found names what was read ("UTF-8",
// "UTF-8 with byte-order mark", "UTF-16LE", "UTF-16BE", "Windows-1252").
// False, with the reason in why, for bytes that fit no encoding.
bool decode_text(const std::string& bytes, const std::string& encoding, std::string* utf8,
                 std::string* found, std::string* why);

// The records of a whole text, cells split at sep outside quotes.  Record k is
// row k + 1 of the spreadsheet (a line end inside quotes stays in its cell).
// False, with the reason in why, for a quote that is never closed.
bool split_records(const std::string& utf8, char sep, std::vector<std::vector<std::string>>* rows,
                   std::string* why);

// The spreadsheet name of column k (from 0): A, B, ..., Z, AA, AB, ...
std::string column_name(int k);

}  // namespace gvt
