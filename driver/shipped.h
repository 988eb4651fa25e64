// The shipped data files and the elements that the minerals of their LOOK MIN
// lists hold, with the number of minerals of each: written by thermo/gen.py
// with the files themselves (do not edit; data.generated holds it to them).
// The hint of driver/look_hint.cpp names a file from it.
#pragma once

namespace gelvarn {

struct ShippedElement {
  const char* name;
  int minerals;
};
struct ShippedFile {
  const char* file;
  const ShippedElement* elements;
  int n;
};

inline constexpr ShippedElement kSHIPPED0[] = {{"Al", 3}, {"Ba", 2}, {"C", 9}, {"Ca", 8}, {"Cl", 2}, {"F", 2}, {"Fe", 8}, {"K", 1}, {"Mg", 3}, {"Mn", 2}, {"Na", 2}, {"P", 4}, {"S", 8}, {"Si", 4}, {"Sr", 2}};
inline constexpr ShippedElement kSHIPPED1[] = {{"Al", 6}, {"As", 3}, {"Ba", 1}, {"C", 11}, {"Ca", 4}, {"Cd", 2}, {"Cu", 2}, {"F", 1}, {"Fe", 10}, {"K", 2}, {"Mg", 1}, {"Mn", 1}, {"Ni", 1}, {"Pb", 4}, {"S", 13}, {"Si", 3}, {"Zn", 4}};

inline constexpr ShippedFile kSHIPPED[] = {{"GELVARN.THM", kSHIPPED0, 15}, {"GELVARN-MINE.THM", kSHIPPED1, 17}};

}  // namespace gelvarn
