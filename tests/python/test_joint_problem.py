"""sepdrin.Problem.from_folder() on a joint folder: its values the joint values the joint
sepdrin35.ou3 names, its cost the joint cost of the engine's joint least squares, each member's
curve, and each slip of the joint folder raised with the entry point's listing line, nothing
written."""
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

import sepdrin
from test_folder_problem import run_entry_point

# A film of 250 Å on 12 Å of oxide, seen through silicon against three waters:
# (Nb, thickness, roughness) and the marks of (Nb, thickness, roughness), the water's Nb each
# contrast's.
ROWS = [(0.0207, 0.0, 0.0, 0, 0, 0), (0.0347, 12.0, 3.0, 0, 1, 1), (0.0140, 250.0, 3.0, 1, 1, 1)]
WATERS = {"d2o": 0.0635, "cmw": 0.0207, "h2o": -0.0056}
Q = np.linspace(0.01, 0.2, 40)


def fit_parameter_file(water, fit_coef=1):
    def pad(text):
        return text.ljust(44) + "x\r\n"

    lines = [pad("data.ort"), pad(""), pad("fit.txt"), pad(""), pad(""), pad(""),
             pad(f"{0:10d}{0:10d}{0:10d}"), pad(f"{5.0:10.6f}{0.0:10.6f}{0.0:10.6f}"),
             pad(f"{1.0:10.6f}{0.0:10.6f}{0:10d}"), pad(f"{0:10d}{2:10d}{0:10d}"),
             pad(f"{0.0:10.6f}{1.0:10.6f}{0:10d}"), pad(f"{5.0:10.3f}{400.0:10.3f}{1.0:10.3f}"),
             pad(f"{0.0:10.3f}{20.0:10.3f}{1.0:10.3f}"), pad(f"{-0.01:10.6f}{0.1:10.6f}{0.001:10.6f}"),
             pad(f"{fit_coef:10d}{1.0:10.6f}{1.0:10.6f}"), pad(f"{0:10d}{0.001:10.6f}{0.0:10.6f}"),
             "       mou       fit Nb1(reel) Nb2(reel)  (im abs) (im diff)       fit epaisseur       fit  rugosite\r\n"]
    for nb, thickness, roughness, mark_nb, mark_t, mark_r in ROWS + [(water, 0.0, 4.0, 0, 0, 1)]:
        lines.append(f"{0:10d}{mark_nb:10d}{nb:10.7f}{nb:10.7f}{0.0:10.3E}{0.0:10.3E}"
                     f"{mark_t:10d}{thickness:10.3f}{mark_r:10d}{roughness:10.3f}\r\n")
    return "".join(lines)


def orso_file(water, seed, points=Q.size):
    layers = [[t, (nb - ROWS[0][0]) * 100.0, 0.0, s] for nb, t, s, *_ in ROWS + [(water, 0.0, 4.0)]]
    q = Q[:points]
    r = sepdrin.reflectivity(q, layers, dq=0.04 * q) + 2e-7
    r *= 1.0 + 0.05 * np.random.default_rng(seed).standard_normal(q.size)
    return ("# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
            "# data_source: {experiment: {title: Film}, sample: {name: film}}\n"
            "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}, {error_of: Qz}]\n"
            + "".join(f"{a!r} {b!r} {0.05 * abs(b)!r} {0.017 * a!r}\n" for a, b in zip(q, r)))


JOINT = ("member = d2o\r\nmember = cmw\r\nmember = h2o\r\nshare = thickness_2 thickness_3 roughness_3 Nb1_3\r\n"
         "weight = h2o 2\r\nvalue = phi 0.5 0 1\r\ntie = cmw.roughness_4 = d2o.roughness_4 * (0.5 + phi)\r\n")


def write_joint(folder, joint=JOINT, settings="cost = chi2\r\nresolution = file\r\n", points=Q.size, fit_coef=1):
    for seed, (name, water) in enumerate(WATERS.items()):
        member = folder / name
        member.mkdir(parents=True, exist_ok=True)
        (member / "sepdrin35.in").write_bytes(fit_parameter_file(water, fit_coef).encode())
        (member / "data.ort").write_text(orso_file(water, seed, points))
        (member / "sepdrin35.mdl").write_bytes(b"fronting = 0.0207\r\nbackground = 1e-7 0 1e-5\r\n"
                                               b"prior = roughness_2 gaussian 3 0.5\r\n")
        (member / "sepdrin35.ou1").write_bytes(b"0\r\n")
        (member / "sepdrin35.ou3").write_bytes(b"earlier\r\n")
    (folder / "sepdrin35.jnt").write_bytes(joint.encode())
    (folder / "sepdrin35.cfg").write_bytes(settings.encode())
    return folder


def snapshot(folder):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


def engine_joint_cost(folder):
    helper = os.environ.get("SEPDRIN_ENGINE_CURVE")
    if not helper:
        pytest.fail("SEPDRIN_ENGINE_CURVE names no program: run these tests through ctest")
    run = subprocess.run([helper, str(folder), "joint"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return float(run.stdout)


def joint_uncertainty_names(folder):
    lines = (folder / "sepdrin35.ou3").read_text().splitlines()
    return [line[6:].split()[0] for line in lines[1:1 + int(lines[0][6:12])]]


def test_a_joint_folder_gives_the_joint_problem_of_the_entry_point(tmp_path, monkeypatch):
    folder = write_joint(tmp_path / "joint")
    before = snapshot(folder)
    p = sepdrin.Problem.from_folder(folder)
    assert snapshot(folder) == before

    assert p.cost(p.values) == pytest.approx(engine_joint_cost(shutil.copytree(folder, tmp_path / "engine")),
                                             rel=1e-12, abs=0)
    copy = shutil.copytree(folder, tmp_path / "entry point")
    run_entry_point(copy, monkeypatch)
    # Each member's values, the shared ones by their first entry, then the joint file's value.
    assert p.names == joint_uncertainty_names(copy)
    assert p.names[:4] == ["d2o.coef", "d2o.thickness_2", "d2o.thickness_3", "d2o.roughness_2"]
    assert len(p.names) == 16
    assert p.names[-1] == "phi" and "cmw.roughness_4" not in p.names
    n = len(p.names)
    assert p.values.shape == (n,) and p.bounds.shape == (n, 2)
    assert np.all(p.bounds[:, 0] <= p.values) and np.all(p.values <= p.bounds[:, 1])
    assert list(p.bounds[-1]) == [0.0, 1.0]

    x = p.values
    curves = p.curve(x)
    assert [c.shape for c in curves] == [Q.shape] * 3
    t = p.residuals(x)
    # Each member's points then its prior's term, h2o's scaled by √2.
    assert t.shape == (3 * (Q.size + 1),)
    assert np.sum(t ** 2) == pytest.approx(p.cost(x), rel=1e-12)
    assert p.logl(x) == pytest.approx(-0.5 * p.cost(x), rel=1e-15)
    # A moved value moves the cost; logl + logp less −cost/2 is one constant within the bounds.
    moved = x.copy()
    moved[p.names.index("d2o.thickness_3")] += 2.0
    assert p.cost(moved) != p.cost(x)
    differences = [p.logl(y) + p.logp(y) + 0.5 * p.cost(y) for y in (x, moved)]
    assert differences[0] == pytest.approx(differences[1], abs=1e-9)
    assert p.logp(p.bounds[:, 1] + 1.0) == -np.inf
    # Uniform within the joint bounds: a coef bounded above by nothing has no quantiles.
    low, high = p.bounds.T
    finite = np.isfinite(high)
    assert p.logp(x) == pytest.approx(-np.sum(np.log(high[finite] - low[finite])), rel=1e-12)
    with pytest.raises(ValueError, match=r"^prior_transform: d2o.coef from 1e-09 to inf has no end"):
        p.prior_transform(np.full(n, 0.25))


def test_the_prior_of_a_joint_problem_is_uniform_within_its_bounds(tmp_path):
    p = sepdrin.Problem.from_folder(write_joint(tmp_path / "joint", fit_coef=0))
    low, high = p.bounds.T
    assert np.all(np.isfinite(p.bounds))
    u = np.linspace(0.0, 1.0, len(p.names))
    x = p.prior_transform(u)
    np.testing.assert_allclose(x, low + u * (high - low), rtol=1e-15, atol=0)
    assert p.logp(x) == pytest.approx(-np.sum(np.log(high - low)), rel=1e-12)



@pytest.mark.parametrize("method", ["fit", "sample"])
def test_a_joint_problem_is_neither_fitted_nor_sampled_from_python_and_nothing_is_written(tmp_path, method):
    folder = write_joint(tmp_path / "joint")
    p = sepdrin.Problem.from_folder(folder)
    before = snapshot(folder)
    with pytest.raises(ValueError, match="joint folder"):
        if method == "fit":
            p.fit("least_squares")
        else:
            p.sample(walkers=16, steps=10)
    assert snapshot(folder) == before

# Slips of a joint folder: the joint file, its settings, a member's files.
SLIPS = {
    "an entry no member fits": dict(joint="member = d2o\r\nmember = cmw\r\nlink = d2o.thickness_2 cmw.Nb1_2\r\n"),
    "a member without a folder": dict(joint="member = d2o\r\nmember = d2x\r\n"),
    "a share no member fits": dict(joint="member = d2o\r\nmember = cmw\r\nshare = thickness_4\r\n"),
    "a weight out of range": dict(joint="member = d2o\r\nweight = d2o 0\r\n"),
    "a tie of a later tie": dict(joint="member = d2o\r\nmember = cmw\r\ntie = d2o.Nb1_3 = cmw.Nb1_3\r\n"
                                       "tie = cmw.Nb1_3 = 0.02\r\n"),
    "a key of the settings": dict(settings="speed = 3\r\n"),
    "a fit parameter file beside the joint file": dict(change="parameters"),
    "a member's data file missing": dict(change="no data"),
    "a member's additions": dict(change="additions"),
    "too few points": dict(points=3),
}


@pytest.mark.parametrize("case", SLIPS)
def test_each_slip_of_a_joint_folder_raises_the_listing_line_and_writes_nothing(tmp_path, monkeypatch, case):
    arguments = dict(SLIPS[case])
    change = arguments.pop("change", None)
    folder = write_joint(tmp_path / "joint", **arguments)
    if change == "parameters":
        shutil.copyfile(folder / "d2o" / "sepdrin35.in", folder / "sepdrin35.in")
    elif change == "no data":
        (folder / "cmw" / "data.ort").unlink()
    elif change == "additions":
        (folder / "h2o" / "sepdrin35.mdl").write_bytes(b"colour = blue\r\n")
    before = snapshot(folder)
    copy = shutil.copytree(folder, tmp_path / "entry point")
    listing = run_entry_point(copy, monkeypatch)
    with pytest.raises(sepdrin.EngineError) as raised:
        sepdrin.Problem.from_folder(str(folder))
    assert str(raised.value) == [line for line in listing if line.strip()][-1]
    assert snapshot(folder) == before


def test_the_example_script_evaluates_the_three_contrasts_jointly():
    script = os.path.join(os.environ.get("SEPDRIN_EXAMPLES", "examples/python"), "joint_contrasts.py")
    run = subprocess.run([sys.executable, script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0] == "values: 11"
    assert lines[1].split()[0] == "d2o.coef"
    cost_line = next(line for line in lines if line.startswith("joint cost at the start"))
    assert cost_line.endswith("over 300 points")
    members = [line.split(":")[0].strip() for line in lines if line.endswith(tuple("0123456789")) and "points, chi2" in line]
    assert members == ["d2o", "cmw", "h2o"]
    assert lines[-1].startswith("lowest joint cost at film thickness")
