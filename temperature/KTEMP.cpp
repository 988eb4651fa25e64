// KTEMP: equilibrium constants and Debye-Hueckel constants at the
// temperature of the calculation.
//   KTEMP(1): density and dielectric constant of water, DHA and DHB, the
//     van 't Hoff factor, log K of the species in use, of every species that
//     a mineral reaction of the problem replaced, and of the LOOK MIN list.
//   KTEMP(2): log K of the minerals of the calculation (LKTMN, LKTPH); uses
//     the factor and the species log K of the last KTEMP(1).
// Reads TC, TK, the log K data of species, LOOK MIN entries and minerals.
// Keeps between calls: the van 't Hoff factor (st.FVH).
// Every constant is held as a 4-byte real; the arithmetic is 8-byte.
// The temperature has been accepted by temp_ok where it was set, so the
// formulas hold; a value that is still not finite ends the run by name.
#include <cmath>
#include <cstdio>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"
#include "temperature/water.h"

using gelvarn::water_density;
using gelvarn::water_dielectric;

using gelvarn::fail;
using gelvarn::name_text;

namespace {

// A 4-byte constant as it enters 8-byte arithmetic.
constexpr R8 c4(R4 x) { return static_cast<R8>(x); }

// The end of a message that names the temperature.
std::string at_temperature(const State& st) {
  return " AT " + gelvarn::number_text("%.2f", static_cast<R8>(st.TC)) + " DEGREES C.\nCALCULATION TERMINATED!";
}

// log K from the analytical expression A1 + A2 T + A3/T + A4 T^2 + A5/T^2,
// evaluated as (A4 T + A2) T + A1 + (A5/T + A3)/T.
R8 analytic(R8 A1, R8 A2, R8 A3, R8 A4, R8 A5, R8 T) {
  return (A4 * T + A2) * T + A1 + (A5 / T + A3) / T;
}

// log K of species I at temperature T by its own rule; other rule codes
// leave the value as it was.
void species_logk(State& st, int I, R8 T, R8 F) {
  if (st.IANSP[I] == 1)
    st.LKT[I] = analytic(st.ANSP(I, 1), st.ANSP(I, 2), st.ANSP(I, 3), st.ANSP(I, 4),
                         st.ANSP(I, 5), T);
  else if (st.IANSP[I] == 0)
    st.LKT[I] = static_cast<R8>(st.LKSP[I]) - static_cast<R8>(st.DHSP[I]) * F;
  if (!std::isfinite(st.LKT[I]))
    fail(st, "LOG K OF SPECIES " + std::to_string(I) + " " + name_text(st.SNAME[I]) +
                 " IS NOT A FINITE NUMBER" + at_temperature(st));
}

}  // namespace

void KTEMP(State& st, I2 ISEL) {
  const R8 T = st.TK;  // kelvin, widened
  if (ISEL == 1) {
    const R8 t = st.TC;  // degrees C, widened
    // Density and dielectric constant of water (temperature/water.h).
    const R8 rho = water_density(t).rho();
    const R8 s = std::sqrt(rho);
    const R8 eps = water_dielectric(t, T);
    const R8 q = std::sqrt(eps * T);
    st.DHA = c4(1824600.0f) * s / (q * q * q);
    st.DHB = c4(50.29f) * s / q;
    // Van 't Hoff factor (1/T - 1/298.16) / (R ln 10), R in kcal/(mol K).
    const R8 F = (c4(298.16f) - T) / (T * c4(298.16f) * c4(2.3025851f) * c4(0.00198719f));
    st.FVH = F;
    if (!std::isfinite(st.DHA) || !std::isfinite(st.DHB) || !std::isfinite(F) ||
        !(st.DHA > 0.0) || !(st.DHB > 0.0))
      fail(st, "THE DEBYE-HUECKEL CONSTANTS OF WATER ARE NOT FINITE AND POSITIVE" +
                   at_temperature(st));

    for (int I = 1; I <= st.NSPEC; ++I)
      if (st.IN[I] != 0) species_logk(st, I, T, F);
    // A mineral reaction written in master species carries the log K of the
    // species it replaced (KTEMP(2)); those species need a current log K even
    // when they take no part in this calculation.
    for (int P = 1; P <= st.NMIN; ++P)
      for (int J = 1; J <= st.NXMN[P]; ++J) {
        const int I = st.LXMN(P, J);
        if (st.IN[I] == 0) species_logk(st, I, T, F);
      }

    for (int L = 1; L <= st.NLOOK; ++L) {
      if (st.IANLK[L] == 1)
        st.LKTLK[L] = static_cast<R4>(analytic(st.ANLK(L, 1), st.ANLK(L, 2), st.ANLK(L, 3),
                                               st.ANLK(L, 4), st.ANLK(L, 5), T));
      else if (st.IANLK[L] == 0)
        st.LKTLK[L] = static_cast<R4>(static_cast<R8>(st.LKLK[L]) - st.DHLK[L] * F);
    }
    return;
  }
  if (ISEL == 2) {
    const R8 F = st.FVH;
    for (int P = 1; P <= st.NPHS; ++P) {
      if (st.IANMN[P] == 0)
        st.LKTMN[P] = static_cast<R4>(static_cast<R8>(st.LKMN[P]) - static_cast<R8>(st.DHMN[P]) * F);
      else if (st.IANMN[P] == 1)
        st.LKTMN[P] = static_cast<R4>(analytic(st.ANMN(P, 1), st.ANMN(P, 2), st.ANMN(P, 3),
                                               st.ANMN(P, 4), st.ANMN(P, 5), T));
      st.LKTPH[P] = static_cast<R8>(st.SIMN[P]) + static_cast<R8>(st.LKTMN[P]);
      // The replaced species enter with their negated coefficients.
      for (int J = 1; J <= st.NXMN[P]; ++J)
        st.LKTPH[P] = st.LKTPH[P] + static_cast<R8>(st.CXMN(P, J)) * st.LKT[st.LXMN(P, J)];
      if (!std::isfinite(st.LKTPH[P]))
        fail(st, "LOG K OF MINERAL NUMBER " + std::to_string(P) + " " + name_text(st.MNAME[P]) +
                     " IS NOT A FINITE NUMBER" + at_temperature(st));
    }
  }
}
