// The files of the companion programs: every output checked against every
// input before anything is written, and every read, write, flush and close
// checked, each failure one line naming the program, the file and why.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gvt {

// Called first in main: a standard descriptor (0, 1, 2) that is closed is
// opened on /dev/null for reading, so that no file the program opens later
// takes its number: a report opened as descriptor 1 would otherwise be
// the standard output.  Writing to a closed standard output still fails.
void keep_std_fds();

// A file a program reads, and what it is to the program ("input deck",
// "report"), for messages.
struct Input {
  std::string path;
  std::string role;
};

// The path of an output and an input name one file (same device and
// inode, links followed): the message that refuses it, else "".  "-" is
// the standard output, checked when it is a regular file.
std::string clash(const std::string& output, const std::vector<Input>& inputs);

// An output path that names a directory: the message that refuses it, else "".
std::string is_directory(const std::string& output);

// Opens a file to be read, refusing a directory; nullptr with the message
// in why.
std::FILE* open_in(const std::string& path, std::string* why);

// Reads a whole file; false with the message in why (a directory is named
// as one).
bool read_file(const std::string& path, std::string* text, std::string* why);

// A file written whole: created or emptied, written, flushed and closed,
// every step checked; false with the message in why.
bool write_file(const std::string& path, const std::string& text, std::string* why);

// Text on the standard output, written and flushed; false with why.
bool write_stdout(const std::string& text, std::string* why);

// An output written piece by piece: a FILE* with its name and the first
// error met, which close() reports.
struct OutFile {
  std::FILE* fp = nullptr;
  std::string path;
  int err = 0;          // errno of the first failure
  bool failed = false;
  void put(const std::string& s);
  void put(const char* s, std::size_t n);
};

// Opens a file for writing (emptied); false with why.
bool open_out(OutFile& f, const std::string& path, std::string* why);
// Flushes and closes, and tells whether every byte reached the file.
bool close_out(OutFile& f, std::string* why);

// The data file gelvarn reads when none is named, looked for in its
// order: $GELVARN_THM, GELVARN.THM of the current directory, the copy
// installed beside the programs (../share/gelvarn from the executable),
// the source tree's (the program's thm_search).  "" when none can be read.
std::string find_data_file();

// A data file as the tables record it: the file found and its SHA-256, or
// why none ("" found and hash).
struct DataFile {
  std::string found, sha256, why;
};

// The data file a report's heading names, found as the program finds the
// file named with --data (as given, relative to the current directory; a
// bare name also among the shipped data files), and hashed.  With search
// false the name is a path taken as it is.
DataFile hash_data_file(const std::string& name, bool search = true);

// One line on standard error: the program, then what is wrong (the file and
// why), a new line in it written as a blank; returns status.
int error_line(const char* program, std::string what, int status);

// "is a directory", "No such file or directory", ...: why a path could
// not be read or written, from errno.
std::string reason(int err);

}  // namespace gvt
