// Encodings and records of a spreadsheet export; see sheet.h.
#include "tools/sheet.h"

#include <cstdint>

namespace gvt {

namespace {

// Turns the raw bytes of an exported sheet into UTF-8, then cuts that text into records of cells.
// decode_text picks the encoding from a byte-order mark, the caller's choice or a check of the
// whole body, and passes UTF-16 and Windows-1252 bytes to converters that write code points
// through put_utf8. split_records expects the decoded text: no byte of a multi-byte UTF-8
// character equals an ASCII quote, line end or separator, so it can test single bytes. Both return
// false with a reason in *why, and the output may then be partly filled.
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

// The length of the UTF-8 sequence at s[k], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8_length(const std::string& s, std::size_t k) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(k);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t v = 0;
  // 0xC0 and 0xC1 are left out because they could only start an overlong form of a value below
  // 0x80.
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
  // A sequence cut short by the end of the text is refused before the loop reads its continuation
  // bytes.
  if (k + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(k + i) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(k + i) & 0x3F);
  }
  // The lead byte does not settle validity: E0 80 AF gives v = 0x2F, which needs one byte, and F4
  // 90 80 80 gives 0x110000, past the last code point.
  if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000) || v > 0x10FFFF ||
      (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  return n;
}

// The line (from 1) of byte k, for messages.
int line_of(const std::string& s, std::size_t k) {
  int line = 1;
  // The CR of a CRLF is not counted, since its LF counts for the pair; a lone CR counts by itself.
  for (std::size_t i = 0; i < k && i < s.size(); ++i)
    if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) ++line;
  return line;
}

// Windows-1252 bytes 0x80..0x9F; 0 where the code page defines none.
const std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool from_cp1252(const std::string& s, std::string* out, std::string* why) {
  out->clear();
  for (std::size_t k = 0; k < s.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    // Outside 0x80..0x9F the byte value is already the code point; inside, 0x80 becomes U+20AC
    // through the table.
    std::uint32_t u = c;
    if (c >= 0x80 && c <= 0x9F) {
      u = kCp1252High[c - 0x80];
      if (u == 0) {
        char hex[8];
        static const char* d = "0123456789ABCDEF";
        hex[0] = d[c >> 4];
        hex[1] = d[c & 15];
        hex[2] = 0;
        *why = "line " + std::to_string(line_of(s, k)) + ": byte 0x" + hex +
               " is neither UTF-8 nor a character of Windows-1252";
        return false;
      }
    }
    put_utf8(u, out);
  }
  return true;
}

bool from_utf16(const std::string& s, bool little, std::string* out, std::string* why) {
  out->clear();
  // An even size lets unit(k) read s[k + 1] at every step of the loop.
  if (s.size() % 2 != 0) {
    *why = "a UTF-16 file of an odd number of bytes";
    return false;
  }
  auto unit = [&](std::size_t k) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(s[k]), b = static_cast<unsigned char>(s[k + 1]);
    return little ? (a | (b << 8)) : ((a << 8) | b);
  };
  for (std::size_t k = 0; k < s.size(); k += 2) {
    std::uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 3 < s.size()) {
      const std::uint32_t lo = unit(k + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The extra step of k passes over the low half.
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        k += 2;
      }
    }
    // Catches both a high half with no low half after it and a low half standing first; a joined
    // pair is above this range.
    if (u >= 0xD800 && u <= 0xDFFF) {
      *why = "a lone UTF-16 surrogate at byte " + std::to_string(k);
      return false;
    }
    put_utf8(u, out);
  }
  return true;
}

}  // namespace

bool decode_text(const std::string& bytes, const std::string& encoding, std::string* utf8,
                 std::string* found, std::string* why) {
  const auto starts = [&](const char* p, std::size_t n) { return bytes.compare(0, n, p, n) == 0; };
  // A UTF-16 mark counts only when the caller named no encoding.
  if (encoding.empty() && bytes.size() >= 2 && (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2))) {
    const bool little = starts("\xFF\xFE", 2);
    *found = little ? "UTF-16LE" : "UTF-16BE";
    return from_utf16(bytes.substr(2), little, utf8, why);
  }
  std::string body = bytes;
  bool bom = false;
  if (encoding != "windows-1252" && starts("\xEF\xBB\xBF", 3)) {
    body = bytes.substr(3);
    bom = true;
  }
  // NUL is valid UTF-8, so the check further down would let it through.
  if (body.find('\0') != std::string::npos) {
    *why = "line " + std::to_string(line_of(body, body.find('\0'))) +
           ": a NUL byte (a UTF-16 file without its byte-order mark?)";
    return false;
  }
  if (encoding == "windows-1252") {
    *found = "Windows-1252";
    return from_cp1252(body, utf8, why);
  }
  std::size_t bad = std::string::npos;
  for (std::size_t k = 0; k < body.size();) {
    const std::size_t n = utf8_length(body, k);
    if (n == 0) {
      bad = k;
      break;
    }
    k += n;
  }
  if (bad == std::string::npos) {
    *utf8 = body;
    *found = bom ? "UTF-8 with byte-order mark" : "UTF-8";
    return true;
  }
  // Windows-1252 is a fallback for undeclared text only: a caller's "utf-8" or a UTF-8 mark makes
  // a bad byte an error. Otherwise the whole body is read again as Windows-1252, not just the bad
  // bytes.
  if (encoding == "utf-8" || bom) {
    *why = "line " + std::to_string(line_of(body, bad)) + ": bytes that are not UTF-8" +
           (bom ? " after a UTF-8 byte-order mark" : "");
    return false;
  }
  *found = "Windows-1252";
  return from_cp1252(body, utf8, why);
}

bool split_records(const std::string& s, char sep, std::vector<std::vector<std::string>>* rows,
                   std::string* why) {
  rows->clear();
  std::vector<std::string> rec;
  std::string cell;
  bool quoted = false;      // inside a quoted cell
  bool was_quoted = false;  // the cell began with a quote
  // row counts records, not text lines, so a line end inside quotes does not advance it and
  // messages match the spreadsheet's rows.
  int row = 1, quote_row = 0;
  auto end_record = [&]() {
    rec.push_back(cell);
    rows->push_back(rec);
    rec.clear();
    cell.clear();
    was_quoted = false;
    ++row;
  };
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char c = s[k];
    if (quoted) {
      if (c == '"') {
        if (k + 1 < s.size() && s[k + 1] == '"') {
          cell += '"';
          ++k;
        } else {
          quoted = false;
        }
      } else if (c == '\r') {
        // Line ends inside a quoted cell are all stored as LF, whether they came as CR, CRLF or
        // LF.
        cell += '\n';
        if (k + 1 < s.size() && s[k + 1] == '\n') ++k;
      } else {
        cell += c;
      }
      continue;
    }
    // A quote opens a quoted cell only at the cell's start; elsewhere it is plain text. was_quoted
    // keeps a cell that opened and closed empty from opening again, and text after the closing
    // quote joins the cell.
    if (c == '"' && cell.empty() && !was_quoted) {
      quoted = true;
      was_quoted = true;
      quote_row = row;
    } else if (c == sep) {
      rec.push_back(cell);
      cell.clear();
      was_quoted = false;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && k + 1 < s.size() && s[k + 1] == '\n') ++k;
      end_record();
    } else {
      cell += c;
    }
  }
  if (quoted) {
    *why = "row " + std::to_string(quote_row) + ": a quote that is never closed";
    return false;
  }
  // Ends a last row that has no line end; after a final line end both are empty and no extra row
  // is made.
  if (!cell.empty() || !rec.empty()) end_record();
  return true;
}

std::string column_name(int k) {
  std::string n;
  // There is no zero digit, hence the v - 1: k = 26 gives v = 27, writes A, goes on with v = 1 and
  // writes A again, for "AA".
  for (int v = k + 1; v > 0; v = (v - 1) / 26)
    n.insert(n.begin(), static_cast<char>('A' + (v - 1) % 26));
  return n;
}

}  // namespace gvt
