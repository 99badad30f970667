"""Problem.fit("least_squares") and fit("evolution"): a folder problem's values, σ and costs those of
sepdrin39's (sepdrin40's) call to the bit, its files byte for byte when asked to write, an array problem fitted in memory, misuse
refused before anything is written, and Ctrl-C ending the fit with KeyboardInterrupt."""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest

import sepdrin
from test_folder_problem import ADDITIONS, run_entry_point, snapshot, write_folder
from test_problem import problem as array_problem

CASES = {
    "chi2 exact": dict(),
    "log cost, boxes, coef and resolution": dict(settings="", angular_spread=0.02, fit_coef=1, fit_resolution=1),
    "file resolution and additions": dict(settings="cost = chi2\r\nresolution = file\r\n", additions=ADDITIONS),
}


def call_fit(folder, threads, mode="fit"):
    """sepdrin39's call (mode "evolution": sepdrin40's) run in `folder` at `threads` threads:
    {name: (value, σ)}, χ², s²."""
    helper = os.environ.get("SEPDRIN_ENGINE_CURVE")
    if not helper:
        pytest.fail("SEPDRIN_ENGINE_CURVE names no program: run these tests through ctest")
    run = subprocess.run([helper, str(folder), mode], capture_output=True, text=True,
                         env=dict(os.environ, SUITE_THREADS=str(threads)))
    assert run.returncode == 0, run.stderr
    lines = [line.split() for line in run.stdout.splitlines()]
    values = {name: (float(v), float(s)) for name, v, s in lines[:-2]}
    return values, float(lines[-2][1]), float(lines[-1][1])


def same_bits(a, b):
    return np.array_equal(np.asarray(a), np.asarray(b), equal_nan=True)


@pytest.mark.parametrize("case", CASES)
def test_a_folder_fit_gives_the_calls_values_to_the_bit_at_1_3_and_8_threads(tmp_path, case):
    folder = write_folder(tmp_path / "folder", **CASES[case])
    before = snapshot(folder)
    p = sepdrin.Problem.from_folder(folder)
    f = p.fit("least_squares")
    assert snapshot(folder) == before
    assert f.names == p.names and f.values.shape == f.sigma.shape == (len(p.names),)
    assert f.status and f.evaluations > 0
    for threads in (1, 3, 8):
        values, chi2, reduced = call_fit(shutil.copytree(folder, tmp_path / f"call {threads}"), threads)
        assert list(values) == f.names
        assert same_bits(f.values, [v for v, _ in values.values()])
        assert same_bits(f.sigma, [s for _, s in values.values()])
        assert (f.chi2, f.reduced_chi2) == (chi2, reduced)
    # The covariance from σ and the correlations; the correlations as sepdrin35.ou3 writes them.
    determined = np.isfinite(f.sigma)
    assert determined.any()
    expected = np.outer(f.sigma, f.sigma) * f.correlation
    assert same_bits(f.covariance[np.ix_(determined, determined)], expected[np.ix_(determined, determined)])
    assert np.isnan(f.covariance[~determined]).all()
    written = (tmp_path / "call 1" / "sepdrin35.ou3").read_text().splitlines()
    rows = [[float(r) for r in line.split()] for line in written[1 + len(f.names):1 + 2 * len(f.names)]]
    np.testing.assert_allclose(f.correlation, rows, atol=5e-4, rtol=0)


@pytest.mark.parametrize("case", ["chi2 exact", "file resolution and additions"])
def test_write_true_writes_the_entry_points_files_byte_for_byte(tmp_path, monkeypatch, case):
    folder = write_folder(tmp_path / "folder", **CASES[case])
    entry = shutil.copytree(folder, tmp_path / "entry point")
    p = sepdrin.Problem.from_folder(folder)
    f = p.fit("least_squares", write=True)
    run_entry_point(entry, monkeypatch)
    assert snapshot(folder) == snapshot(entry)
    g = p.fit("least_squares")
    assert same_bits(f.values, g.values) and same_bits(f.sigma, g.sigma) and f.chi2 == g.chi2


# A small evolution: a few generations of small islands, then the polish.
EVOLUTION = "seed = 11\r\npopulation = 6\r\nmax_evaluations = 300\r\n"
EVOLUTION_CASES = {
    "chi2": dict(settings="cost = chi2\r\n" + EVOLUTION),
    "log cost, file resolution and additions": dict(settings="cost = log\r\nresolution = file\r\n" + EVOLUTION,
                                                    additions=ADDITIONS),
}


@pytest.mark.parametrize("case", EVOLUTION_CASES)
def test_an_evolution_gives_the_calls_values_to_the_bit_and_writes_its_files(tmp_path, monkeypatch, case):
    folder = write_folder(tmp_path / "folder", **EVOLUTION_CASES[case])
    entry = shutil.copytree(folder, tmp_path / "entry point")
    before = snapshot(folder)
    p = sepdrin.Problem.from_folder(folder)
    f = p.fit("evolution")
    assert snapshot(folder) == before
    assert f.names == p.names and f.status and f.generations > 0 and f.evaluations > 0
    assert np.all(f.values >= p.bounds[:, 0]) and np.all(f.values <= p.bounds[:, 1])
    for threads in (1, 3, 8):
        values, chi2, reduced = call_fit(shutil.copytree(folder, tmp_path / f"call {threads}"), threads, "evolution")
        assert list(values) == f.names
        assert same_bits(f.values, [v for v, _ in values.values()])
        assert same_bits(f.sigma, [s for _, s in values.values()])
        assert (f.chi2, f.reduced_chi2) == (chi2, reduced)
    w = p.fit("evolution", write=True)
    with monkeypatch.context() as m:
        m.chdir(entry)
        ctypes.CDLL(os.environ["SEPDRIN_ENGINE_LIBRARY"]).sepdrin40()
    assert snapshot(folder) == snapshot(entry)
    assert same_bits(f.values, w.values) and same_bits(f.sigma, w.sigma) and f.chi2 == w.chi2


def test_the_evolution_reads_its_own_keys_from_the_keywords(tmp_path):
    folder = write_folder(tmp_path / "folder", settings="cost = chi2\r\n" + EVOLUTION)
    p = sepdrin.Problem.from_folder(folder)
    f = p.fit("evolution", seed=12, population=7)
    (folder / "sepdrin35.cfg").write_bytes(b"cost = chi2\r\nseed = 12\r\npopulation = 7\r\nmax_evaluations = 300\r\n")
    values, chi2, _ = call_fit(shutil.copytree(folder, tmp_path / "call"), 1, "evolution")
    assert same_bits(f.values, [v for v, _ in values.values()]) and f.chi2 == chi2
    with pytest.raises(ValueError, match=r"^population must be a whole number from 5"):
        p.fit("evolution", population=2)
    a = array_problem()
    g = a.fit("evolution", seed=3, population=6, max_evaluations=300)
    assert g.generations > 0 and np.all(g.values >= a.bounds[:, 0]) and np.all(g.values <= a.bounds[:, 1])
    assert g.chi2 == pytest.approx(a.cost(g.values), rel=1e-12)


def test_keywords_take_the_place_of_the_folders_settings(tmp_path, monkeypatch):
    folder = write_folder(tmp_path / "folder", settings="cost = log\r\nmax_evaluations = 40\r\n")
    p = sepdrin.Problem.from_folder(folder)
    f = p.fit("least_squares", cost="chi2", max_evaluations=10000)
    # The same fit as the folder's file with those keys.
    (folder / "sepdrin35.cfg").write_bytes(b"cost = chi2\r\nmax_evaluations = 10000\r\n")
    values, chi2, _ = call_fit(shutil.copytree(folder, tmp_path / "call"), 1)
    assert same_bits(f.values, [v for v, _ in values.values()]) and f.chi2 == chi2
    assert "max_evaluations" not in f.status


def test_an_array_problem_is_fitted_in_memory():
    p = array_problem()
    f = p.fit("least_squares", max_evaluations=5000)
    assert f.names == p.names
    assert np.all(f.values >= p.bounds[:, 0]) and np.all(f.values <= p.bounds[:, 1])
    assert f.chi2 == pytest.approx(p.cost(f.values), rel=1e-12) and f.chi2 < p.cost(p.values)
    assert np.all(np.isfinite(f.sigma)) and np.all(f.sigma > 0)
    np.testing.assert_allclose(np.diag(f.covariance), f.sigma ** 2, rtol=1e-12)
    np.testing.assert_allclose(np.diag(f.correlation), 1.0)
    g = p.fit("least_squares", max_evaluations=5000)
    assert same_bits(f.values, g.values) and same_bits(f.covariance, g.covariance)


MISUSE = {
    "a method it has not": (dict(method="simplex"), ValueError,
                            r'^method: "simplex", not "least_squares" or "evolution"$'),
    "an unknown key": (dict(speed=3), ValueError, r'^unknown key "speed"; keys: cost, '),
    "a value out of range": (dict(max_evaluations=0), ValueError, r'^max_evaluations must be a whole number from 1'),
    "a word not of the key": (dict(cost="cubic"), ValueError, r'^cost must be log or chi2, not "cubic"$'),
    "a value of two lines": (dict(cost="chi2\nspeed = 3"), ValueError, r"(?s)^cost: .* is not one value"),
    "write on an array problem": (dict(arrays=True, write=True), ValueError, r"^write: an array problem has no folder"),
    "a key an array problem takes from its arguments": (dict(arrays=True, cost="log"), ValueError,
                                                        r"^cost: an array problem takes it from its arguments"),
    "a slip of the folder's files": (dict(mdl="colour = blue\r\n"), sepdrin.EngineError, r"sepdrin35\.mdl line 1"),
    "a progress that is no function": (dict(progress=3), TypeError, r"^progress: not callable$"),
}


@pytest.mark.parametrize("case", MISUSE)
def test_misuse_raises_and_writes_nothing(tmp_path, case):
    arguments, error, message = MISUSE[case]
    arguments = dict(arguments)
    method = arguments.pop("method", "least_squares")
    folder = write_folder(tmp_path / "folder")
    p = array_problem() if arguments.pop("arrays", False) else sepdrin.Problem.from_folder(folder)
    if "mdl" in arguments:
        (folder / "sepdrin35.mdl").write_bytes(arguments.pop("mdl").encode())
    before = snapshot(folder)
    with pytest.raises(error, match=message):
        p.fit(method, **arguments)
    assert snapshot(folder) == before


@pytest.mark.parametrize("method, write", [("least_squares", False), ("least_squares", True), ("evolution", False)])
def test_ctrl_c_ends_the_fit_with_keyboard_interrupt(tmp_path, method, write):
    folder = write_folder(tmp_path / "folder", settings="cost = chi2\r\nmax_evaluations = 1000000\r\n")
    p = sepdrin.Problem.from_folder(folder)
    before = snapshot(folder)
    started, sent = threading.Event(), threading.Event()

    def interrupt():
        assert started.wait(120)
        os.kill(os.getpid(), signal.SIGINT)
        sent.set()

    def progress():
        # The fit runs: the signal is sent before it goes on.
        started.set()
        sent.wait(120)

    sender = threading.Thread(target=interrupt)
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            p.fit(method, write=write, progress=progress)
    finally:
        sender.join()
    if not write:
        assert snapshot(folder) == before
    else:
        # The call ends as a stop file ends it: its files whole, the listing closed.
        assert b"Stopped" in (folder / "sepdrin35.out").read_bytes()
    # The interpreter goes on, and the next fit runs to its end.
    assert p.fit("least_squares").evaluations > 0


def test_the_film_example_prints_each_value_with_its_sigma():
    script = os.path.join(os.environ.get("SEPDRIN_EXAMPLES", "examples/python"), "film_problem.py")
    run = subprocess.run([sys.executable, script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    rows = [line.split() for line in run.stdout.splitlines()[6:9]]
    assert [row[0] for row in rows] == ["thickness_1", "roughness_1", "sld_1"]
    # The curve was made with 300 Å, 5 Å and 9.41 with 5 % noise: each within 4 σ of its own.
    for (name, value, _, sigma), true in zip(rows, (300.0, 5.0, 9.41)):
        assert 0 < float(sigma) and abs(float(value) - true) < 4 * float(sigma), name
