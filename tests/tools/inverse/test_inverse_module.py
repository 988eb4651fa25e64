"""gelvarn.inverse: the same models as the program's JSON, as data frames;
a Run of the module taken as the report; refusals as InverseError."""

import json
import os
import subprocess

import pytest

gelvarn = pytest.importorskip("gelvarn")

from test_inverse_cli import STEP, TRUE, RECHARGE, T, evolve  # noqa: E402


@pytest.fixture(scope="module")
def report(tmp_path_factory):
    return evolve(str(tmp_path_factory.mktemp("module")), "path", RECHARGE, STEP)


def test_frames_hold_what_the_program_writes(report):
    phases = ["Calcite", "Gypsum", "Halite", "CO2(g)", "Dolomite"]
    r = gelvarn.inverse(report, initial=1, final=2, phases=phases, uncertainty={"": 0.05, "pH": 0.05})
    doc = json.loads(subprocess.run([T.inverse, report, "--initial", "1", "--final", "2", "--phases",
                                     ",".join(phases), "--json", "-"], capture_output=True, text=True,
                                    check=True).stdout)
    rows = r.models.to_dict("records") if hasattr(r.models, "to_dict") else r.models
    assert len(rows) == sum(len(m["phases"]) for m in doc["models"])
    got = {x["phase"]: x["transfer_mol_per_kgw"] for x in rows}
    for name, x in TRUE.items():
        assert abs(got[name] - x) <= 0.02 * abs(x)
    assert "MODEL 1" in r.listing
    assert r.closest_misfit is None


def test_a_run_is_a_report(tmp_path):
    rep = evolve(str(tmp_path), "run", RECHARGE, STEP)
    run = gelvarn.run(open(rep[:-4] + ".inp").read())
    r = gelvarn.inverse(run, initial=[1], final=2, phases="Calcite,Gypsum,Halite,CO2(g)".split(","))
    assert len(r.document["models"]) == 1


def test_refusals_raise(report):
    with pytest.raises(gelvarn.InverseError) as e:
        gelvarn.inverse(report, initial=1, final=7, phases=["Calcite"])
    assert "problem 7" in str(e.value) and e.value.status == 2
