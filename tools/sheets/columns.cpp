// Headers of a table of analyses; see columns.h.
//
// A header is read in three steps.  It is folded (case, the micro sign,
// degree signs, super- and subscript digits and charges, accents); the
// parts in brackets, after a comma and after "as" are taken apart; then the
// rest is the name of the quantity, tried whole and then with units and
// words such as "field" or "dissolved" peeled off its ends.  The parts must
// each be understood (a unit, "as" a form, such a word); a header with a
// part that is not is left unrecognised rather than guessed.
#include "tools/sheets/columns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace gvt {

namespace {

// Standard atomic weights, IUPAC 2021 (Prohaska et al., Pure Appl. Chem.
// 94 (2022) 573-600), the abridged values to five figures and the
// conventional values for the elements given as intervals (H, Li, B, C, N,
// O, Mg, Si, S, Cl, Br, Tl).  charge: of the ion as which the element is
// counted in meq (0: no single charge in natural waters).  names: folded
// names in English and a few other languages, "|" between them.
struct Element {
  const char* symbol;
  double weight;
  int charge;
  bool header;  // a column may be named by the symbol alone
  const char* names;
};

// One row an element.
const Element kElements[] = {
    {"H", 1.008, 0, false, ""},
    {"Li", 6.94, 1, true, "lithium|litio"},
    {"Be", 9.0122, 2, true, "beryllium"},
    {"B", 10.81, 0, true, "boron|bor|boro"},
    {"C", 12.011, 0, true, ""},
    {"N", 14.007, 0, true, "nitrogen|stickstoff"},
    {"O", 15.999, 0, false, ""},
    {"F", 18.998, -1, true, "fluoride|fluorid|fluorure|fluorures|fluoruro"},
    {"Na", 22.990, 1, true, "sodium|natrium|sodio"},
    {"Mg", 24.305, 2, true, "magnesium|magnesio"},
    {"Al", 26.982, 0, true, "aluminium|aluminum|aluminio"},
    {"Si", 28.085, 0, true, "silicon|silicium|silicio"},
    {"P", 30.974, 0, true, "phosphorus|phosphor|fosforo"},
    {"S", 32.06, 0, true, "sulfur|sulphur|schwefel|azufre"},
    {"Cl", 35.45, -1, true, "chloride|chlorid|chlorure|chlorures|cloruro"},
    {"K", 39.098, 1, true, "potassium|kalium|potasio"},
    {"Ca", 40.078, 2, true, "calcium|calcio"},
    {"Ti", 47.867, 0, true, "titanium|titan"},
    {"V", 50.942, 0, true, "vanadium"},
    {"Cr", 51.996, 0, true, "chromium|chrom|cromo"},
    {"Mn", 54.938, 2, true, "manganese|mangan|manganeso"},
    {"Fe", 55.845, 0, true, "iron|eisen|fer|hierro"},
    {"Co", 58.933, 2, true, "cobalt|kobalt"},
    {"Ni", 58.693, 2, true, "nickel|niquel"},
    {"Cu", 63.546, 2, true, "copper|kupfer|cuivre|cobre"},
    {"Zn", 65.38, 2, true, "zinc|zink"},
    {"As", 74.922, 0, true, "arsenic|arsen|arsenico"},
    {"Se", 78.971, 0, true, "selenium|selen"},
    {"Br", 79.904, -1, true, "bromide|bromid|bromure|bromures|bromuro"},
    {"Rb", 85.468, 1, true, "rubidium"},
    {"Sr", 87.62, 2, true, "strontium|estroncio"},
    {"Mo", 95.95, 0, true, "molybdenum|molybdan"},
    {"Ag", 107.87, 1, true, "silver|silber|argent|plata"},
    {"Cd", 112.41, 2, true, "cadmium|cadmio"},
    // Tin, iodine and tungsten only by name: SN (sample number), I (ionic
    // strength) and W stand for other things in tables.
    {"Sn", 118.71, 0, false, "zinn|etain|estano"},
    {"Sb", 121.76, 0, true, "antimony|antimon"},
    {"I", 126.90, -1, false, "iodide|iodid|jodid|iodure|iodures|yoduro"},
    {"Cs", 132.91, 1, true, "caesium|cesium"},
    {"Ba", 137.33, 2, true, "barium|bario"},
    {"W", 183.84, 0, false, "tungsten|wolfram"},
    {"Hg", 200.59, 0, true, "mercury|quecksilber|mercure|mercurio"},
    {"Tl", 204.38, 0, true, "thallium"},
    {"Pb", 207.2, 2, true, "lead|blei|plomb|plomo"},
    {"Bi", 208.98, 0, true, "bismuth|bismut"},
    {"Th", 232.04, 0, true, "thorium"},
    {"U", 238.03, 0, true, "uranium|uran|uranio"},
};

const Element* find_symbol(const std::string& s) {
  for (const Element& e : kElements)
    if (s == e.symbol) return &e;
  return nullptr;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(const std::string& s) {
  std::string t = s;
  for (char& c : t) c = lower(c);
  return t;
}

// The redox states that the tool reads columns of, with the charge of the
// ion each is counted as in meq (0: none of a single charge).  A data file
// may offer fewer; analyses.cpp holds the columns against it.
struct Redox {
  const char* symbol;
  int valence;
  int charge;
};
const Redox kRedox[] = {
    {"N", 5, 1},   {"N", 3, 1},   {"N", -3, 1},  // nitrate, nitrite, ammonium
    {"S", 6, 2},   {"S", -2, 2},                 // sulfate, sulfide (S-2)
    {"Fe", 2, 2},  {"Fe", 3, 3},  {"Mn", 2, 2},  {"Mn", 3, 3},
    {"Cu", 2, 2},  {"Cu", 1, 1},  {"As", 5, 0},  {"As", 3, 0},  // arsenate, arsenite
};

const Redox* find_redox(const std::string& symbol, int valence) {
  for (const Redox& r : kRedox)
    if (symbol == r.symbol && valence == r.valence) return &r;
  return nullptr;
}

bool has_redox(const std::string& symbol) {
  for (const Redox& r : kRedox)
    if (symbol == r.symbol) return true;
  return false;
}

constexpr int kTotal = 99;  // Alias::valence of a name that gives the whole element

// A quantity a name stands for.
struct Alias {
  const char* keys;  // folded, without blanks, '-', '_', '.', '+'; "|" between keys
  Quantity what;
  int id_rank;
  const char* symbol;
  const char* species;
  const char* form;
  int valence = kTotal;  // a redox form: the element's valence in it
};

const Alias kAliases[] = {
    {"sample|sampleid|samplename|sampleno|samplenr|samplenumber|samplecode|sampleref|samplen|"
     "sample#|probe|probenr|probennummer|probenbezeichnung|probenname|muestra|echantillon",
     Quantity::id, 1, "", "", ""},
    {"id|identifier", Quantity::id, 2, "", "", ""},
    {"station|stationid|stationname|stationno|stationnr|stationcode|messstelle", Quantity::id, 3,
     "", "", ""},
    {"well|wellid|wellname|wellno|borehole|bore|boreid|boreno|borename|site|siteid|sitename|"
     "sitecode",
     Quantity::id, 4, "",
     "", ""},
    {"ph|phvalue|phwert", Quantity::ph, 0, "", "", ""},
    {"t|temp|temperature|temperatur|watertemperature|watertemp|wassertemperatur|temperatura|"
     "temperaturedeleau",
     Quantity::temperature, 0, "", "", ""},
    {"pe", Quantity::pe, 0, "", "", ""},
    {"eh|ehshe|ehnhe", Quantity::eh, 0, "", "", ""},
    {"density|dens|rho|dichte|densite|densidad", Quantity::density, 0, "", "", ""},
    // Carbon: as total inorganic carbon, or as alkalinity (HCO3, CO3 and the
    // titrated alkalinity).
    {"dic|tic|inorganiccarbon|totalinorganiccarbon|dissolvedinorganiccarbon", Quantity::constituent,
     0, "C", "", "C"},
    {"hco3|bicarbonate|bicarbonates|hydrogencarbonate|hydrogencarbonat|hydrogenkarbonat|"
     "bicarbonato|hydrogenocarbonate|hydrogenocarbonates|bicarbonatealkalinity",
     Quantity::constituent, 0, "C", "HCO3", "HCO3"},
    {"co3|carbonate|carbonates|carbonat|karbonat|carbonato|carbonatealkalinity",
     Quantity::constituent, 0, "C", "CO3", "CO3"},
    {"alk|alkalinity|alkalinitat|alcalinite|alcalinidad|talk|malk|malkalinity|"
     "ks43|tac|titrealcalimetriquecomplet",
     Quantity::constituent, 0, "C", "ALK", ""},
    // The redox forms: each names one state of its element (the element's
    // own name or symbol gives its total).
    {"so4|sulfate|sulphate|sulfat|sulfato", Quantity::constituent, 0, "S", "", "SO4", 6},
    {"so4s|sulfates|sulphates", Quantity::constituent, 0, "S", "", "S", 6},
    {"sulfide|sulphide|sulfid|sulfides|sulphides|sulfure|sulfures|sulfuro|hydrogensulfide|"
     "dissolvedsulfide|totalsulfide",
     Quantity::constituent, 0, "S", "", "S", -2},
    {"h2s", Quantity::constituent, 0, "S", "", "H2S", -2},
    {"hs", Quantity::constituent, 0, "S", "", "HS", -2},
    {"no3|nitrate|nitrates|nitrat|nitrato", Quantity::constituent, 0, "N", "NO3", "NO3", 5},
    {"nitrateplusnitrite|no3no2", Quantity::constituent, 0, "N", "NO3", "NO3", 5},
    {"no3n|nno3|nitraten|nitratenitrogen|nitratn|nitratstickstoff|no3no2n|noxn|nitratenitriten",
     Quantity::constituent, 0, "N", "NO3", "N", 5},
    {"no2|nitrite|nitrites|nitrit|nitrito", Quantity::constituent, 0, "N", "NO2", "NO2", 3},
    {"no2n|nno2|nitriten|nitritenitrogen|nitritn", Quantity::constituent, 0, "N", "NO2", "N", 3},
    {"nh4|ammonium|amonio", Quantity::constituent, 0, "N", "NH4", "NH4", -3},
    {"nh4n|nnh4|ammoniumn|ammoniumstickstoff|ammonian|ammonianitrogen|nh3n|nnh3",
     Quantity::constituent, 0, "N", "NH4", "N", -3},
    {"nh3|ammonia", Quantity::constituent, 0, "N", "NH4", "NH3", -3},
    {"ferrous|ferrousiron|fe2", Quantity::constituent, 0, "Fe", "", "Fe", 2},
    {"ferric|ferriciron|fe3", Quantity::constituent, 0, "Fe", "", "Fe", 3},
    {"manganous", Quantity::constituent, 0, "Mn", "", "Mn", 2},
    {"arsenite|arsenitearsenic", Quantity::constituent, 0, "As", "", "As", 3},
    {"arsenate|arsenatearsenic", Quantity::constituent, 0, "As", "", "As", 5},
    {"po4|phosphate|phosphates|orthophosphate|orthophosphates|phosphat|orthophosphat|fosfato", Quantity::constituent, 0, "P",
     "", "PO4"},
    {"po4p|ppo4|orthop|phosphatep|phosphatp|orthophosphatep|srp", Quantity::constituent, 0, "P", "", "P"},
    {"sio2|silica|kieselsaure|silice", Quantity::constituent, 0, "Si", "", "SiO2"},
};

bool has_key(const char* keys, const std::string& k) {
  const std::size_t n = std::strlen(keys);
  std::size_t a = 0;
  while (a <= n) {
    std::size_t b = a;
    while (b < n && keys[b] != '|') ++b;
    if (k.size() == b - a && k.compare(0, k.size(), keys + a, b - a) == 0) return true;
    a = b + 1;
  }
  return false;
}

// Folds a header or a cell: ASCII lower case; the micro sign and mu as u;
// degree and ordinal signs dropped; super- and subscript digits, signs and
// minus as ASCII; accented Latin letters bare; the Greek rho as "rho";
// no-break and thin spaces, the middle dot, tabs and line ends as blanks.
std::string fold(const std::string& s) {
  std::string out;
  for (std::size_t k = 0; k < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    std::uint32_t u = c;
    std::size_t n = 1;
    if (c >= 0xC0 && c < 0xE0 && k + 1 < s.size()) {
      u = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[k + 1]) & 0x3Fu);
      n = 2;
    } else if (c >= 0xE0 && c < 0xF0 && k + 2 < s.size()) {
      u = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[k + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(s[k + 2]) & 0x3Fu);
      n = 3;
    } else if (c >= 0x80) {
      u = 0xFFFD;  // beyond the plane that holds these signs, or not UTF-8: kept as it is
      n = c >= 0xF0 ? std::min<std::size_t>(4, s.size() - k) : 1;
    }
    const std::string raw = s.substr(k, n);
    k += n;
    if (u < 0x80) {
      out += (u == '\t' || u == '\n' || u == '\r' || u == '_') ? ' ' : lower(static_cast<char>(u));
      continue;
    }
    static const char* kLatin =  // U+00C0..U+00FF, '?' where no bare letter
        "aaaaaaaceeeeiiiidnooooo?ouuuuyts"
        "aaaaaaaceeeeiiiidnooooo?ouuuuyty";
    if (u == 0xB5 || u == 0x3BC || u == 0x39C) {
      out += 'u';
    } else if (u == 0xB0 || u == 0xBA || u == 0x2DA) {
      // degree sign: dropped
    } else if (u == 0xB2 || u == 0xB3 || u == 0xB9) {
      out += u == 0xB9 ? '1' : static_cast<char>('0' + (u - 0xB0));
    } else if (u >= 0x2070 && u <= 0x2079 && u != 0x2071 && u != 0x2072 && u != 0x2073) {
      out += static_cast<char>('0' + (u - 0x2070));
    } else if (u >= 0x2080 && u <= 0x2089) {
      out += static_cast<char>('0' + (u - 0x2080));
    } else if (u == 0x207A || u == 0x208A) {
      out += '+';
    } else if (u == 0x207B || u == 0x208B || u == 0x2212 || u == 0x2010 || u == 0x2011 ||
               u == 0x2013) {
      out += '-';
    } else if (u == 0xA0 || u == 0x2009 || u == 0x202F || u == 0xB7 || u == 0x22C5 || u == 0x2022) {
      out += ' ';
    } else if (u == 0x3C1 || u == 0x3A1) {
      out += "rho";
    } else if (u == 0xDF) {
      out += "ss";
    } else if (u >= 0xC0 && u <= 0xFF && kLatin[u - 0xC0] != '?') {
      out += kLatin[u - 0xC0];
    } else {
      out += raw;
    }
  }
  return out;
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : s) {
    if (c == ' ') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

std::string join(const std::vector<std::string>& w, std::size_t a, std::size_t b, const char* sep) {
  std::string s;
  for (std::size_t k = a; k < b; ++k) {
    if (k > a) s += sep;
    s += w[k];
  }
  return s;
}

// The lookup key of a name: without blanks, '-', '.', '+' and quotes.
std::string key(const std::string& s) {
  std::string k;
  for (char c : s)
    if (c != ' ' && c != '-' && c != '.' && c != '+' && c != '\'' && c != '"') k += c;
  return k;
}

// Words that describe how a value was obtained; prefer: 2 field or
// dissolved, 1 neutral, 0 laboratory or total.
int decoration(const std::string& w) {
  static const char* kField =
      "field|insitu|onsite|dissolved|diss|filtered|filt|filtrated|gelost|dissous|terrain";
  static const char* kLab = "lab|laboratory|labor|total|tot|unfiltered|recoverable|gesamt";
  static const char* kPlain = "measured|meas|value|wert|she|nhe|vs|aq|water";
  const std::string k = key(w);
  if (has_key(kField, k)) return 2;
  if (has_key(kLab, k)) return 0;
  if (has_key(kPlain, k)) return 1;
  return -1;
}

bool is_charge(const std::string& w) {
  if (w.empty()) return false;
  std::size_t k = 0;
  while (k < w.size() && w[k] >= '0' && w[k] <= '9') ++k;
  const std::size_t digits = k;
  std::size_t signs = 0;
  while (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k, ++signs;
  if (signs > 0 && k == w.size()) return true;
  if (digits > 0) return false;
  // +2, -3
  k = 0;
  while (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
  if (k == 0 || k == w.size()) return false;
  for (std::size_t j = k; j < w.size(); ++j)
    if (w[j] < '0' || w[j] > '9') return false;
  return true;
}

// The value of a charge that is_charge accepts: "2+" and "+2" 2, "++" 2,
// "-" -1, "2-" -2.
int charge_value(const std::string& w) {
  int digits = 0, signs = 0, sign = 0;
  for (char c : w) {
    if (c >= '0' && c <= '9') digits = digits * 10 + (c - '0');
    if (c == '+' || c == '-') ++signs, sign = c == '+' ? 1 : -1;
  }
  return sign * (digits > 0 ? digits : signs);
}

// The valence a Roman numeral names, with an optional sign ("ii" 2, "-ii"
// -2, "iii" 3, "v" 5, "vi" 6), as in Fe(II), As(V), S(-II); false for
// another word.
bool roman(const std::string& w, int* v) {
  static const char* kNumerals[] = {"i", "ii", "iii", "iv", "v", "vi", "vii"};
  const bool minus = !w.empty() && w[0] == '-';
  const std::string k = (minus || (!w.empty() && w[0] == '+')) ? w.substr(1) : w;
  for (int n = 0; n < 7; ++n)
    if (k == kNumerals[n]) {
      *v = minus ? -(n + 1) : n + 1;
      return true;
    }
  return false;
}

// Forms that an "as" may name, by their folded text.
struct FormName {
  const char* key;
  const char* form;
};
const FormName kForms[] = {{"caco3", "CaCO3"}, {"hco3", "HCO3"},    {"co3", "CO3"},
                           {"so4", "SO4"},     {"no3", "NO3"},      {"no2", "NO2"},
                           {"nh4", "NH4"},     {"nh3", "NH3"},      {"po4", "PO4"},
                           {"sio2", "SiO2"},   {"h4sio4", "H4SiO4"}, {"h2s", "H2S"}};

// The form a qualifier names ("caco3" -> "CaCO3", "n" -> "N"), "" if none.
// bare: a word standing alone, where only the usual forms count.
std::string form_of(const std::string& w, bool bare) {
  const std::string k = key(w);
  for (const FormName& f : kForms)
    if (k == f.key) return f.form;
  if (bare && k != "n" && k != "p" && k != "s" && k != "si" && k != "c") return "";
  for (const Element& e : kElements)
    if (k == lower(e.symbol)) return e.symbol;
  return "";
}

// Concentration units written without blanks: "mg/l", "mgl-1", "mgcaco3/l",
// "ug/kg", "meq/l", "ppm".  qualifier: a form written inside the unit
// ("mg CaCO3/L", "mg N/L").
bool concentration_unit(const std::string& text, Unit* u, std::string* qualifier) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '.' && c != '^' && c != '*') s += c;
  auto replace = [&](const char* a, const char* b) {
    std::string t;
    const std::size_t n = std::strlen(a);
    for (std::size_t k = 0; k < s.size();) {
      if (s.compare(k, n, a) == 0) {
        t += b;
        k += n;
      } else {
        t += s[k++];
      }
    }
    s = t;
  };
  replace("litre", "l");
  replace("liter", "l");
  replace("dm3", "l");
  replace("kgh2o", "kgw");
  replace("kgwater", "kgw");
  replace("mval", "meq");
  replace("mcg", "ug");
  replace("per", "/");
  qualifier->clear();
  if (s == "ppm" || s == "ppb" || s == "mm" || s == "um") {
    const bool ppm = s == "ppm", ppb = s == "ppb";
    u->name = ppm ? "ppm" : ppb ? "ppb" : s == "mm" ? "mmol/L" : "µmol/L";
    u->measure = (ppm || ppb) ? Measure::mass : Measure::amount;
    u->basis = (ppm || ppb) ? Basis::per_kg_solution : Basis::per_litre;
    u->scale = (ppm || s == "mm") ? 1 : 1e-3;
    return true;
  }
  std::string num, den;
  const std::size_t slash = s.find('/');
  if (slash != std::string::npos) {
    num = s.substr(0, slash);
    den = s.substr(slash + 1);
  } else {
    for (const char* d : {"kgw-1", "kg-1", "l-1", "kgw", "kg", "l"}) {
      const std::size_t n = std::strlen(d);
      if (s.size() > n && s.compare(s.size() - n, n, d) == 0) {
        num = s.substr(0, s.size() - n);
        den = d;
        break;
      }
    }
  }
  if (den.size() > 2 && den.compare(den.size() - 2, 2, "-1") == 0) den.resize(den.size() - 2);
  if (den != "l" && den != "kg" && den != "kgw") return false;
  struct Prefix {
    const char* text;
    Measure measure;
    double scale;
    const char* name;
  };
  static const Prefix kPrefixes[] = {
      {"nmol", Measure::amount, 1e-6, "nmol"}, {"umol", Measure::amount, 1e-3, "µmol"},
      {"mmol", Measure::amount, 1, "mmol"},    {"mol", Measure::amount, 1e3, "mol"},
      {"ueq", Measure::charge, 1e-3, "µeq"},   {"meq", Measure::charge, 1, "meq"},
      {"eq", Measure::charge, 1e3, "eq"},      {"ng", Measure::mass, 1e-6, "ng"},
      {"ug", Measure::mass, 1e-3, "µg"},       {"mg", Measure::mass, 1, "mg"},
      {"g", Measure::mass, 1e3, "g"}};
  for (const Prefix& p : kPrefixes) {
    const std::size_t n = std::strlen(p.text);
    if (num.compare(0, n, p.text) != 0) continue;
    const std::string q = num.substr(n);
    if (!q.empty()) {
      *qualifier = form_of(q, false);
      if (qualifier->empty()) return false;
    }
    u->measure = p.measure;
    u->scale = p.scale;
    if (den == "l") {
      u->basis = Basis::per_litre;
      u->name = std::string(p.name) + "/L";
    } else if (den == "kgw" || p.measure != Measure::mass) {
      u->basis = Basis::per_kg_water;
      u->name = std::string(p.name) + (p.measure == Measure::mass ? "/kgw" : "/kg");
    } else {
      u->basis = Basis::per_kg_solution;
      u->name = std::string(p.name) + "/kg";
    }
    return true;
  }
  return false;
}

// Units of the other quantities, by their folded text without blanks.
bool temperature_unit(const std::string& s, double* scale, double* offset) {
  const std::string k = key(s);
  if (has_key("c|degc|celsius|oc|gradc|degreesc|degreec|degreescelsius", k)) {
    *scale = 1;
    *offset = 0;
    return true;
  }
  if (has_key("k|kelvin", k)) {
    *scale = 1;
    *offset = -273.15;
    return true;
  }
  if (has_key("f|degf|fahrenheit|of|degreesf", k)) {
    *scale = 1 / 1.8;
    *offset = -32 / 1.8;
    return true;
  }
  return false;
}

bool eh_unit(const std::string& s, double* scale) {
  const std::string k = key(s);
  if (k == "mv") {
    *scale = 1e-3;
    return true;
  }
  if (k == "v") {
    *scale = 1;
    return true;
  }
  return false;
}

bool density_unit(const std::string& s, double* scale) {
  std::string k;
  for (char c : s)
    if (c != ' ' && c != '^') k += c;
  if (has_key("g/cm3|g/ml|kg/l|g/cc|kg/dm3|t/m3|gcm3|gcm-3|kgl-1|gml-1", k)) {
    *scale = 1;
    return true;
  }
  if (has_key("kg/m3|g/l|kgm-3|gl-1", k)) {
    *scale = 1e-3;
    return true;
  }
  return false;
}

bool ph_unit(const std::string& s) {
  return has_key("-|su|units|unit|stdunits|phunits|phunit|standardunits", key(s)) || s == "-";
}

bool is_eh_reference(const std::string& w) {
  return has_key("agagcl|ag/agcl|sce|calomel|agcl|kcl|3mkcl", key(w));
}

bool any_unit(const std::string& s) {
  Unit u;
  std::string q;
  double a, b;
  return concentration_unit(s, &u, &q) || temperature_unit(s, &a, &b) || eh_unit(s, &a) ||
         density_unit(s, &a) || ph_unit(s);
}

// The quantity a name stands for; false when none.
// Every key of the aliases, and of the elements' symbols and names, with
// the first alias or element that has it: the aliases are looked at before
// the elements, each in the order of its table.
struct Keys {
  std::unordered_map<std::string, const Alias*> alias;
  std::unordered_map<std::string, const Element*> element;
  Keys() {
    auto each = [](const char* keys, auto&& f) {
      std::string_view all(keys);
      for (std::size_t a = 0; a <= all.size();) {
        std::size_t b = all.find('|', a);
        if (b == std::string_view::npos) b = all.size();
        f(std::string(all.substr(a, b - a)));
        a = b + 1;
      }
    };
    for (const Alias& a : kAliases) each(a.keys, [&](const std::string& k) { alias.emplace(k, &a); });
    for (const Element& e : kElements) {
      if (e.header) element.emplace(lower(e.symbol), &e);
      if (e.names[0]) each(e.names, [&](const std::string& k) { element.emplace(k, &e); });
    }
  }
};

bool lookup(const std::string& name, const std::vector<std::string>& extra, Column* c) {
  static const Keys keys;
  auto find = [&](const std::string& k) -> bool {
    if (k.empty()) return false;
    if (const auto a = keys.alias.find(k); a != keys.alias.end()) {
      c->what = a->second->what;
      c->id_rank = a->second->id_rank;
      c->symbol = a->second->symbol;
      c->species = a->second->species;
      c->form = a->second->form;
      c->state = a->second->valence != kTotal;
      c->valence = c->state ? a->second->valence : 0;
      return true;
    }
    if (const auto e = keys.element.find(k); e != keys.element.end()) {
      c->what = Quantity::constituent;
      c->symbol = c->form = e->second->symbol;
      return true;
    }
    for (const std::string& x : extra)
      if (k == key(fold(x))) {
        c->what = Quantity::constituent;
        c->symbol = c->form = x;
        return true;
      }
    return false;
  };
  // "Sulfates" is the French for sulfate (as SO4); its key is that of
  // "Sulfate-S" and "Sulfate S", sulfate counted as sulfur.
  if (name == "sulfates" || name == "sulphates") return find("so4");
  // A charge written after the name: Ca2+, SO4--, SO4-2, NH4+, PO4 3-.
  // After the symbol of an element of more than one redox state it names
  // the state: Fe2+, Fe+++, Mn2+, Cu+, S2- (a charge no state has, Fe4+,
  // is no name).
  auto charged = [&]() {
    if (c->state || c->form != c->symbol || !has_redox(c->symbol)) return true;
    std::size_t e = name.size();
    while (e > 0 && std::strchr("0123456789+- ", name[e - 1]) != nullptr) --e;
    const std::string all = trim(name.substr(e));
    // A sign standing apart is a dash ("Fe - total"), no charge.
    if (all.empty() || (all.size() == 1 && name[e] == ' ')) return true;
    if (!is_charge(all) || find_redox(c->symbol, charge_value(all)) == nullptr) return false;
    c->state = true;
    c->valence = charge_value(all);
    return true;
  };
  if (find(key(name))) return charged();
  for (std::size_t cut = name.size(); cut-- > 1;) {
    const std::string tail = trim(name.substr(cut));
    if (!is_charge(tail)) continue;
    if (find(key(name.substr(0, cut)))) return charged();
  }
  return false;
}

}  // namespace

bool parse_unit_text(const std::string& text, Unit* unit) {
  std::string q;
  return concentration_unit(fold(text), unit, &q) && q.empty();
}

double formula_weight(const std::string& form) {
  // A formula of element symbols and counts: SO4, CaCO3, H4SiO4.
  double w = 0;
  std::size_t k = 0;
  if (form.empty()) return 0;
  while (k < form.size()) {
    if (form[k] < 'A' || form[k] > 'Z') return 0;
    std::string sym(1, form[k++]);
    if (k < form.size() && form[k] >= 'a' && form[k] <= 'z') sym += form[k++];
    int n = 0;
    while (k < form.size() && form[k] >= '0' && form[k] <= '9') n = n * 10 + (form[k++] - '0');
    const Element* e = find_symbol(sym);
    if (e == nullptr) return 0;
    w += (n == 0 ? 1 : n) * e->weight;
  }
  return w;
}

double per_form(const std::string& symbol, const std::string& species, const std::string& form) {
  if (species == "ALK" || species == "HCO3" || species == "CO3") {
    if (form.empty()) return 1;  // an amount or charge of alkalinity: eq
    if (form == "HCO3") return 1;
    if (form == "CO3" || form == "CaCO3") return 2;
    return 0;
  }
  if (form == symbol) return 1;
  // Hardness as CaCO3: one CaCO3 for each Ca or Mg.
  if (form == "CaCO3" && (symbol == "Ca" || symbol == "Mg")) return 1;
  if (!species.empty()) return form == species || (species == "NH4" && form == "NH3") ? 1 : 0;
  // The element once in the form: S in SO4, Si in SiO2, C in HCO3.
  if (formula_weight(form) == 0 || find_symbol(symbol) == nullptr) return 0;
  int count = 0;
  for (std::size_t k = 0; k < form.size();) {
    std::string sym(1, form[k++]);
    if (k < form.size() && form[k] >= 'a' && form[k] <= 'z') sym += form[k++];
    int n = 0;
    while (k < form.size() && form[k] >= '0' && form[k] <= '9') n = n * 10 + (form[k++] - '0');
    if (sym == symbol) count += n == 0 ? 1 : n;
  }
  return count == 1 ? 1 : 0;
}

int ion_charge(const std::string& symbol, const std::string& species) {
  if (species == "NO3" || species == "NO2" || species == "NH4") return 1;
  if (symbol == "S") return 2;  // sulfate
  const Element* e = find_symbol(symbol);
  return e ? (e->charge < 0 ? -e->charge : e->charge) : 0;
}

int state_charge(const std::string& symbol, int valence) {
  const Redox* r = find_redox(symbol, valence);
  return r ? r->charge : 0;
}

std::string state_name(const std::string& symbol, int valence) {
  static const char* kNumerals[] = {"0", "I", "II", "III", "IV", "V", "VI", "VII", "VIII"};
  const int n = valence < 0 ? -valence : valence;
  return symbol + "(" + (valence < 0 ? "-" : "") +
         (n <= 8 ? std::string(kNumerals[n]) : std::to_string(n)) + ")";
}

std::string element_symbol(const std::string& name) {
  const std::string k = key(fold(name));
  for (const Element& e : kElements)
    if (k == lower(e.symbol) || (e.names[0] && has_key(e.names, k))) return e.symbol;
  return "";
}

namespace {

// The header with its units and forms spelled out written short, as some
// exports write them ("Calcium, filtered, milligrams per liter"; "as calcium
// carbonate").
std::string spelled_out(std::string s) {
  static const char* kPhrases[][2] = {{"milligrams per liter", "mg/l"},
                                      {"milligrams per litre", "mg/l"},
                                      {"milligram per liter", "mg/l"},
                                      {"milligram per litre", "mg/l"},
                                      {"micrograms per liter", "ug/l"},
                                      {"micrograms per litre", "ug/l"},
                                      {"nanograms per liter", "ng/l"},
                                      {"nanograms per litre", "ng/l"},
                                      {"millimoles per liter", "mmol/l"},
                                      {"millimoles per litre", "mmol/l"},
                                      {"micromoles per liter", "umol/l"},
                                      {"micromoles per litre", "umol/l"},
                                      {"milliequivalents per liter", "meq/l"},
                                      {"milliequivalents per litre", "meq/l"},
                                      {"milligrams per kilogram", "mg/kg"},
                                      {"micrograms per kilogram", "ug/kg"},
                                      {"millimoles per kilogram", "mmol/kg"},
                                      {"moles per kilogram", "mol/kg"},
                                      {"parts per million", "ppm"},
                                      {"parts per billion", "ppb"},
                                      {"degrees celsius", "c"},
                                      {"degree celsius", "c"},
                                      {"degrees fahrenheit", "f"},
                                      {"standard units", "su"},
                                      {"millivolts", "mv"},
                                      {"calcium carbonate", "caco3"},
                                      {"as nitrogen", "as n"},
                                      {"as phosphorus", "as p"},
                                      {"as sulfur", "as s"},
                                      {"as sulphur", "as s"},
                                      {"as silica", "as sio2"},
                                      {"as bicarbonate", "as hco3"},
                                      {"as carbonate", "as co3"},
                                      {"as sulfate", "as so4"},
                                      {"as sulphate", "as so4"},
                                      {"as nitrate", "as no3"},
                                      {"as phosphate", "as po4"},
                                      {"saurekapazitat bis ph 4,3", "ks4.3"},
                                      {"saurekapazitat bis ph 4.3", "ks4.3"},
                                      {"ks 4,3", "ks4.3"},
                                      {"ks4,3", "ks4.3"},
                                      {"in situ", "insitu"},
                                      {"on site", "onsite"}};
  for (const auto& ph : kPhrases) {
    if (s.find(ph[0]) == std::string::npos) continue;
    const std::size_t n = std::strlen(ph[0]);
    std::string t;
    for (std::size_t k = 0; k < s.size();) {
      if (s.compare(k, n, ph[0]) == 0) {
        t += ph[1];
        k += n;
      } else {
        t += s[k++];
      }
    }
    s = t;
  }
  return s;
}

// The bracketed parts of s into parts, the rest into rest; false for an
// unmatched bracket.
bool cut_brackets(const std::string& s, std::vector<std::string>& parts, std::string& rest) {
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char o = s[k];
    const char close = o == '(' ? ')' : o == '[' ? ']' : o == '{' ? '}' : 0;
    if (close == 0) {
      if (o == ')' || o == ']' || o == '}') {
        return false;
      }
      rest += o;
      continue;
    }
    int depth = 1;
    std::size_t j = k + 1;
    for (; j < s.size() && depth > 0; ++j) {
      if (s[j] == o) ++depth;
      if (s[j] == close) --depth;
    }
    if (depth > 0) {
      return false;
    }
    parts.push_back(trim(s.substr(k + 1, j - k - 2)));
    rest += ' ';
    k = j - 1;
  }
  return true;
}

// The parts after a comma or semicolon, and after " as ", of rest into
// parts; what is left, trimmed.
std::string cut_commas_and_as(std::string rest, std::vector<std::string>& parts) {
  std::vector<std::string> seg;
  std::string cur;
  for (char ch : rest) {
    if (ch == ',' || ch == ';') {
      seg.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  seg.push_back(cur);
  rest = seg[0];
  for (std::size_t k = 1; k < seg.size(); ++k) parts.push_back(trim(seg[k]));
  rest = " " + rest + " ";
  const std::size_t as = rest.find(" as ");
  if (as != std::string::npos && trim(rest.substr(0, as)).size() > 0) {
    parts.push_back("as " + trim(rest.substr(as + 4)));
    rest = rest.substr(0, as);
  }
  rest = trim(rest);
  return rest;
}

// The name in rest into c: whole, or with units and descriptive words peeled
// off into parts; the words of the name left in w.  False when none is one.
bool find_name(const std::string& rest, const std::vector<std::string>& extra, Column& c,
               std::vector<std::string>& parts, std::vector<std::string>& w) {
  w = words(rest);
  // A word with a descriptive ending: Fe-tot, Ca-diss.
  for (std::size_t k = 0; k < w.size(); ++k) {
    const std::size_t dash = w[k].rfind('-');
    if (dash != std::string::npos && dash > 0 && dash + 1 < w[k].size() &&
        decoration(w[k].substr(dash + 1)) >= 0) {
      const std::string tail = w[k].substr(dash + 1);
      w[k].resize(dash);
      w.insert(w.begin() + static_cast<long>(k) + 1, tail);
    }
  }
  bool found = false;
  while (!w.empty()) {
    if (lookup(join(w, 0, w.size(), " "), extra, &c)) {
      found = true;
      break;
    }
    bool peeled = false;
    for (std::size_t n = 3; n >= 1 && !peeled; --n) {
      if (w.size() <= n) continue;
      const std::string tail = join(w, w.size() - n, w.size(), "");
      int v = 0;
      if (any_unit(tail) ||
          (n == 1 && (decoration(tail) >= 0 || !form_of(tail, true).empty() || is_charge(tail) ||
                      is_eh_reference(tail) || roman(tail, &v)))) {
        parts.push_back(join(w, w.size() - n, w.size(), " "));
        w.resize(w.size() - n);
        peeled = true;
      }
    }
    if (!peeled && w.size() > 1 && decoration(w[0]) >= 0) {
      parts.push_back(w[0]);
      w.erase(w.begin());
      peeled = true;
    }
    if (!peeled) break;
  }
  return found;
}

// The parts of the header held against the quantity c names: its unit,
// form, redox state and descriptive words, each checked.
Column read_parts(Column c, const std::vector<std::string>& parts,
                  const std::vector<std::string>& extra) {
  std::string unit_text, form;
  auto fail = [&](const std::string& why) {
    Column u;
    u.why = why;
    u.named = true;
    return u;
  };
  for (const std::string& part : parts) {
    const std::vector<std::string> t = words(part);
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (t[k] == "as") {
        if (k + 1 >= t.size()) return fail("\"as\" without a form");
        const std::string f = form_of(t[k + 1], false);
        if (f.empty()) return fail("\"as " + t[k + 1] + "\" names no form the tool knows");
        if (!form.empty() && form != f) return fail("two forms, " + form + " and " + f);
        form = f;
        ++k;
        continue;
      }
      // The longest run of words from here that is a unit.
      std::size_t took = 0;
      for (std::size_t n = std::min<std::size_t>(4, t.size() - k); n >= 1 && took == 0; --n) {
        const std::string u = join(t, k, k + n, "");
        Unit cu;
        std::string q;
        double a, b;
        bool ok = false;
        switch (c.what) {
          case Quantity::constituent:
            ok = concentration_unit(u, &cu, &q);
            if (ok && !q.empty()) {
              if (!form.empty() && form != q) return fail("two forms, " + form + " and " + q);
              form = q;
            }
            break;
          case Quantity::temperature:
            ok = temperature_unit(u, &a, &b);
            break;
          case Quantity::eh:
            ok = eh_unit(u, &a);
            break;
          case Quantity::density:
            ok = density_unit(u, &a);
            break;
          case Quantity::ph:
            ok = ph_unit(u);
            break;
          default:
            break;
        }
        if (ok) {
          if (!unit_text.empty() && key(unit_text) != key(u))
            return fail("two units, \"" + unit_text + "\" and \"" + u + "\"");
          unit_text = u;
          took = n;
        }
      }
      if (took > 0) {
        k += took - 1;
        continue;
      }
      const int d = decoration(t[k]);
      if (d >= 0) {
        if (d != 1) c.prefer = d;
        continue;
      }
      // A state after the element's name or symbol: Fe(II), As (V), S(-II),
      // Fe (2+).  After a redox form's own name (SO4 (2-)) a charge only
      // repeats the ion's.
      int v = 0;
      const bool numeral = c.what == Quantity::constituent && roman(t[k], &v);
      if (numeral || (is_charge(t[k]) && c.what == Quantity::constituent)) {
        if (!numeral) v = charge_value(t[k]);
        if (numeral ||
            (has_redox(c.symbol) && c.form == c.symbol && c.species.empty() && t[k].size() > 1)) {
          if (find_redox(c.symbol, v) == nullptr)
            return fail(c.symbol + " has no redox state " + (v > 0 ? "+" : "") + std::to_string(v) +
                        " that the tool reads");
          if (c.state && c.valence != v)
            return fail("two redox states, " + state_name(c.symbol, c.valence) + " and " +
                        state_name(c.symbol, v));
          c.state = true;
          c.valence = v;
        }
        continue;
      }
      if (c.what == Quantity::eh && is_eh_reference(t[k]))
        return fail("an Eh against \"" + t[k] +
                    "\", not the standard hydrogen electrode (convert it to Eh vs SHE)");
      const std::string f = form_of(t[k], true);
      if (!f.empty() && c.what == Quantity::constituent) {
        if (!form.empty() && form != f) return fail("two forms, " + form + " and " + f);
        form = f;
        continue;
      }
      // The constituent's own symbol or formula: "Sodium (Na)", "Sulfate
      // (SO4)"; or a narrower form of it: "Nitrate (NO3-N)".
      Column same;
      if (c.what == Quantity::constituent && lookup(t[k], extra, &same) &&
          same.what == Quantity::constituent && same.symbol == c.symbol &&
          same.species == c.species) {
        // "Iron (Fe2+)": the state the symbol names; "Sulfide (S2-)": the same.
        if (same.state && c.state && same.valence != c.valence)
          return fail("two redox states, " + state_name(c.symbol, c.valence) + " and " +
                      state_name(c.symbol, same.valence));
        if (same.state && !c.state) {
          c.state = true;
          c.valence = same.valence;
        }
        if (same.form != c.form) {
          if (!form.empty() && form != same.form)
            return fail("two forms, " + form + " and " + same.form);
          form = same.form;
        }
        continue;
      }
      if (c.what == Quantity::id) continue;  // "Sample (name)": the id whatever it adds
      return fail("\"" + t[k] + "\" is not understood");
    }
  }
  c.has_unit = !unit_text.empty();
  switch (c.what) {
    case Quantity::constituent: {
      if (!form.empty()) {
        if (per_form(c.symbol, c.species, form) == 0)
          return fail(c.symbol + (c.species.empty() || c.species == c.form ? "" : " " + c.species) +
                      " cannot be given as " + form);
        c.form = form;
      }
      if (!unit_text.empty()) {
        std::string q;
        concentration_unit(unit_text, &c.unit, &q);
      }
      break;
    }
    case Quantity::temperature:
      if (!unit_text.empty()) temperature_unit(unit_text, &c.scale, &c.offset);
      break;
    case Quantity::eh:
      c.scale = 1e-3;  // mV unless the header says V
      if (!unit_text.empty()) eh_unit(unit_text, &c.scale);
      break;
    case Quantity::density:
      if (!unit_text.empty()) density_unit(unit_text, &c.scale);
      break;
    default:
      if (!form.empty()) return fail("\"as " + form + "\" for a quantity that is no constituent");
      break;
  }
  return c;
}

}  // namespace

Column recognise_column(const std::string& header, const std::vector<std::string>& extra) {
  Column c;
  const std::string s = spelled_out(fold(header));
  std::vector<std::string> parts;
  std::string rest;
  if (!cut_brackets(s, parts, rest)) {
    c.why = "an unmatched bracket";
    return c;
  }
  rest = cut_commas_and_as(rest, parts);
  std::vector<std::string> w;
  if (!find_name(rest, extra, c, parts, w)) {
    c = Column{};
    c.why = rest.empty() ? "no name" : "\"" + rest + "\" is not a name the tool knows";
    return c;
  }
  // "Bore" names a well; with a concentration, "Bore (mg/l)", it is the
  // French for boron.
  if (c.what == Quantity::id && key(join(w, 0, w.size(), "")) == "bore") {
    for (const std::string& part : parts) {
      const std::vector<std::string> t = words(part);
      Unit u;
      std::string q;
      if (!t.empty() && concentration_unit(join(t, 0, t.size(), ""), &u, &q)) {
        c = Column{};
        c.what = Quantity::constituent;
        c.symbol = c.form = "B";
        break;
      }
    }
  }
  return read_parts(c, parts, extra);
}

}  // namespace gvt
