// Encodings and records of a spreadsheet export; see sheet.h.
#include "tools/sheets/sheet.h"

#include <cstdint>
#include <sstream>
#include <utility>

namespace gvt {

namespace {

// Turns the raw bytes of an exported table into UTF-8 text, and that text into rows of cells.
// TextReader::more reads a block into raw_; decode settles the encoding, then moves whole
// characters to the caller's string and leaves an unfinished one for the next block. Records pulls
// text through its source into buf_ and walks it with a quote-aware state machine, one record for
// each call of next. decode_text and split_records run these classes over data already in memory.
// A failure in either class is sticky, with its reason in why().
void put_utf8(std::uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the UTF-8 sequence at s[k]: 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF included), -1 when
// s ends inside what may still become one.
int utf8_length(const std::string& s, std::size_t k) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(k);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t v = 0;
  // Leads 0xC0 and 0xC1 could only begin overlong forms, so leaving them out here spares the
  // two-byte case a range check at the end.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (k + i >= s.size()) return -1;
    if ((b(k + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    v = (v << 6) | (b(k + i) & 0x3F);
  }
  if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000) || v > 0x10FFFF ||
      (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  return static_cast<int>(n);
}

// Windows-1252 bytes 0x80..0x9F; 0 where the code page defines none.
const std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const char* kHex = "0123456789ABCDEF";

}  // namespace

TextReader::TextReader(std::istream& in, const std::string& encoding)
    : in_(in), forced_(encoding) {
  found_ = "UTF-8";
}

// Returns false so that decode can fail in one statement. Text already appended to the caller's
// string stays there.
bool TextReader::fail(const std::string& why) {
  failed_ = true;
  why_ = why;
  raw_.clear();
  return false;
}

void TextReader::count(char c) {
  if (c == '\n') {
    // CRLF is one line end: the CR has counted it. The flag is a member, so the pair may also be
    // split between two pieces.
    if (!after_cr_) ++line_;
    after_cr_ = false;
  } else if (c == '\r') {
    ++line_;
    after_cr_ = true;
  } else {
    after_cr_ = false;
  }
}

bool TextReader::more(std::string* out) {
  if (failed_) return false;
  const std::size_t before = out->size();
  // A block may yield no text, such as a byte-order mark alone or half a character, so reading
  // goes on until *out grows or the input ends.
  while (out->size() == before) {
    if (!end_) {
      char buf[65536];
      in_.read(buf, sizeof buf);
      const std::streamsize n = in_.gcount();
      raw_.append(buf, static_cast<std::size_t>(n));
      if (!in_) end_ = true;
    }
    if (!decode(out)) return false;
    if (end_ && raw_.empty()) break;
  }
  return out->size() > before;
}

bool TextReader::decode(std::string* out) {
  const auto starts = [&](const char* p, std::size_t n) { return raw_.compare(0, n, p, n) == 0; };
  if (mode_ == Mode::start) {
    // Three bytes are needed to tell the longest mark. Returning true with nothing decoded makes
    // more() read again; at the end of the input a shorter file is judged as it stands.
    if (raw_.size() < 3 && !end_) return true;
    if (forced_.empty() && raw_.size() >= 2 && (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2))) {
      mode_ = starts("\xFF\xFE", 2) ? Mode::utf16le : Mode::utf16be;
      found_ = mode_ == Mode::utf16le ? "UTF-16LE" : "UTF-16BE";
      raw_.erase(0, 2);
    } else if (forced_ != "windows-1252" && raw_.size() >= 3 && starts("\xEF\xBB\xBF", 3)) {
      mode_ = Mode::utf8;
      strict_utf8_ = true;
      found_ = "UTF-8 with byte-order mark";
      raw_.erase(0, 3);
    } else if (forced_ == "windows-1252") {
      mode_ = Mode::cp1252;
      found_ = "Windows-1252";
    } else if (forced_ == "utf-8") {
      mode_ = Mode::utf8;
      strict_utf8_ = true;
    } else {
      mode_ = Mode::ascii;
    }
  }
  std::size_t k = 0;
  const std::size_t n = raw_.size();
  auto nul = [&]() {
    return fail("line " + std::to_string(line_) +
                ": a NUL byte: not a text table (a UTF-16 file without its byte-order mark?)");
  };
  if (mode_ == Mode::utf16le || mode_ == Mode::utf16be) {
    const bool little = mode_ == Mode::utf16le;
    auto unit = [&](std::size_t i) -> std::uint32_t {
      const auto a = static_cast<unsigned char>(raw_[i]), b = static_cast<unsigned char>(raw_[i + 1]);
      return little ? (a | (b << 8)) : ((a << 8) | b);
    };
    // An odd last byte stays in raw_ until its other half arrives.
    for (; k + 1 < n; k += 2) {
      std::uint32_t u = unit(k);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (k + 3 >= n && !end_) break;  // its pair may come with the next piece
        if (k + 3 < n) {
          const std::uint32_t lo = unit(k + 2);
          if (lo >= 0xDC00 && lo <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The steps below skip the
            // first unit of the pair, and the loop's own step skips the second.
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            k += 2;
            offset_ += 2;
          }
        }
      }
      // Reached by a low surrogate met first, and by a high one whose next unit is no low
      // surrogate or is cut off by the end of the input.
      if (u >= 0xD800 && u <= 0xDFFF)
        return fail("a lone UTF-16 surrogate at byte " + std::to_string(offset_));
      if (u == 0) return nul();
      if (u < 0x80) count(static_cast<char>(u));
      put_utf8(u, out);
      offset_ += 2;
    }
    raw_.erase(0, k);
    if (end_ && !raw_.empty()) return fail("a UTF-16 file of an odd number of bytes");
    return true;
  }
  for (; k < n;) {
    const unsigned char c = static_cast<unsigned char>(raw_[k]);
    if (c == 0) return nul();
    if (c < 0x80) {
      count(static_cast<char>(c));
      *out += static_cast<char>(c);
      ++k;
      continue;
    }
    if (mode_ == Mode::cp1252) {
      std::uint32_t u = c;
      // From 0xA0 up, a Windows-1252 byte equals its code point; only 0x80..0x9F need the table.
      if (c <= 0x9F) {
        u = kCp1252High[c - 0x80];
        if (u == 0) {
          const char hex[3] = {kHex[c >> 4], kHex[c & 15], 0};
          return fail("line " + std::to_string(line_) + ": byte 0x" + hex +
                      " is neither UTF-8 nor a character of Windows-1252");
        }
      }
      put_utf8(u, out);
      ++k;
      continue;
    }
    const int len = utf8_length(raw_, k);
    if (len < 0 && !end_) break;  // the rest of the sequence comes with the next piece
    if (len > 0) {
      // From here on a bad sequence is an error, not a reason to fall back: text has already been
      // handed out as UTF-8.
      if (mode_ == Mode::ascii) mode_ = Mode::utf8;
      out->append(raw_, k, static_cast<std::size_t>(len));
      k += static_cast<std::size_t>(len);
      continue;
    }
    if (mode_ == Mode::ascii) {
      // The first byte beyond ASCII is no UTF-8: the file is Windows-1252.
      mode_ = Mode::cp1252;
      found_ = "Windows-1252";
      // k has not moved, so the same byte is decoded again as Windows-1252. What went out before
      // was pure ASCII, alike in both encodings.
      continue;
    }
    if (strict_utf8_)
      return fail("line " + std::to_string(line_) + ": bytes that are not UTF-8" +
                  (found_ == "UTF-8 with byte-order mark" ? " after a UTF-8 byte-order mark" : ""));
    return fail("line " + std::to_string(line_) +
                ": bytes that are not UTF-8, in a file whose first bytes beyond ASCII were "
                "UTF-8 (--encoding windows-1252 reads every byte as Windows-1252)");
  }
  raw_.erase(0, k);
  return true;
}

Records::Records(Source source, char sep) : source_(std::move(source)), sep_(sep) {}

// Refills only when the wanted char is not in buf_, dropping the consumed bytes first so that the
// buffer does not grow with the text. The unsigned cast keeps bytes from 0x80 up apart from the -1
// of the end.
int Records::peek(std::size_t ahead) {
  while (at_ + ahead >= buf_.size()) {
    if (end_) return -1;
    buf_.erase(0, at_);
    at_ = 0;
    if (!source_(&buf_)) end_ = true;
  }
  return static_cast<unsigned char>(buf_[at_ + ahead]);
}

// row_ advances once a record, not once a line, so line ends inside quotes do not shift the
// numbers of later rows.
bool Records::next(std::vector<std::string>* rec, int* row) {
  rec->clear();
  if (failed_ || peek(0) < 0) return false;
  *row = row_;
  std::string cell;
  bool quoted = false;      // inside a quoted cell
  bool was_quoted = false;  // the cell began with a quote
  int quote_row = 0;
  std::size_t size = 0;
  for (;;) {
    const int ch = peek(0);
    if (ch < 0) {
      if (quoted) {
        failed_ = true;
        row_ = quote_row;
        why_ = "row " + std::to_string(quote_row) + ": a quote that is never closed";
        return false;
      }
      if (cell.empty() && rec->empty()) return false;
      rec->push_back(cell);
      ++row_;
      return true;
    }
    const char c = static_cast<char>(ch);
    ++at_;
    // The record's bytes, its line end aside.
    if ((quoted || (c != '\n' && c != '\r')) && ++size > kMaxRecord) {
      failed_ = too_long_ = true;
      why_ = "row " + std::to_string(row_) + " is longer than " + std::to_string(kMaxRecord) +
             " bytes" +
             (quoted ? " (a quote opened in row " + std::to_string(quote_row) + " never closed?)"
                     : "");
      return false;
    }
    if (quoted) {
      if (c == '"') {
        // A doubled quote stands for one: "a""b" reads as a"b. peek refills if needed, so the pair
        // may straddle two pieces.
        if (peek(0) == '"') {
          cell += '"';
          ++at_;
        } else {
          quoted = false;
        }
      } else if (c == '\r') {
        // CR and CRLF inside quotes are both stored as a single LF.
        cell += '\n';
        if (peek(0) == '\n') ++at_;
      } else {
        cell += c;
      }
      continue;
    }
    // A quote opens a quoted cell only at its beginning; in 5" it is an ordinary character.
    if (c == '"' && cell.empty() && !was_quoted) {
      quoted = true;
      was_quoted = true;
      quote_row = row_;
    } else if (c == sep_) {
      rec->push_back(cell);
      cell.clear();
      was_quoted = false;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && peek(0) == '\n') ++at_;
      // A blank line therefore gives a record of one empty cell, which keeps record k on row k +
      // 1.
      rec->push_back(cell);
      ++row_;
      return true;
    } else {
      cell += c;
    }
  }
}

bool decode_text(const std::string& bytes, const std::string& encoding, std::string* utf8,
                 std::string* found, std::string* why) {
  std::istringstream in(bytes);
  TextReader r(in, encoding);
  utf8->clear();
  while (r.more(utf8)) {
  }
  *found = r.found();
  if (r.failed()) *why = r.why();
  return !r.failed();
}

bool split_records(const std::string& s, char sep, std::vector<std::vector<std::string>>* rows,
                   std::string* why) {
  rows->clear();
  bool given = false;
  Records r(
      [&](std::string* out) {
        // The source hands over the whole text on its first call and reports the end on the next.
        if (given) return false;
        given = true;
        *out += s;
        return !s.empty();
      },
      sep);
  std::vector<std::string> rec;
  int row = 0;
  while (r.next(&rec, &row)) rows->push_back(rec);
  if (r.failed()) *why = r.why();
  return !r.failed();
}

std::string column_name(int k) {
  std::string n;
  // Letters come out last first, in a base 26 without a zero, hence the v - 1. For k = 27, v = 28
  // gives B, then v = 1 gives A: "AB".
  for (int v = k + 1; v > 0; v = (v - 1) / 26)
    n.insert(n.begin(), static_cast<char>('A' + (v - 1) % 26));
  return n;
}

}  // namespace gvt
