// Small builders of hand-set states for the unit tests: names as cards give
// them, the limits MAIN stores, and reactions of species and minerals.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "data/STATE.h"

// An 8-character name, blank-padded as a card gives it.
inline Name nm(const char* s) {
  Name n;
  n.fill(' ');
  std::memcpy(n.data(), s, std::min<std::size_t>(std::strlen(s), n.size()));
  return n;
}

// A fresh state with the limits MAIN stores at the start of a run.
inline std::unique_ptr<State> limits() {
  auto st = std::make_unique<State>();
  st->MAXEL = 30;
  st->NFSP = 31;
  st->MAXSP = 250;
  return st;
}

// One component of a reaction: species (or master species) k, coefficient c.
struct Comp {
  int k;
  R4 c;
};

// The formation reaction of species I.
// A species' reaction and a mineral's (below) are set the same way into different fields (LSP, CSP;
// LSPMN, CSPMN), as READ reads them.
inline void reaction(State& st, int I, std::initializer_list<Comp> comps) {
  st.NCOMP[I] = static_cast<I2>(comps.size());
  int J = 0;
  for (const Comp& c : comps) {
    ++J;
    st.LSP(I, J) = static_cast<I2>(c.k);
    st.CSP(I, J) = c.c;
  }
}

// The reaction of mineral P as read from its cards; NMIN covers P.
inline void mineral_reaction(State& st, int P, std::initializer_list<Comp> comps) {
  st.NSPMN[P] = static_cast<I2>(comps.size());
  int J = 0;
  for (const Comp& c : comps) {
    ++J;
    st.LSPMN(P, J) = static_cast<I2>(c.k);
    st.CSPMN(P, J) = c.c;
  }
  if (st.NMIN < P) st.NMIN = static_cast<I2>(P);
}
