// Reading back the CSV tables of the tools in tests: RFC 4180 records with
// CRLF line ends, and rows looked up by their header's names.
#pragma once

#include <map>
#include <string>
#include <vector>

// The records of a CSV text, its fields unquoted.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& t) {
  std::vector<std::vector<std::string>> rows(1);
  std::string f;
  bool q = false;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char c = t[k];
    if (q) {
      if (c == '"' && k + 1 < t.size() && t[k + 1] == '"') {
        f += '"';
        ++k;
      } else if (c == '"') {
        q = false;
      } else {
        f += c;
      }
    } else if (c == '"') {
      q = true;
    } else if (c == ',') {
      rows.back().push_back(f);
      f.clear();
    } else if (c == '\r' && k + 1 < t.size() && t[k + 1] == '\n') {
      rows.back().push_back(f);
      f.clear();
      rows.emplace_back();
      ++k;
    } else {
      f += c;
    }
  }
  rows.pop_back();  // after the last line end
  return rows;
}

// The rows after the header, each a map from the header's names to its
// fields (a row shorter than the header lacks the names past its end).
inline std::vector<std::map<std::string, std::string>> csv_rows(const std::string& t) {
  const auto rows = parse_csv(t);
  std::vector<std::map<std::string, std::string>> out;
  for (std::size_t j = 1; j < rows.size(); ++j) {
    std::map<std::string, std::string> m;
    for (std::size_t k = 0; k < rows[j].size() && k < rows[0].size(); ++k)
      m[rows[0][k]] = rows[j][k];
    out.push_back(m);
  }
  return out;
}
