// The columns of a table of water analyses, recognised by their headers:
// the sample id, pH, temperature, pe or Eh, density, and the constituents
// by element symbol or name or by the form a laboratory reports (SO4,
// NO3-N, alkalinity as CaCO3, ...), each with its unit.
#pragma once

#include <string>
#include <vector>

namespace gvt {

enum class Quantity { unknown, id, ph, temperature, pe, eh, density, constituent };

// What a concentration is counted in, and per what.
enum class Measure { mass, amount, charge };  // mg, mmol, meq
enum class Basis { per_litre, per_kg_solution, per_kg_water };

struct Unit {
  std::string name;  // as messages write it: "mg/L", "µmol/L", "ppm"
  Measure measure = Measure::mass;
  Basis basis = Basis::per_litre;
  double scale = 1;  // times the value: mg, mmol or meq per L or kg
};

struct Column {
  Quantity what = Quantity::unknown;
  int id_rank = 0;  // id: 1 sample, 2 id, 3 station, 4 well or site (lowest wins)
  int prefer = 1;   // among columns of one quantity: 2 field, in situ, dissolved;
                    // 1 plain; 0 laboratory, total (highest wins, then the first)
  // A constituent.
  std::string symbol;     // element symbol (Ca, S, N), or a data-file element name
  std::string species;    // what of the element: "" all of it, "NO3", "NO2", "NH4"
                          // (nitrogen species), "ALK", "HCO3", "CO3" (alkalinity)
  std::string form;       // what a mass or amount is of: "Ca", "SO4", "N", "CaCO3";
                          // "" for an alkalinity that names none
  bool state = false;     // the header names one redox form of the element (Fe2+,
                          // Fe(III), NO3, NH4, SO4, S2-, As(V)), not its total
  int valence = 0;        // state: the element's valence in that form (+2, -3, +6, -2)
  bool has_unit = false;  // the header gives a unit
  Unit unit;
  // temperature: deg C = value * scale + offset; Eh: volts = value * scale;
  // density: g/cm3 = value * scale.
  double scale = 1, offset = 0;
  std::string why;     // unknown: what was not understood
  bool named = false;  // unknown: the name was known, something the header adds was not
};

// The column a header names.  extra are element names of the data file
// that the tool's own table does not hold (a column of that exact name is
// that element, its mass in the data file's gram formula weight).
Column recognise_column(const std::string& header, const std::vector<std::string>& extra = {});

// A unit as written in a header or given by --units ("mg/L", "ug/l",
// "meq/L", "mol/kg", "ppm"), case-blind.  False when it is not one.
bool parse_unit_text(const std::string& text, Unit* unit);

// The formula weight (g/mol) of an element symbol or a form (SO4, NO3,
// HCO3, CaCO3, SiO2, ...) from the standard atomic weights; 0 when the
// tool does not know it.
double formula_weight(const std::string& form);

// Mol of element (or eq of alkalinity, for the alkalinity species) in one
// mol of form, for the constituent symbol/species.
double per_form(const std::string& symbol, const std::string& species, const std::string& form);

// The charge of the ion as which a constituent is counted in meq (0 when
// the ion has no single charge, as iron or phosphate).
int ion_charge(const std::string& symbol, const std::string& species);

// The charge of the ion as which one redox state of an element is counted
// in meq: Fe(II) 2, Fe(III) 3, SO4 2, NO3 1; 0 for a state without one
// ion of a single charge (arsenite, arsenate).
int state_charge(const std::string& symbol, int valence);

// A redox state as messages and titles name it: "Fe(II)", "N(-III)", "S(VI)".
std::string state_name(const std::string& symbol, int valence);

// The element symbol of an element symbol or name ("ca", "Calcium"), ""
// when the tool knows no such element.
std::string element_symbol(const std::string& name);

}  // namespace gvt
