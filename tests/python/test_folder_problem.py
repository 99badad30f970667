"""sepdrin.Problem.from_folder(): its names those of the least squares' sepdrin35.ou3, its cost at
the start the engine's own evaluation of the folder, and each slip of the folder's files raised
with the entry point's listing line, nothing written."""
import ctypes
import os
import shutil
import subprocess

import numpy as np
import pytest

import sepdrin

# Nickel 300 Å on titanium 150 Å on silicon under air: (thickness, Nb, absorption, roughness) and
# the marks of thickness, Nb and roughness; 7 values fitted.
STACK = [(0.0, 0.0, 0.0, 0.0, 0, 0, 0), (300.0, 0.0941, 3.6e-3, 5.0, 1, 1, 1), (150.0, -0.0195, 0.0, 4.0, 1, 1, 1),
         (0.0, 0.0207, 0.0, 3.0, 0, 0, 1)]
Q = np.linspace(0.012, 0.15, 60)


def fit_parameter_file(angular_spread=0.0, fit_coef=0, fit_resolution=0):
    def pad(text):
        return text.ljust(44) + "x\r\n"

    lines = [pad("film.ort"), pad("toto"), pad("calc1.dat"), pad(""), pad("toto"), pad(""),
             pad(f"{0:10d}{0:10d}{0:10d}"),
             pad(f"{5.0:10.6f}{angular_spread:10.6f}{0.0:10.6f}"),
             pad(f"{1.0:10.6f}{0.0:10.6f}{0:10d}"),
             pad(f"{0:10d}{2:10d}{0:10d}"),
             pad(f"{0.0:10.6f}{1.0:10.6f}{0:10d}"),
             pad(f"{100.0:10.3f}{400.0:10.3f}{1.0:10.3f}"),
             pad(f"{0.0:10.3f}{20.0:10.3f}{1.0:10.3f}"),
             pad(f"{-0.05:10.6f}{0.15:10.6f}{0.001:10.6f}"),
             pad(f"{fit_coef:10d}{1.0:10.6f}{1.05:10.6f}"),
             pad(f"{fit_resolution:10d}{0.001:10.6f}{0.0:10.6f}"),
             "       mou       fit Nb1(reel) Nb2(reel)  (im abs) (im diff)       fit epaisseur       fit  rugosite\r\n"]
    for thickness, nb, absorption, roughness, mark_t, mark_nb, mark_r in STACK:
        lines.append(f"{0:10d}{mark_nb:10d}{nb:10.7f}{nb:10.7f}{absorption:10.3E}{0.0:10.3E}"
                     f"{mark_t:10d}{thickness:10.3f}{mark_r:10d}{roughness:10.3f}\r\n")
    return "".join(lines)


def orso_file(points=Q.size, with_sigma_q=True):
    layers = [[t, nb * 100.0, a / 3.5999999046325684 * 100.0, s] for t, nb, a, s, *_ in STACK]
    q = Q[:points]
    r = sepdrin.reflectivity(q, layers, dq=0.04 * q) * (1.0 + 0.03 * np.sin(50.0 * q))
    text = ("# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
            "# data_source: {experiment: {title: Film}, sample: {name: film}}\n"
            "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}"
            + (", {error_of: Qz}]\n" if with_sigma_q else "]\n"))
    rows = (f"{a!r} {b!r} {0.05 * b!r}" + (f" {0.017 * a!r}" if with_sigma_q else "") + "\n" for a, b in zip(q, r))
    return text + "".join(rows)


def write_folder(folder, settings="cost = chi2\r\n", additions=None, **parameters):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "sepdrin35.in").write_bytes(fit_parameter_file(**parameters).encode())
    (folder / "film.ort").write_text(orso_file())
    (folder / "sepdrin35.ou1").write_bytes(b"0\r\n")
    (folder / "sepdrin35.cfg").write_bytes(settings.encode())
    if additions is not None:
        (folder / "sepdrin35.mdl").write_bytes(additions.encode())
    return folder


def snapshot(folder):
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir())}


def run_entry_point(folder, monkeypatch):
    """sepdrin39 of the engine library in `folder`; its listing's lines."""
    library = os.environ.get("SEPDRIN_ENGINE_LIBRARY")
    if not library:
        pytest.fail("SEPDRIN_ENGINE_LIBRARY names no library: run these tests through ctest")
    with monkeypatch.context() as m:
        m.chdir(folder)
        ctypes.CDLL(library).sepdrin39()
    return (folder / "sepdrin35.out").read_bytes().decode("latin-1").splitlines()


def engine_cost(folder):
    helper = os.environ.get("SEPDRIN_ENGINE_CURVE")
    if not helper:
        pytest.fail("SEPDRIN_ENGINE_CURVE names no program: run these tests through ctest")
    run = subprocess.run([helper, str(folder), "cost"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr + (folder / "sepdrin35.out").read_text(errors="replace")
    return float(run.stdout)


def uncertainty_names(folder):
    """The names of sepdrin35.ou3: "<name>_<line>", the coef and the resolution by their name."""
    lines = (folder / "sepdrin35.ou3").read_text().splitlines()
    count = int(lines[0][6:12])
    names = []
    for line in lines[1:1 + count]:
        number, name = int(line[:5]), line[6:16].strip()
        names.append(name if name in ("coef", "resolution") else f"{name}_{number}")
    return names


ADDITIONS = ("fronting = 0.00001\r\nbackground = 1e-7 0 1e-5\r\nbounds = thickness_2 250 350\r\n"
             "prior = Nb1_2 gaussian 0.094 0.001\r\nprior = roughness_3 gaussian 4 1\r\n"
             "tie = roughness_4 = roughness_3 / 2\r\n")
FOLDERS = {
    "chi2 exact": dict(),
    "log cost, boxes, coef and resolution": dict(settings="", angular_spread=0.02, fit_coef=1, fit_resolution=1),
    "gaussian smearing": dict(settings="cost = chi2\r\nsmearing = gaussian\r\n", angular_spread=0.02),
    "file resolution and additions": dict(settings="cost = chi2\r\nresolution = file\r\n", additions=ADDITIONS),
}


@pytest.mark.parametrize("case", FOLDERS)
def test_names_and_cost_are_the_entry_points(tmp_path, monkeypatch, case):
    folder = write_folder(tmp_path / "folder", **FOLDERS[case])
    before = snapshot(folder)
    p = sepdrin.Problem.from_folder(folder)
    assert snapshot(folder) == before

    copy = shutil.copytree(folder, tmp_path / "engine")
    assert p.cost(p.values) == pytest.approx(engine_cost(copy), rel=1e-12, abs=0)
    copy = shutil.copytree(folder, tmp_path / "entry point")
    run_entry_point(copy, monkeypatch)
    assert p.names == uncertainty_names(copy)
    assert len(p.values) == len(p.names) and p.bounds.shape == (len(p.names), 2)
    assert np.all(p.bounds[:, 0] <= p.values) and np.all(p.values <= p.bounds[:, 1])
    assert len(p.residuals(p.values)) == Q.size + ("prior" in FOLDERS[case].get("additions", "")) * 2
    # The sampler's log posterior −cost/2 within the bounds: logl + logp less −cost/2 is one
    # constant wherever the values lie.
    rng = np.random.default_rng(5)
    low, high = p.bounds.T
    finite = np.isfinite(high)
    differences = []
    for _ in range(3):
        x = p.values.copy()
        x[finite] += 0.02 * (high[finite] - low[finite]) * rng.uniform(-1, 1, finite.sum())
        x = np.clip(x, low, high)
        differences.append(p.logl(x) + p.logp(x) + 0.5 * p.cost(x))
    assert np.ptp(differences) < 1e-9 * max(1.0, abs(differences[0]))


SLIPS = {
    "a settings value": dict(settings="cost = cubic\r\n"),
    "a settings key": dict(settings="cost = chi2\r\nspeed = 3\r\n"),
    "an additions key": dict(additions="colour = blue\r\n"),
    "a range that cannot hold": dict(additions="bounds = roughness_2 -1 10\r\n"),
    "a tie that reads itself": dict(additions="tie = thickness_2 = thickness_2 + 1\r\n"),
    "a tie outside its range at the start": dict(additions="tie = roughness_3 = roughness_2 - 30\r\n"),
    "a value name": dict(additions="prior = density_2 gaussian 1 1\r\n"),
    "no sigma of Q": dict(settings="cost = chi2\r\nresolution = file\r\n", change="no sigma of Q"),
    "kernel smearing without kernels": dict(settings="cost = chi2\r\nsmearing = kernel\r\n"),
    "a data file missing": dict(change="no data"),
    "a fit parameter line": dict(change="bad line"),
    "too few points": dict(change="few points"),
}


@pytest.mark.parametrize("case", SLIPS)
def test_each_slip_raises_the_listing_line_and_writes_nothing(tmp_path, monkeypatch, case):
    arguments = dict(SLIPS[case])
    change = arguments.pop("change", None)
    folder = write_folder(tmp_path / "folder", **arguments)
    if change == "no sigma of Q":
        (folder / "film.ort").write_text(orso_file(with_sigma_q=False))
    elif change == "no data":
        (folder / "film.ort").unlink()
    elif change == "bad line":
        text = (folder / "sepdrin35.in").read_bytes().split(b"\r\n")
        text[11] = b"     abc".ljust(44) + b"x"
        (folder / "sepdrin35.in").write_bytes(b"\r\n".join(text))
    elif change == "few points":
        (folder / "film.ort").write_text(orso_file(points=6))
    before = snapshot(folder)
    copy = shutil.copytree(folder, tmp_path / "entry point")
    listing = run_entry_point(copy, monkeypatch)
    with pytest.raises(sepdrin.EngineError) as raised:
        sepdrin.Problem.from_folder(str(folder))
    assert isinstance(raised.value, ValueError)
    assert str(raised.value) in listing, listing[-3:]
    assert str(raised.value) == [line for line in listing if line.strip()][-1]
    assert snapshot(folder) == before


def test_a_series_folder_is_refused_naming_its_file(tmp_path):
    name = "sepdrin35.ser"
    folder = write_folder(tmp_path / "folder")
    (folder / name).write_bytes(b"member = a\r\n")
    before = snapshot(folder)
    with pytest.raises(ValueError, match=rf"^path: .* holds {name}") as raised:
        sepdrin.Problem.from_folder(folder)
    assert not isinstance(raised.value, sepdrin.EngineError)
    assert snapshot(folder) == before
