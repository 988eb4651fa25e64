// A scratch directory of one test: made fresh under the temporary
// directory, removed with all it holds at the end.  enter() makes it the
// current directory until then.
#pragma once

#include <filesystem>
#include <string>

class Scratch {
 public:
  explicit Scratch(const std::string& tag = "gelvarn");  // $TMPDIR/<tag>-XXXXXX
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string dir;       // "" when it could not be made
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Writes text to dir/name (binary, exactly), making the folders of name.
  void put(const std::string& name, const std::string& text) const;
  void enter();

 private:
  std::filesystem::path home_;   // the current directory before enter()
};

// Writes text to a file (binary, exactly).
void put_file(const std::string& path, const std::string& text);
