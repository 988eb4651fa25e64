// FMTWALK: the order in which the descriptors of a parsed format are
// processed, left to right, each group as many times as its count says.
// write and readf walk a format with it; at the closing parenthesis of the
// format they stop, or begin a new record and call revert().
#pragma once

#include "format/format.h"

namespace gelvarn {

inline constexpr int kFmtMaxDepth = 8;  // nesting of groups that format accepts

struct FmtWalk {
  const Format& f;
  int i = 0;      // next node
  int depth = 0;  // groups open
  struct Level {
    int start, left;  // the group's node; repetitions still to make
  } stack[kFmtMaxDepth];

  explicit FmtWalk(const Format& fmt) : f(fmt) {}

  // The next descriptor (never a group parenthesis), or nullptr at the
  // closing parenthesis of the format.
  const FmtNode* next() {
    for (;;) {
      if (i == static_cast<int>(f.nodes.size())) return nullptr;
      const FmtNode& n = f.nodes[static_cast<std::size_t>(i)];
      if (n.kind == FmtNode::GROUP) {
        stack[depth++] = {i++, n.rep};
      } else if (n.kind == FmtNode::GROUP_END) {
        if (--stack[depth - 1].left > 0) {
          i = stack[depth - 1].start + 1;
        } else {
          --depth;
          ++i;
        }
      } else {
        ++i;
        return &n;
      }
    }
  }
  // Format reversion: on at the last group opened directly inside the
  // format's parentheses, with its repeat count, or at the start.
  void revert() {
    depth = 0;
    i = f.revert;
  }
};

}  // namespace gelvarn
