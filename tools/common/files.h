// The files of the companion programs: every output checked against every
// input before anything is written, and every read, write, flush and close
// checked, each failure one line naming the program, the file and why.
#pragma once

#include <cstdio>
#include <streambuf>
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

// Every file of a run, before anything is read or written: no name holds a
// control character, no output is a directory, no output is an input, no
// two outputs are one file (by device and inode when they exist, by their
// absolute names when not), the standard output ("-") included.  The
// first message that refuses one, else "".
std::string check_files(const std::vector<Input>& inputs, const std::vector<Input>& outputs);

// A name as a message shows it: a control character escaped as C writes it
// (\n, \t, \r, \e for ESC, \xHH for the others).
std::string shown_name(const std::string& name);

// A file name holding a control character (a line end, a tab, ESC, ...):
// the message that refuses it, the name shown escaped; else "".  role says
// what the file is ("table", "deck").
std::string bad_name(const std::string& name, const std::string& role);

// "a directory", "a FIFO", "a character device", ...: what a file is that
// is not a regular one (st_mode); "" for a regular file.
std::string kind_of(unsigned mode);

// The names through which a program reads a descriptor it was given
// ("/dev/stdin", "/dev/fd/N", "/proc/self/fd/N"): read as a stream, a pipe
// or a terminal, where another name must be a regular file.
bool is_descriptor_name(const std::string& name);

// An output path that names a directory: the message that refuses it, else "".
std::string is_directory(const std::string& output);

// Opens a file to be read; nullptr with the message in why.  A name with a
// control character is refused, and so is anything but a regular file (a
// directory, a FIFO, a device: "is a FIFO, not a file", "not a report" with
// what "report"), found without blocking on a FIFO; a descriptor name
// (is_descriptor_name) may be a pipe or a terminal.
std::FILE* open_in(const std::string& path, std::string* why, const char* what = "file");

// Reads a whole file; false with the message in why (a directory is named
// as one).
bool read_file(const std::string& path, std::string* text, std::string* why,
               const char* what = "file");

// A file written whole: created or emptied, written, flushed and closed,
// every step checked; false with the message in why.
bool write_file(const std::string& path, const std::string& text, std::string* why);

// The rest of from written to to, in blocks; false, with errno set, when a
// read or a write failed.
bool copy_stream(std::FILE* from, std::FILE* to);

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

// A stream buffer that writes through an OutFile, which records the first
// failure for close_out to report: for a writer that takes a std::ostream.
class OutFileBuf : public std::streambuf {
 public:
  explicit OutFileBuf(OutFile& f) : f_(f) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    f_.put(&ch, 1);
    return f_.failed ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* p, std::streamsize n) override {
    f_.put(p, static_cast<std::size_t>(n));
    return f_.failed ? 0 : n;
  }

 private:
  OutFile& f_;
};

// A stream buffer that reads a FILE*, for a reader that takes a
// std::istream: the file opened once, by open_in, with its checks.
class InFileBuf : public std::streambuf {
 public:
  explicit InFileBuf(std::FILE* f) : f_(f) {}
  bool failed() const { return std::ferror(f_) != 0; }  // a read failed (errno says why)

 protected:
  int_type underflow() override {
    const std::size_t n = std::fread(buf_, 1, sizeof buf_, f_);
    if (n == 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  std::FILE* f_;
  char buf_[1 << 16];
};

// Opens a file for writing (emptied); false with why.
bool open_out(OutFile& f, const std::string& path, std::string* why);
// Flushes and closes, and tells whether every byte reached the file.
bool close_out(OutFile& f, std::string* why);

// An output written whole or not at all: a regular file is written under a
// hidden name in its directory (".NAME.XXXXXX", with the permissions the file
// has or would get) and renamed to its name by commit; a reader never sees
// half of it, and a write that fails leaves the file as it was.  "-" is the
// standard output, and an existing device or FIFO is written in place (it
// cannot be renamed onto; a FIFO that nothing reads is refused, not waited on).  A symbolic link is followed: the file it names
// is replaced, the link kept.
struct Staged {
  std::string path;  // the name it gets ("-": the standard output)
  std::string temp;  // the hidden name it is written under, "" when none (or renamed)
  OutFile f;         // the file written; its path is the name messages give
  bool to_stdout = false;  // temp is copied to the standard output, not renamed
};

// Opens the output; false with why.
bool stage(Staged& s, const std::string& path, std::string* why);
// The standard output written whole or not at all: the text waits in a
// hidden file of $TMPDIR (else /tmp) and is copied out when committed, for
// a program that writes it piece by piece and may yet fail; false with why.
bool stage_for_stdout(Staged& s, std::string* why);
// Flushes and closes it (the standard output flushed only), not yet renamed:
// so that a thousand outputs need not be open at once; false with why.
bool finish(Staged& s, std::string* why);
// Flushes and closes it and renames it to its name; false with why (the
// hidden file is removed then).
bool commit(Staged& s, std::string* why);
// Closes and removes the hidden file of an output not committed.
void discard(Staged& s);
void discard(std::vector<Staged>& outs);
// The outputs closed, then renamed, only when every one is whole; false
// with why (the first failure; every hidden file removed).  A rename that
// fails after others (a name is checked for its length when staged, so
// only a directory changed meanwhile) leaves those in place.
bool commit_all(std::vector<Staged>& outs, std::string* why);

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
