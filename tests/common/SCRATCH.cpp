/*
 * Makes, fills and removes a test's temporary directory; a failed mkdtemp shows only as an empty
 * dir.
 */
#include "common/SCRATCH.h"

#include <stdlib.h>

#include <fstream>

namespace fs = std::filesystem;

Scratch::Scratch(const std::string& tag) {
  std::string t = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so t then holds the real path.
  if (::mkdtemp(t.data()) != nullptr) dir = t;
}

Scratch::~Scratch() {
  std::error_code ec;
  // Steps out of the directory before removing it; the error_code overloads report failure without
  // throwing from the destructor.
  if (!home_.empty()) fs::current_path(home_, ec);
  if (!dir.empty()) fs::remove_all(dir, ec);
}

void Scratch::put(const std::string& name, const std::string& text) const {
  fs::create_directories(fs::path(path(name)).parent_path());
  put_file(path(name), text);
}

void Scratch::enter() {
  home_ = fs::current_path();
  fs::current_path(dir);
}

void put_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
