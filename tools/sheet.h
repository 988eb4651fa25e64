// The text of a spreadsheet as laboratories export it: the encoding of the
// file (UTF-8 with or without a byte-order mark, UTF-16 with one, or
// Windows-1252) and its records of delimited cells (RFC 4180 quoting, CRLF,
// LF or CR line ends).
#pragma once

#include <string>
#include <vector>

namespace gvt {

// The bytes of the file as UTF-8.  encoding is "" (found from the bytes),
// "utf-8" or "windows-1252"; found names what was read ("UTF-8",
// "UTF-8 with byte-order mark", "UTF-16LE", "UTF-16BE", "Windows-1252").
// False, with the reason in why, for bytes that fit no encoding.
bool decode_text(const std::string& bytes, const std::string& encoding, std::string* utf8,
                 std::string* found, std::string* why);

// The records of the text, cells split at sep outside quotes.  Record k is
// row k + 1 of the spreadsheet (a line end inside quotes stays in its cell).
// False, with the reason in why, for a quote that is never closed.
bool split_records(const std::string& utf8, char sep, std::vector<std::vector<std::string>>* rows,
                   std::string* why);

// The spreadsheet name of column k (from 0): A, B, ..., Z, AA, AB, ...
std::string column_name(int k);

}  // namespace gvt
