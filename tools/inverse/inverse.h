// The data of an inverse model: which phases, in which amounts, and which
// mixture of initial waters turn the initial waters into the final one,
// within the uncertainty of each analysis.
//
// The waters come from a gelvarn report (their element totals, THOR,
// electrical balance, pH and distribution of species); the phases from the
// LOOK MIN and MINERALS blocks of the data file (or of a file of cards):
// each phase's reaction rewritten in master species gives its moles of
// each element per mole of phase, and its operational valences its THOR.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/tables/report.h"

namespace gvt::inv {

constexpr int kMaxElement = 30;   // master species 1..30; elements are 4..30
constexpr int kMaxSpecies = 250;

// A species of the data file: name, charge, operational valence and its
// formation reaction in master species.
struct Species {
  bool known = false;
  std::string name;                       // blanks dropped on the right
  double z = 0, v = 0;                    // charge, operational valence
  std::vector<std::pair<int, double>> comps;  // (master species, coefficient)
};

// A mineral or gas of a LOOK MIN or MINERALS block, its reaction as read
// (species numbers and coefficients, the mineral on the left).
struct Mineral {
  std::string name;                       // the 8-character name, blanks dropped
  std::vector<std::pair<int, double>> comps;
  bool thor_given = false;                // a MINERALS card gives THOR (columns 16-25)
  double thor = 0;                        // THOR of one mole: given, or from the species
  // The reaction in elements, rewritten with the species as they were
  // defined when the block was read (as gelvarn rewrites a mineral once):
  // element number -> moles per mole of mineral.  bad: why it could not be.
  std::map<int, double> elements;
  std::string bad;
  std::string where;                      // file and line of its first card
};

// What the tool reads from a data file (and any file of cards after it).
struct Thermo {
  std::string element[kMaxElement + 1];   // [4..30] element names ("" none)
  Species species[kMaxSpecies + 1];       // [1..250]
  std::vector<Mineral> minerals;          // LOOK MIN then MINERALS entries, in file order
};

// A phase of the model: its stoichiometry in elements and its THOR.
struct Phase {
  std::string name;                       // as the data file names it
  std::string asked;                      // as the command line named it
  std::map<int, double> elements;         // element number -> moles per mole of phase
  double thor = 0;                        // THOR of one mole of phase
  int sign = 0;                           // +1 dissolve only, -1 precipitate only, 0 either
};

// A water: the first solution of a problem of the report.
struct Water {
  int problem = 0;
  std::string title;                      // the problem title
  int line = 0;                           // report line of the solution heading
  std::map<int, double> total;            // element number -> mol/kgw
  double thor = 0;                        // THOR of the solution
  double balance = 0;                     // electrical balance, eq/kgw
  double ph = 0;
  // One unit of the last digit the report prints of the THOR and of the
  // balance: how far each may stand from the value the totals give.
  double thor_digit = 0, balance_digit = 0;
  // Per element: the charge and the operational valence one mole of it
  // carries in this water (see effective_charges).
  std::map<int, double> z, v;
  double beta = 0;                        // -d(electrical balance)/d(pH), eq/kgw per pH unit
};

// The uncertainties: a relative uncertainty of each element total and an
// absolute one of the pH (pH units), with defaults and overrides per
// element and per water (problem number).
struct Uncertainty {
  double all = 0.05;
  double ph = 0.05;
  std::map<std::string, double> element;                  // name -> U, every water
  std::map<int, double> water_all, water_ph;              // problem -> U
  std::map<std::pair<int, std::string>, double> water_element;
  double of(int problem, const std::string& element) const;
  double of_ph(int problem) const;
};

// The question put to the tool.
struct Question {
  std::vector<int> initial;               // problem numbers of the initial waters
  int final_problem = 0;
  std::vector<std::string> phases;        // as given, with their + or - mark
  Uncertainty u;
};

// One solution of the linear program.
struct Solution {
  bool feasible = false;
  double misfit = 0;                      // sum of |adjustment| / uncertainty
  std::vector<double> transfer;           // per phase of the subset, mol/kgw
  std::vector<double> fraction;           // per initial water
  // Per water (initials then final) and element: the adjustment, mol/kgw.
  std::vector<std::map<int, double>> adjust;
  std::vector<double> adjust_ph;          // per water, pH units
};

// A minimal model: its phases (indices into the phase list) and the ranges.
struct Model {
  std::vector<int> phases;
  Solution best;
  std::vector<double> tmin, tmax;         // per phase of the model
  std::vector<double> fmin, fmax;         // per initial water
};

// The whole answer.
struct Answer {
  std::vector<Model> models;
  int lps = 0;                            // linear programs solved
  double seconds = 0;
  // When no model is found: the least misfit with every phase, the
  // adjustments bounded by nothing, and its largest terms.
  bool closest_done = false;
  Solution closest;
};

// The set-up of the linear programs: the waters, the phases, the elements.
struct System {
  std::vector<Water> waters;              // initial waters, then the final one
  std::vector<Phase> phases;
  std::vector<int> elements;              // elements balanced, ascending
  std::vector<int> absent;                // elements of a phase that neither water holds (balanced at nil)
  const Thermo* thermo = nullptr;
  Uncertainty u;
  std::string element_name(int k) const;
};

// Reading the data file's blocks (ELEMENTS, SPECIES, LOOK MIN, MINERALS)
// into th, added to what it holds.  False with why (file and line).
// With phases_only, the LOOK MIN and MINERALS blocks alone.
bool read_thermo(const std::string& path, const std::string& text, Thermo* th,
                 std::string* why, bool phases_only = false);

// The LOOK MIN and MINERALS blocks of the decks of a run, as its report
// echoes them, added to th (a mineral of a deck replaces one of the same
// name).  False with why.
bool read_report_phases(const std::string& report, const std::string& text, Thermo* th,
                        std::string* why);

// The phases named on the command line: a name of the data file's lists
// (case as written, else without regard to case), or a full mineral name;
// a final + dissolves only, - precipitates only.  False with why.
bool find_phases(const Thermo& th, const std::vector<std::string>& names,
                 std::vector<Phase>* phases, std::string* why);

// The full name of a mineral of the data files ("calcite" for Calcite),
// "" when none is known.
std::string full_name(const std::string& name);

// The water of problem n of the report: the first solution of the problem.
// False with why.
bool water_of(const Report& r, int n, const Thermo& th, Water* w, std::string* why);

// The charges and valences one mole of each element carries in a water,
// from its distribution of species (see INVERSE.md).
void effective_charges(const Calc& c, const Thermo& th, Water* w);

// Checks the system (some element of each phase in some water) and lists
// the elements balanced.  False with why.
bool set_up(System* s, std::string* why);

// The linear program for the phases of subset (indices into s.phases):
// least misfit within the uncertainties (bounded false: the adjustments
// unbounded, for the closest misfit).
Solution solve(const System& s, const std::vector<int>& subset, bool bounded = true);

// Minimum and maximum of each transfer and fraction of a model within the
// uncertainties.
void ranges(const System& s, Model* m);

// Every minimal model of the phases, smallest first.
Answer search(const System& s);

// Output: the text listing, the CSV rows, the JSON document.
std::string listing(const System& s, const Answer& a, const std::string& report);
std::string csv(const System& s, const Answer& a);
std::string json(const System& s, const Answer& a, const std::string& report);

}  // namespace gvt::inv
