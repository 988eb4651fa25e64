// eq_check: whether the final state of a calculation is a true equilibrium,
// checked from the molalities, activities and data alone.  Returns one line
// per failure; an empty list passes:
//   EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
// Checked: every value finite; mass action of every species in use; mass
// balance of every element unknown (1.0e-7 relative; the elements adjusted
// for neutrality or given as alkalinity follow their own equations and are
// held to a looser 1.0e-5); charge balance (with neutrality), alkalinity
// (when given), THOR (when pe is an unknown); ionic strength and activity
// of water recomputed from the molalities (to the tolerances of the
// convergence test), the activity coefficients from the ionic strength;
// the saturation of every mineral held at equilibrium.
#pragma once

#include <string>
#include <vector>

#include "data/STATE.h"

std::vector<std::string> eq_check(const State& st);

// The ionic strength and the activity of water of the species in use, formed
// again from their molalities by the definitions of the activity model (H+
// with charge 1, the ionic strength capped at 10, the activity of water a
// 4-byte real floored at 0.32), and the molality sum when sum is given: the
// tests' own sums, not the program's.
void species_mu_aw(const State& st, double& mu, double& aw, double* sum = nullptr);

// The failures one per line, for a test's message.
std::string join(const std::vector<std::string>& lines);
