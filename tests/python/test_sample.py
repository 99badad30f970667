"""Problem.sample(): the chain of a folder problem that of sepdrin41 from the same settings, at
any thread count, the entry point's files on request; the 7-value array problem's posterior that
emcee samples from logl + logp; Ctrl-C, and misuse, raising with nothing written."""
import os
import shutil
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest

import sepdrin
from test_folder_problem import ADDITIONS, snapshot, write_folder
from test_problem import PRIORS, problem

SETTINGS = {"walkers": 14, "steps": 24, "thin": 2, "burn": 4, "seed": 9}


def settings_text(**keys):
    return "cost = chi2\r\n" + "".join(f"{k} = {v}\r\n" for k, v in keys.items())


def run_sampling_call(folder, monkeypatch):
    """sepdrin41 of the engine library in `folder`."""
    import ctypes
    library = os.environ.get("SEPDRIN_ENGINE_LIBRARY")
    if not library:
        pytest.fail("SEPDRIN_ENGINE_LIBRARY names no library: run these tests through ctest")
    with monkeypatch.context() as m:
        m.chdir(folder)
        ctypes.CDLL(library).sepdrin41()


def chain_file(folder):
    """The steps, walkers' values and log likelihoods of sepdrin35.chn as (rows, walkers, ...)."""
    rows = [line.split() for line in (folder / "sepdrin35.chn").read_text().splitlines() if not line.startswith("#")]
    walkers = max(int(r[1]) for r in rows)
    numbers = np.array([[float(x) for x in r] for r in rows]).reshape(-1, walkers, len(rows[0]))
    return numbers[:, 0, 0].astype(int), numbers[:, :, 3:], numbers[:, :, 2]


@pytest.mark.parametrize("additions", [None, ADDITIONS], ids=["plain", "additions"])
def test_a_folder_problem_samples_the_entry_points_chain_at_any_thread_count(tmp_path, monkeypatch, additions):
    folder = write_folder(tmp_path / "folder", settings="cost = chi2\r\n", additions=additions)
    entry = shutil.copytree(folder, tmp_path / "entry point")
    (entry / "sepdrin35.cfg").write_bytes(settings_text(**SETTINGS).encode())
    run_sampling_call(entry, monkeypatch)
    steps, chain, logl = chain_file(entry)

    p = sepdrin.Problem.from_folder(folder)
    before = snapshot(folder)
    for threads in (1, 3, 8, 1):
        s = p.sample(threads=threads, **SETTINGS)
        assert snapshot(folder) == before
        assert s.names == p.names
        assert s.chain.shape == (12, 14, len(p.names)) and s.logl.shape == (12, 14)
        assert np.array_equal(s.steps, steps)
        assert np.array_equal(s.chain, chain), threads
        assert np.array_equal(s.logl, logl), threads
    # The summary is of the steps after the burn-in.
    assert list(s.summary) == p.names
    after = s.chain[s.steps > SETTINGS["burn"]]
    for j, name in enumerate(p.names):
        row = s.summary[name]
        assert row["median"] == pytest.approx(np.median(after[:, :, j]), rel=1e-12)
        assert row["lower"] <= row["median"] <= row["upper"] and row["sd"] >= 0 and row["tau"] >= 1


def test_write_gives_the_entry_points_files_byte_for_byte(tmp_path, monkeypatch):
    folder = write_folder(tmp_path / "folder", settings=settings_text(**SETTINGS))
    entry = shutil.copytree(folder, tmp_path / "entry point")
    run_sampling_call(entry, monkeypatch)
    p = sepdrin.Problem.from_folder(folder)
    assert p.sample(write=True) is None
    written, expected = snapshot(folder), snapshot(entry)
    assert sorted(written) == sorted(expected)
    for name in expected:
        if name != "sepdrin35.out":
            assert written[name] == expected[name], name
    # The listing differs only where it gives the time of day.
    lines = [(a, b) for a, b in zip(written["sepdrin35.out"].splitlines(), expected["sepdrin35.out"].splitlines()) if a != b]
    assert all(any(c.isdigit() for c in a) and len(a) == len(b) for a, b in lines), lines[:3]


def test_emcee_on_logl_plus_logp_finds_the_engines_posterior():
    emcee = pytest.importorskip("emcee")
    # The 7 values of nickel on titanium on silicon, 60 points, unsmeared, with Gaussian priors.
    p = problem(dq=None, priors=PRIORS)
    # τ is some 60 steps: 3000 steps of 32 walkers give each sampler some 1400 independent samples.
    walkers, steps, burn = 32, 3000, 400
    s = p.sample(walkers=walkers, steps=steps, burn=burn, seed=4)
    engine = s.chain[burn:].reshape(-1, len(p.names))

    def log_probability(x):
        lp = p.logp(x)
        return lp + p.logl(x) if np.isfinite(lp) else -np.inf

    np.random.seed(4)
    sampler = emcee.EnsembleSampler(walkers, len(p.names), log_probability)
    sampler.run_mcmc(s.chain[0], steps, progress=False)
    theirs = sampler.get_chain(discard=burn, flat=True)
    sd = engine.std(axis=0)
    for j, name in enumerate(p.names):
        assert abs(np.median(theirs[:, j]) - np.median(engine[:, j])) < 0.1 * sd[j], name
        assert theirs[:, j].std() == pytest.approx(sd[j], rel=0.05), name


def test_ctrl_c_ends_the_sampling_with_keyboard_interrupt_and_writes_nothing(tmp_path):
    folder = write_folder(tmp_path / "folder")
    before = snapshot(folder)
    p = sepdrin.Problem.from_folder(folder)
    started = threading.Event()

    def interrupt():
        started.wait()
        os.kill(os.getpid(), signal.SIGINT)

    thread = threading.Thread(target=interrupt)
    thread.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            p.sample(walkers=14, steps=10**8, progress=lambda done, steps: started.set())
    finally:
        started.set()
        thread.join()
    assert snapshot(folder) == before


MISUSE = [
    ("a key no method knows", dict(speed=3), ValueError, r"speed"),
    ("too few walkers", dict(walkers=4), ValueError, r"walkers must be at least twice the fitted values \(14\), not 4"),
    ("a burn past the chain", dict(steps=10, burn=10), ValueError, r"burn must be a whole number from 0 to 9"),
    ("steps out of range", dict(steps=0), ValueError, r"steps"),
    ("a key of the problem", dict(cost="log"), ValueError, r"^cost: the problem's own"),
    ("resume", dict(resume=True), ValueError, r"^resume:"),
    ("a start outside the bounds", dict(start=np.full(7, 1e9)), ValueError, r"^start\[0\]"),
    ("a start of the wrong shape", dict(start=np.ones(3)), ValueError, r"^start: not 7 values"),
    ("negative threads", dict(threads=-1), ValueError, r"^threads:"),
    ("a value of no kind", dict(thin=2.5), TypeError, r"^thin:"),
    ("write on an array problem", dict(write=True), ValueError, r"^write: an array problem"),
    ("a positional argument", (5,), TypeError, r""),
]


@pytest.mark.parametrize("case", MISUSE, ids=[m[0] for m in MISUSE])
def test_misuse_raises_and_writes_nothing(tmp_path, case):
    _, arguments, error, message = case
    folder = write_folder(tmp_path / "folder")
    before = snapshot(folder)
    target = problem() if arguments == dict(write=True) else sepdrin.Problem.from_folder(folder)
    with pytest.raises(error, match=message):
        if isinstance(arguments, tuple):
            target.sample(*arguments)
        else:
            target.sample(**arguments)
    assert snapshot(folder) == before


def test_sample_has_its_docstring():
    assert "chain" in sepdrin.Problem.sample.__doc__ and sepdrin.Sample.__doc__


def test_the_example_script_draws_the_posterior_as_a_corner_plot(tmp_path):
    pytest.importorskip("matplotlib")
    script = os.path.join(os.environ.get("SEPDRIN_EXAMPLES", "examples/python"), "posterior_corner.py")
    png = tmp_path / "corner.png"
    run = subprocess.run([sys.executable, script, str(png)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert [line.split(":")[0] for line in lines[:3]] == ["thickness_1", "roughness_1", "sld_1"]
    assert lines[-1] == f"written: {png}"
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
