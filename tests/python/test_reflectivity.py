"""sepdrin.reflectivity(): against the engine's curve of a folder call, against an Abeles matrix
written here, its misuse, its threads and the interpreter released while it computes."""
import ctypes
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import sepdrin

# The engine's absorption column is 3.6 (in single precision) times the imaginary density.
ABSORPTION_DIVISOR = 3.5999999046325684
FWHM_PER_SIGMA = 2.0 * np.sqrt(2.0 * np.log(2.0))

# Slab rows (thickness Å, SLD, iSLD in 10⁻⁶ Å⁻², roughness Å) with, for the fit parameter file,
# the text of each row's absorption column; iSLD is the density that text gives.
STACKS = {
    # Nickel on titanium on silicon under air, absorbing.
    "air": ([[0, 0.0, 0, 0], [300, 9.41, "3.600E-03", 5], [150, -1.95, "1.200E-03", 4], [0, 2.07, "0.000E+00", 3]]),
    # Two films between a silicon fronting medium and heavy water.
    "silicon fronting": ([[0, 2.07, 0, 0], [80, 4.5, "7.200E-04", 4], [20, 1.0, "0.000E+00", 2],
                          [0, 6.36, "3.600E-05", 3]]),
}


def slabs(name):
    rows = []
    for thickness, sld, absorption, roughness in STACKS[name]:
        isld = float(absorption) / ABSORPTION_DIVISOR * 100.0
        rows.append([thickness, sld, isld, roughness])
    return np.array(rows, dtype=float)


def fit_parameter_file(name, data_file):
    """sepdrin35.in of the stack, nothing marked, no resolution of its own."""
    def pad(text):
        return text.ljust(44) + "x\r\n"

    lines = [pad(data_file), pad("toto"), pad("calc1.dat"), pad(""), pad("toto"), pad(""),
             pad(f"{0:10d}{0:10d}{0:10d}"),
             pad(f"{5.0:10.6f}{0.0:10.6f}{0.0:10.6f}"),
             pad(f"{1.0:10.6f}{0.0:10.6f}{0:10d}"),
             pad(f"{0:10d}{2:10d}{0:10d}"),
             pad(f"{0.0:10.6f}{1.0:10.6f}{0:10d}"),
             pad(f"{0.0:10.3f}{1000.0:10.3f}{1.0:10.3f}"),
             pad(f"{0.0:10.3f}{20.0:10.3f}{1.0:10.3f}"),
             pad(f"{-0.1:10.6f}{0.2:10.6f}{0.001:10.6f}"),
             pad(f"{0:10d}{1.0:10.6f}{1.05:10.6f}"),
             pad(f"{0:10d}{0.0:10.6f}{0.0:10.6f}"),
             "       mou       fit Nb1(reel) Nb2(reel)  (im abs) (im diff)       fit epaisseur       fit  rugosite\r\n"]
    for thickness, sld, absorption, roughness in STACKS[name]:
        nb = sld / 100.0
        lines.append(f"{0:10d}{0:10d}{nb:10.7f}{nb:10.7f}{float(absorption):10.3E}{0.0:10.3E}"
                     f"{0:10d}{thickness:10.3f}{0:10d}{roughness:10.3f}\r\n")
    return "".join(lines)


def orso_file(q, sigma_q):
    text = ("# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
            "# data_source: {experiment: {title: Film}, sample: {name: film}}\n"
            "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}, {error_of: Qz}]\n")
    return text + "".join(f"{a!r} 0.001 0.0001 {b!r}\n" for a, b in zip(q, sigma_q))


def engine_curve(folder):
    helper = os.environ.get("SEPDRIN_ENGINE_CURVE")
    if not helper:
        pytest.fail("SEPDRIN_ENGINE_CURVE names no program: run these tests through ctest")
    run = subprocess.run([helper, str(folder)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr + (folder / "sepdrin35.out").read_text(errors="replace")
    return np.array([float(line) for line in run.stdout.split()])


def entry_point_curve(folder, monkeypatch):
    """R of the calculated-curve file that the engine library's least squares writes in `folder`
    (its fixed columns: four significant digits)."""
    library = os.environ.get("SEPDRIN_ENGINE_LIBRARY")
    if not library:
        pytest.fail("SEPDRIN_ENGINE_LIBRARY names no library: run these tests through ctest")
    monkeypatch.chdir(folder)
    ctypes.CDLL(library).sepdrin39()
    rows = (folder / "calc1.dat").read_text().splitlines()[1:]
    return np.array([float(row[11:21]) for row in rows])


Q = np.linspace(0.005, 0.2, 150)
# σ of Q from 1 % to 4 % of Q across the curve, a resolution no setting of the boxes gives.
SIGMA_Q = Q * np.linspace(0.01, 0.04, Q.size)


@pytest.mark.parametrize("stack", STACKS)
@pytest.mark.parametrize("smearing", ["none", "fwhm", "sigma"])
def test_the_curve_is_the_engines_curve_of_a_folder_call(tmp_path, monkeypatch, stack, smearing):
    layers = slabs(stack)
    (tmp_path / "sepdrin35.in").write_bytes(fit_parameter_file(stack, "film.ort").encode())
    (tmp_path / "film.ort").write_text(orso_file(Q, SIGMA_Q))
    (tmp_path / "sepdrin35.ou1").write_bytes(b"0\r\n")
    settings = "cost = chi2\r\n" + ("" if smearing == "none" else "resolution = file\r\n")
    (tmp_path / "sepdrin35.cfg").write_bytes(settings.encode())
    if layers[0, 1] != 0.0:
        (tmp_path / "sepdrin35.mdl").write_bytes(f"fronting = {layers[0, 1] / 100.0:.7f}\r\n".encode())

    expected = engine_curve(tmp_path)
    if smearing == "none":
        r = sepdrin.reflectivity(Q, layers)
    elif smearing == "fwhm":
        r = sepdrin.reflectivity(Q, layers, dq=SIGMA_Q * FWHM_PER_SIGMA)
    else:
        r = sepdrin.reflectivity(Q, layers, dq=SIGMA_Q, dq_kind="sigma")
    assert expected.shape == Q.shape
    np.testing.assert_allclose(r, expected, rtol=1e-12, atol=0)
    # The curve in full precision is the one the entry point writes.
    np.testing.assert_allclose(entry_point_curve(tmp_path, monkeypatch), expected, rtol=1e-3, atol=0)


def abeles(q, layers):
    """|r|² by the Abeles characteristic matrices, in refnx's convention: the first row the
    fronting medium (its SLD subtracted from all), kz with its imaginary part not above 0."""
    layers = np.asarray(layers, dtype=float)
    k = np.asarray(q, dtype=float)[:, None] / 2.0
    rho = (layers[:, 1] - layers[0, 1]) - 1j * layers[:, 2]
    rho[0] = 0.0
    kz = np.conj(np.sqrt(k * k - 4e-6 * np.pi * rho + 0j))
    m00, m01 = np.ones(k.shape[0], complex), np.zeros(k.shape[0], complex)
    m10, m11 = np.zeros(k.shape[0], complex), np.ones(k.shape[0], complex)
    for j in range(1, layers.shape[0]):
        above, below = kz[:, j - 1], kz[:, j]
        r = (above - below) / (above + below) * np.exp(-2.0 * above * below * layers[j, 3] ** 2)
        phase = np.exp(1j * above * layers[j - 1, 0]) if j > 1 else 1.0
        c00, c01, c10, c11 = phase, r * phase, r / phase, 1.0 / phase
        m00, m01, m10, m11 = (m00 * c00 + m01 * c10, m00 * c01 + m01 * c11,
                              m10 * c00 + m11 * c10, m10 * c01 + m11 * c11)
    return np.abs(m10 / m00) ** 2


@pytest.mark.parametrize("stack", STACKS)
def test_the_curve_agrees_with_an_abeles_matrix(stack):
    layers = slabs(stack)
    # The first row's thickness, iSLD and roughness and the last row's thickness are not used.
    unused = layers.copy()
    unused[0, [0, 2, 3]] = [55.0, 0.3, 7.0]
    unused[-1, 0] = 1234.0
    np.testing.assert_allclose(sepdrin.reflectivity(Q, unused), abeles(Q, layers), rtol=1e-12, atol=0)


def test_the_result_has_the_shape_of_q():
    layers = slabs("air")
    grid = Q[:150].reshape(10, 15)
    r = sepdrin.reflectivity(grid, layers, dq=0.05 * grid)
    assert r.shape == (10, 15) and r.dtype == np.float64
    np.testing.assert_array_equal(r.ravel(), sepdrin.reflectivity(Q[:150], layers, dq=0.05 * Q[:150]))
    assert sepdrin.reflectivity([], layers).shape == (0,)
    assert sepdrin.reflectivity(0.01, layers).shape == ()


GOOD = dict(q=Q, layers=[[0, 0, 0, 0], [300, 9.41, 0, 5], [0, 2.07, 0, 3]])
MISUSE = [
    ("q", dict(q=[0.01, np.nan])),
    ("q", dict(q=[0.01, np.inf])),
    ("q", dict(q=[-0.01])),
    ("q", dict(q=["a", "b"])),
    ("layers", dict(layers=[0, 0, 0, 0])),
    ("layers", dict(layers=[[0, 0, 0, 0, 0], [0, 2.07, 0, 0, 0]])),
    ("layers", dict(layers=[[0, 0, 0, 0]])),
    ("layers", dict(layers=[[0, 0, 0, 0], [300, np.nan, 0, 5], [0, 2.07, 0, 3]])),
    ("layers", dict(layers=[[0, 0, 0, 0], [-300, 9.41, 0, 5], [0, 2.07, 0, 3]])),
    ("layers", dict(layers=[[0, 0, 0, 0], [300, 9.41, -0.1, 5], [0, 2.07, 0, 3]])),
    ("layers", dict(layers=[[0, 0, 0, 0], [300, 9.41, 0, -5], [0, 2.07, 0, 3]])),
    ("dq", dict(dq=np.ones(3))),
    ("dq", dict(dq=np.full(Q.shape, np.nan))),
    ("dq", dict(dq=np.full(Q.shape, -0.001))),
    ("dq_kind", dict(dq=0.05 * Q, dq_kind="hwhm")),
    ("threads", dict(threads=-1)),
]


@pytest.mark.parametrize("name, change", MISUSE, ids=[f"{n}-{i}" for i, (n, _) in enumerate(MISUSE)])
def test_misuse_raises_value_error_naming_the_argument(name, change):
    arguments = dict(GOOD, **change)
    with pytest.raises(ValueError, match=rf"^{name}\b"):
        sepdrin.reflectivity(**arguments)


def multilayer():
    """Twenty bilayers on silicon: enough points times lines for the engine to split the work."""
    rows = [[0, 0, 0, 0]] + [[40, 9.41, 0.01, 3], [30, -1.95, 0, 2]] * 20 + [[0, 2.07, 0, 3]]
    return np.array(rows, dtype=float)


def test_the_same_bits_at_any_thread_count_and_when_computed_again():
    q = np.linspace(0.002, 0.3, 3000)
    layers = multilayer()
    for dq in (None, 0.03 * q):
        first = sepdrin.reflectivity(q, layers, dq=dq, threads=1).tobytes()
        for threads in (3, 8, 0, 1):
            assert sepdrin.reflectivity(q, layers, dq=dq, threads=threads).tobytes() == first


def test_the_interpreter_is_released_while_the_engine_computes():
    # With a switch interval longer than the test, a thread holding the interpreter keeps it
    # until it blocks: the main thread can only see the worker inside a call if the call let go.
    q = np.linspace(0.002, 0.3, 20000)
    layers = multilayer()
    inside, seen = threading.Event(), threading.Event()
    calls = []

    def worker():
        inside.set()
        for _ in range(200):
            if seen.is_set():
                break
            sepdrin.reflectivity(q, layers, threads=1)
            calls.append(1)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        inside.wait()
        seen.set()
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert len(calls) < 200


def test_two_threads_computing_at_once_finish_with_the_curves_computed_alone():
    q = np.linspace(0.002, 0.3, 4000)
    cases = [(multilayer(), None), (slabs("silicon fronting"), 0.04 * q)]
    alone = [sepdrin.reflectivity(q, layers, dq=dq) for layers, dq in cases]
    results = [None, None]

    def compute(i):
        layers, dq = cases[i]
        results[i] = [sepdrin.reflectivity(q, layers, dq=dq, threads=2) for _ in range(5)]

    threads = [threading.Thread(target=compute, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i in range(2):
        for r in results[i]:
            assert r.tobytes() == alone[i].tobytes()


def test_the_example_script_prints_the_curves():
    script = os.path.join(os.environ.get("SEPDRIN_EXAMPLES", "examples/python"), "reflectivity_curve.py")
    run = subprocess.run([sys.executable, script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    rows = run.stdout.splitlines()
    assert len(rows) == 41
    q, r, smeared = (float(x) for x in rows[-1].split())
    layers = [[0, 0, 0, 0], [300, 9.41, 0, 5], [0, 2.07, 0, 3]]
    assert q == 0.2
    assert r == pytest.approx(sepdrin.reflectivity(0.2, layers), rel=1e-5)
    assert smeared == pytest.approx(sepdrin.reflectivity(0.2, layers, dq=0.01), rel=1e-5)


def test_the_module_and_its_functions_have_docstrings():
    assert sepdrin.__doc__
    functions = [getattr(sepdrin, n) for n in dir(sepdrin) if not n.startswith("_")]
    assert functions
    for f in functions:
        assert f.__doc__ and f.__doc__.startswith(f.__name__ + "("), f.__name__
