// The reader's copies of the program's format texts (tools/tables/report_texts.h)
// against the program's sources: every entry must stand verbatim among the
// texts that the program gives to gelvarn::format, so that a format text changed at
// its call site fails here, naming the entry, instead of leaving reports
// that gelvarn-tables no longer reads.
#include "tools/tables/report_texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The entries that are not copies of a program text, each the last record
// of one (see its comment in the table).
const std::set<std::string_view> kNotCopies = {"STARS"};

// The sources of gelvarn and gelvarn_lib, as the build lists them.
std::vector<std::string> program_sources() {
  std::vector<std::string> files;
  std::stringstream list(GELVARN_PROGRAM_SOURCES);
  for (std::string f; std::getline(list, f, '|');) {
    if (f.empty()) continue;
    if (f[0] != '/') f = std::string(GELVARN_SOURCE_DIR) + "/" + f;
    files.push_back(f);
  }
  return files;
}

// One token of C++ source: a word, a string literal (its value, adjacent
// literals joined) or another character.  Comments, character literals and
// numbers (which may hold a ' as a digit separator) are passed over.
struct Token {
  enum Kind { WORD, STRING, PUNCT } kind;
  std::string text;
};

std::vector<Token> tokens(const std::string& s) {
  std::vector<Token> out;
  std::size_t k = 0;
  const std::size_t n = s.size();
  auto string_value = [&](char quote) {  // s[k] is the opening quote
    std::string v;
    for (++k; k < n && s[k] != quote; ++k) {
      if (s[k] != '\\' || k + 1 >= n) {
        v += s[k];
        continue;
      }
      const char e = s[++k];
      v += e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
    }
    ++k;  // the closing quote
    return v;
  };
  auto add_string = [&](std::string v) {
    if (!out.empty() && out.back().kind == Token::STRING) out.back().text += v;
    else out.push_back({Token::STRING, std::move(v)});
  };
  while (k < n) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    if (std::isspace(c)) {
      ++k;
    } else if (s.compare(k, 2, "//") == 0) {
      k = s.find('\n', k);
      if (k == std::string::npos) k = n;
    } else if (s.compare(k, 2, "/*") == 0) {
      k = s.find("*/", k + 2);
      k = k == std::string::npos ? n : k + 2;
    } else if (std::isdigit(c)) {
      while (k < n && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '.' ||
                       s[k] == '\'' || s[k] == '_'))
        ++k;
    } else if (std::isalpha(c) || c == '_') {
      const std::size_t b = k;
      while (k < n && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
      const std::string w = s.substr(b, k - b);
      if (k < n && s[k] == '"' && !w.empty() && w.back() == 'R') {  // R"d( ... )d"
        const std::size_t open = s.find('(', k);
        if (open == std::string::npos) break;  // cut short: the source ends
        std::string close = ")";
        close.append(s, k + 1, open - k - 1).push_back('"');
        const std::size_t end = s.find(close, open);
        if (end == std::string::npos) break;
        add_string(s.substr(open + 1, end - open - 1));
        k = end + close.size();
      } else if (k < n && s[k] == '"' && (w == "u8" || w == "u" || w == "U" || w == "L")) {
        add_string(string_value('"'));
      } else {
        out.push_back({Token::WORD, w});
      }
    } else if (c == '"') {
      add_string(string_value('"'));
    } else if (c == '\'') {
      string_value('\'');
    } else {
      out.push_back({Token::PUNCT, std::string(1, s[k++])});
    }
  }
  return out;
}

// Every format text of the program: the literal that opens a call of gelvarn::format.
std::set<std::string> program_texts(const std::vector<std::string>& files) {
  std::set<std::string> texts;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read the program source " << f;
    std::stringstream all;
    all << in.rdbuf();
    const std::vector<Token> t = tokens(all.str());
    for (std::size_t k = 0; k + 2 < t.size(); ++k)
      if (t[k].kind == Token::WORD && t[k].text == "format" && t[k + 1].text == "(" &&
          t[k + 2].kind == Token::STRING)
        texts.insert(t[k + 2].text);
  }
  return texts;
}

// The program text nearest to a text (the longest common start), to show
// where an entry parts from the line it was copied from.
std::string nearest(const std::set<std::string>& texts, std::string_view fmt) {
  std::string best;
  std::size_t most = 0;
  for (const std::string& t : texts) {
    std::size_t k = 0;
    while (k < t.size() && k < fmt.size() && t[k] == fmt[k]) ++k;
    if (k > most) most = k, best = t;
  }
  return best.empty() ? "(none)" : "\"" + best + "\" (they part at column " +
                                       std::to_string(most + 1) + ")";
}

TEST(ReportTexts, TheTokensOfASource) {
  const std::vector<Token> t = tokens(
      "static const Format F = format(  // the heading\n"
      "    \" (1X,'A\\\"B'\" /* joined */ \",I3)\");\n"
      "char q = '\"'; int n = 1'000; auto r = R\"x(format(\" (no)\"))x\";");
  std::vector<std::string> strings;
  for (const Token& k : t)
    if (k.kind == Token::STRING) strings.push_back(k.text);
  const std::vector<std::string> want = {" (1X,'A\"B',I3)", "format(\" (no)\")"};
  EXPECT_EQ(strings, want);
}

TEST(ReportTexts, EveryEntryIsAFormatTextOfTheProgram) {
  const std::vector<std::string> files = program_sources();
  ASSERT_FALSE(files.empty()) << "the build names no program sources";
  const std::set<std::string> texts = program_texts(files);
  ASSERT_GE(texts.size(), std::size(gvt::kReportTexts))
      << "fewer format texts in the program's sources than entries in the table";

  for (const gvt::ReportText& e : gvt::kReportTexts) {
    if (kNotCopies.count(e.name) != 0) {
      EXPECT_FALSE(e.copy) << "entry " << e.name << " is exempted here but not marked kNotACopy";
      // It is the last record of a program text: what follows its last '/'.
      const bool framed = e.fmt.starts_with(" (") && e.fmt.ends_with(")");
      std::string tail = "/";
      tail += e.fmt.substr(2);
      bool found = false;
      for (const std::string& t : texts) found = found || (framed && t.ends_with(tail));
      if (!found)
        ADD_FAILURE() << "entry " << e.name << " \"" << e.fmt
                      << "\" is not the last record of a format text of the program";
      continue;
    }
    EXPECT_TRUE(e.copy) << "entry " << e.name
                        << " is marked kNotACopy but not exempted in report_texts_test.cpp";
    if (texts.count(std::string(e.fmt)) == 0)
      ADD_FAILURE() << "entry " << e.name << " of tools/tables/report_texts.h, \"" << e.fmt
                    << "\", is not a format text of the program; the nearest is "
                    << nearest(texts, e.fmt);
  }
}

}  // namespace
