// The activity model: the constants of the equations by which GAMMA forms
// the activity of water and the activity coefficients.  The rescue solves
// the same equations, with their derivatives, from these same constants.
// The 4-byte constants enter 8-byte arithmetic as 4-byte reals, as GAMMA
// has always taken them: the digits of every report depend on it.
#pragma once

#include "data/STATE.h"

namespace gelvarn::activity {

// The activity of water, a_w = 1 - kWATER_SLOPE * (the sum of the
// molalities): Raoult's law for a dilute solution, in which a_w is the mole
// fraction of water, 1 - Σm / 55.51 (a slope of 0.018 kg/mol); the model
// takes 0.017.
inline constexpr R4 kWATER_SLOPE = 0.017f;

// Above a molality sum of kSUM_CAP the activity of water is held at
// kWATER_FLOOR, its value there (1 - 0.017 * 40), so that its logarithm
// always has a positive argument.
inline constexpr R8 kSUM_CAP = 40.0;
inline constexpr R4 kWATER_FLOOR = 0.32f;

// The ionic strength is capped at 10 mol/kg, far beyond the range of every
// equation of the model (INPUT.md, "Activity equations and their range"),
// so that its square root stays bounded.
inline constexpr R8 kMU_CAP = 10.0;

// The Davies equation, log γ = -A z² (√I / (1 + √I) - 0.3 I) (Davies 1962).
inline constexpr R4 kDAVIES = 0.3f;

// Uncharged species: log γ = 0.1 I, a salting-out coefficient of 0.1 kg/mol
// for every neutral species.
inline constexpr R4 kSALTING = 0.1f;

// The limits of one iteration of GAMMA: the molality sum grows by at most
// 1 mol/kg, and an ionic strength that would move by more than 0.75 moves
// by 0.5.
inline constexpr R8 kSUM_STEP = 1.0;
inline constexpr R8 kMU_JUMP = 0.75;
inline constexpr R8 kMU_STEP = 0.5;

}  // namespace gelvarn::activity
