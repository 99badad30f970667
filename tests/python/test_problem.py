"""sepdrin.Problem from arrays: its values against reflectivity() of the same layers, its log
likelihood and log prior against its cost, the prior transform against the priors' quantiles,
and its misuse."""
import math
import os
import statistics
import subprocess
import sys
import threading

import numpy as np
import pytest

import sepdrin

# Nickel on titanium on silicon under air, absorbing; 60 points.
LAYERS = np.array([[0, 0, 0, 0], [300, 9.41, 0.1, 5], [150, -1.95, 0.05, 4], [0, 2.07, 0, 3]], dtype=float)
Q = np.linspace(0.012, 0.15, 60)
DQ = 0.05 * Q


def measured(layers=LAYERS, dq=DQ):
    """R of the layers with a 5 % dR, slightly off the model (so that the cost is not 0)."""
    r = sepdrin.reflectivity(Q, layers, dq=dq) * (1.0 + 0.02 * np.sin(40.0 * Q))
    return r, 0.05 * r


FIT = ["thickness_1", "sld_1", "roughness_1", "thickness_2", "sld_2", "roughness_2", "roughness_3"]
BOUNDS = {"thickness_1": (250, 350), "sld_1": (8, 11), "roughness_1": (0, 10), "thickness_2": (100, 200),
          "sld_2": (-3, 0), "roughness_2": (0, 10), "roughness_3": (0, 10)}


def problem(**change):
    r, dr = measured()
    arguments = dict(q=Q, r=r, dr=dr, layers=LAYERS, dq=DQ, fit=FIT, bounds=BOUNDS)
    arguments.update(change)
    return sepdrin.Problem(**arguments)


def layers_at(p, x):
    """The slab rows of values x of an array problem, by their names."""
    layers = LAYERS.copy()
    for name, value in zip(p.names, x):
        kind, row = name.split("_")
        layers[int(row), {"thickness": 0, "sld": 1, "roughness": 3}[kind]] = value
    return layers


def test_names_values_and_bounds_are_those_of_the_arguments():
    p = problem()
    # The engine's order: thicknesses, roughnesses, then SLDs.
    assert p.names == ["thickness_1", "thickness_2", "roughness_1", "roughness_2", "roughness_3", "sld_1", "sld_2"]
    np.testing.assert_array_equal(p.values, [300, 150, 5, 4, 3, 9.41, -1.95])
    np.testing.assert_array_equal(p.bounds, [BOUNDS[n] for n in p.names])
    # Without bounds of their own: a thickness and a roughness from 0 up (a roughness within half
    # the thicknesses not fitted), an SLD anything; a start outside moves to the nearer end.
    q = problem(fit=["thickness_1", "roughness_2", "sld_2"], bounds={"sld_2": (-1, 0)})
    np.testing.assert_array_equal(q.bounds, [[0, np.inf], [0, 75], [-1, 0]])
    np.testing.assert_array_equal(q.values, [300, 4, -1])


MOVES = [
    np.zeros(7),
    np.array([12.0, -7.0, 1.5, -2.0, 0.5, 0.3, -0.4]),
    np.array([-40.0, 30.0, -4.0, 5.0, 6.0, -1.2, 1.0]),
]


@pytest.mark.parametrize("dq", [None, DQ], ids=["exact", "smeared"])
@pytest.mark.parametrize("move", range(len(MOVES)))
def test_curve_residuals_and_cost_are_those_of_reflectivity_at_the_values(dq, move):
    r, dr = measured(dq=dq)
    p = problem(r=r, dr=dr, dq=dq)
    x = p.values + MOVES[move]
    expected = sepdrin.reflectivity(Q, layers_at(p, x), dq=dq)
    # A smeared curve is averaged from the problem's fine grid, made for its start while it serves
    # the values: within the exact Gaussian's accuracy of a grid made for the values alone.
    rtol = 1e-12 if dq is None else 2e-5
    np.testing.assert_allclose(p.curve(x), expected, rtol=rtol, atol=0)
    np.testing.assert_allclose(p.residuals(x), (expected - r) / dr, rtol=max(rtol, 1e-9), atol=1e-12 if dq is None else 1e-6)
    assert p.cost(x) == pytest.approx(np.sum(((expected - r) / dr) ** 2), rel=max(rtol, 1e-12))
    # Without priors, the log likelihood is −cost/2; the log prior is uniform within the bounds.
    assert p.logl(x) == pytest.approx(-0.5 * p.cost(x), rel=1e-15)
    assert p.logp(x) == pytest.approx(-sum(math.log(b[1] - b[0]) for b in p.bounds), rel=1e-15)


def test_the_background_the_log_cost_and_dq_as_sigma():
    r, dr = measured()
    p = problem(r=r, dr=dr, fit=["thickness_1", "background"], background=2e-6,
                bounds={"background": (0, 1e-5)}, dq=DQ / 2.3548200450309493, dq_kind="sigma", cost="log")
    assert p.names == ["thickness_1", "background"]
    np.testing.assert_array_equal(p.bounds[1], [0, 1e-5])
    x = np.array([305.0, 3e-6])
    expected = sepdrin.reflectivity(Q, layers_at(p, [305.0]), dq=DQ) + 3e-6
    np.testing.assert_allclose(p.curve(x), expected, rtol=2e-5)
    np.testing.assert_allclose(p.residuals(x), (np.log(expected) - np.log(r)) * r / dr, rtol=2e-5, atol=1e-6)


def test_a_tie_moves_its_value_with_the_others():
    p = problem(fit=["thickness_1", "sld_1"], ties={"thickness_2": "thickness_1 / 2", "sld_2": "-sld_1 / 4"},
                bounds={"thickness_1": (200, 400)})
    assert p.names == ["thickness_1", "sld_1"]
    x = np.array([280.0, 9.0])
    layers = layers_at(p, x)
    layers[2, [0, 1]] = [140.0, -2.25]
    # A smeared curve is averaged from a fine grid made for the values rounded where the start's
    # grid does not serve them: within the exact Gaussian's accuracy of a grid made for them alone.
    np.testing.assert_allclose(p.curve(x), sepdrin.reflectivity(Q, layers, dq=DQ), rtol=2e-5)


PRIORS = {"sld_1": (9.3, 0.2), "thickness_2": (160.0, 30.0), "roughness_3": (12.0, 2.0)}


def truncated_quantile(u, mean, sd, low, high):
    n = statistics.NormalDist(mean, sd)
    return n.inv_cdf(n.cdf(low) + u * (n.cdf(high) - n.cdf(low)))


def test_the_prior_transform_gives_the_bounds_and_the_priors_quantiles():
    # roughness_3's prior lies above its bounds: truncated there, on the far side of its mean.
    p = problem(priors=PRIORS)
    low, high = p.bounds.T
    for u in (0.0, 1e-6, 0.025, 0.3, 0.5, 0.77, 0.975, 1.0 - 1e-9, 1.0):
        x = p.prior_transform(np.full(len(p.names), u))
        for j, name in enumerate(p.names):
            if name in PRIORS:
                expected = truncated_quantile(u, *PRIORS[name], low[j], high[j]) if 0 < u < 1 else (low[j], high[j])[int(u)]
            else:
                expected = low[j] + u * (high[j] - low[j])
            assert x[j] == pytest.approx(expected, rel=1e-9, abs=1e-9), (name, u)


def test_log_likelihood_and_log_prior_add_up_to_minus_half_the_cost():
    p = problem(priors=PRIORS)
    # The prior's density: each Gaussian truncated to its bounds, the others uniform.
    low, high = p.bounds.T
    constant = 0.0
    for j, name in enumerate(p.names):
        if name in PRIORS:
            n = statistics.NormalDist(*PRIORS[name])
            constant += math.log(1.0 / (n.stdev * math.sqrt(2 * math.pi)) / (n.cdf(high[j]) - n.cdf(low[j])))
        else:
            constant -= math.log(high[j] - low[j])
    rng = np.random.default_rng(3)
    for _ in range(5):
        x = p.prior_transform(rng.uniform(size=len(p.names)))
        # The cost holds each prior's (value − mean)/sd; the likelihood holds only the points'.
        prior_cost = sum(((x[p.names.index(n)] - m) / s) ** 2 for n, (m, s) in PRIORS.items())
        assert p.logl(x) == pytest.approx(-0.5 * (p.cost(x) - prior_cost), rel=1e-12)
        assert p.logl(x) + p.logp(x) == pytest.approx(-0.5 * p.cost(x) + constant, rel=1e-12)
        assert len(p.residuals(x)) == Q.size + len(PRIORS)
    outside = p.values.copy()
    outside[0] = high[0] + 1.0
    assert p.logp(outside) == -np.inf
    assert np.isfinite(p.logl(outside))


def test_a_prior_transform_needs_an_end_to_each_uniform_range():
    p = problem(fit=["thickness_1", "sld_1"], bounds={}, priors={"sld_1": (9.4, 0.1)})
    with pytest.raises(ValueError, match=r"^prior_transform: thickness_1 from 0 to inf"):
        p.prior_transform([0.5, 0.5])
    # An SLD without bounds under its Gaussian prior: the prior's own quantile.
    q = problem(fit=["sld_1"], bounds={}, priors={"sld_1": (9.4, 0.1)})
    assert q.prior_transform([0.975])[0] == pytest.approx(9.4 + 0.1 * statistics.NormalDist().inv_cdf(0.975), rel=1e-12)


def test_values_that_give_no_model():
    # A tie that puts a roughness below 0.
    p = problem(fit=["roughness_1"], bounds={"roughness_1": (0, 10)}, ties={"roughness_2": "roughness_1 - 3"})
    assert p.cost([1.0]) == np.inf and p.logl([1.0]) == -np.inf
    assert np.isnan(p.residuals([1.0])).all()
    with pytest.raises(ValueError, match="^x: these values give no model"):
        p.curve([1.0])
    assert np.isfinite(p.cost([5.0]))


R, DR = measured()
MISUSE = [
    ("q", dict(q=Q.reshape(6, 10))),
    ("q", dict(q=np.r_[Q[:10], np.nan, Q[11:]])),
    ("q", dict(q=Q[::-1])),
    ("q", dict(q=np.r_[Q[:10], Q[9], Q[11:]])),
    ("q", dict(q=Q - Q[0])),
    ("r", dict(r=R[:50])),
    ("r", dict(r=np.r_[R[:5], np.inf, R[6:]])),
    ("r", dict(r=-R, cost="log")),
    ("dr", dict(dr=np.r_[DR[:5], 0.0, DR[6:]])),
    ("dr", dict(dr=-DR)),
    ("dr", dict(dr=np.r_[DR[:5], np.nan, DR[6:]])),
    ("dq", dict(dq=DQ[:3])),
    ("dq", dict(dq=np.zeros(Q.size))),
    ("dq_kind", dict(dq_kind="hwhm")),
    ("layers", dict(layers=LAYERS[:, :3])),
    ("layers", dict(layers=np.where(LAYERS == 150, np.nan, LAYERS))),
    ("layers", dict(layers=LAYERS[:1])),
    ("fit", dict(fit=["sld_0"])),
    ("fit", dict(fit=["thickness_3"])),
    ("fit", dict(fit=["thickness_1", "thickness_1"])),
    ("fit", dict(fit=["density_1"])),
    ("bounds", dict(bounds={"thickness_1": (350, 250)})),
    ("bounds", dict(bounds={"sld_1": (np.nan, 1)})),
    ("bounds", dict(bounds={"roughness_1": (-1, 10)})),
    ("bounds", dict(fit=["background"], bounds={})),
    ("background", dict(background=np.nan)),
    ("priors", dict(priors={"sld_1": (9.4, 0.0)})),
    ("priors", dict(priors={"sld_1": (9.4, -1.0)})),
    ("priors", dict(priors={"sld_1": (np.nan, 1.0)})),
    ("ties", dict(ties={"thickness_2": "thickness_2 + 1"})),
    ("ties", dict(ties={"thickness_2": "thickness_9 + 1"})),
    # The backing's thickness (row 3) and the engine's own names are no values of the table.
    ("ties", dict(ties={"roughness_1": "thickness_3 / 100"})),
    ("ties", dict(ties={"thickness_2": "Nb1_2 * 1500"})),
    ("ties", dict(ties={"thickness_2": "sqrt(coef) * 100"})),
    ("ties", dict(ties={"roughness_2": "roughness_1 - 30"})),
    ("cost", dict(cost="least")),
]


@pytest.mark.parametrize("name, change", MISUSE, ids=[f"{n}-{i}" for i, (n, _) in enumerate(MISUSE)])
def test_misuse_raises_value_error_naming_the_argument_and_writes_nothing(tmp_path, monkeypatch, name, change):
    monkeypatch.chdir(tmp_path)
    arguments = dict(q=Q, r=R, dr=DR, layers=LAYERS, dq=DQ, fit=FIT, bounds=BOUNDS)
    arguments.update(change)
    with pytest.raises(ValueError, match=rf"^{name}\b"):
        sepdrin.Problem(**arguments)
    assert os.listdir(tmp_path) == []


POINT_MISUSE = [("x", "cost", np.ones(3)), ("x", "logl", np.ones((7, 1))), ("x", "residuals", np.full(7, np.nan)),
                ("u", "prior_transform", np.full(7, 1.5)), ("u", "prior_transform", np.full(7, -0.1)),
                ("x", "curve", ["a"] * 7)]


@pytest.mark.parametrize("name, method, value", POINT_MISUSE, ids=[m for _, m, _ in POINT_MISUSE])
def test_a_point_of_the_wrong_shape_or_a_nan_raises(name, method, value):
    with pytest.raises(ValueError, match=rf"^{name}\b"):
        getattr(problem(), method)(value)


def test_two_threads_evaluating_one_problem_get_what_each_gets_alone():
    p = problem(priors=PRIORS)
    points = [p.values + 0.01 * k for k in range(40)]
    alone = [p.logl(x) for x in points]
    results = [[], []]

    def evaluate(i):
        results[i] = [p.logl(x) for x in points]

    threads = [threading.Thread(target=evaluate, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results[0] == alone and results[1] == alone


def test_the_interpreter_is_released_while_the_engine_computes():
    # As for reflectivity(): with a switch interval longer than the test, the main thread only
    # sees the worker inside a call if the call let go of the interpreter.
    q = np.linspace(0.002, 0.3, 400)
    rows = [[0, 0, 0, 0]] + [[40, 9.41, 0.01, 3], [30, -1.95, 0, 2]] * 40 + [[0, 2.07, 0, 3]]
    layers = np.array(rows, dtype=float)
    r = sepdrin.reflectivity(q, layers, dq=0.03 * q)
    p = sepdrin.Problem(q, r, 0.05 * r, layers, dq=0.03 * q, fit=["thickness_1"])
    inside, seen = threading.Event(), threading.Event()
    calls = []

    def worker():
        inside.set()
        for _ in range(200):
            if seen.is_set():
                break
            p.cost(p.values)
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


def test_the_problem_and_its_methods_have_docstrings():
    for name in ("__init__", "from_folder", "residuals", "cost", "logl", "logp", "prior_transform", "curve"):
        assert getattr(sepdrin.Problem, name).__doc__, name
    for name in ("names", "values", "bounds"):
        assert getattr(sepdrin.Problem, name).__doc__, name
    assert issubclass(sepdrin.EngineError, ValueError)


def test_the_example_script_scans_the_film():
    script = os.path.join(os.environ.get("SEPDRIN_EXAMPLES", "examples/python"), "film_problem.py")
    run = subprocess.run([sys.executable, script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0] == "names: thickness_1 roughness_1 sld_1"
    assert lines[1] == "values: 300 5 9.41"
    cost = float(lines[2].split()[1])
    posterior = float(lines[3].split()[-1])
    # logl + logp: −cost/2 (which holds the SLD prior's term) and the prior's normalisation: the
    # uniform ranges, the Gaussian's within its bounds.
    n = statistics.NormalDist(9.4, 0.1)
    log_density = -math.log(100) - math.log(15) - math.log(0.1 * math.sqrt(2 * math.pi) * (n.cdf(11) - n.cdf(8)))
    assert posterior == pytest.approx(-0.5 * cost + log_density, abs=2e-6)
    assert lines[4] == "centre of the prior: 300.000000 7.500000 9.400000"
    assert lines[5] == "lowest cost at thickness 300.0"


THREADS_SCRIPT = """
import sys
import numpy as np
import sepdrin
q = np.linspace(0.002, 0.3, 3000)
rows = [[0, 0, 0, 0]] + [[40, 9.41, 0.01, 3], [30, -1.95, 0, 2]] * 20 + [[0, 2.07, 0, 3]]
layers = np.array(rows, dtype=float)
r = sepdrin.reflectivity(q, layers, dq=0.03 * q) * (1.0 + 0.01 * np.sin(30.0 * q))
for dq in (None, 0.03 * q):
    p = sepdrin.Problem(q, r, 0.05 * r, layers, dq=dq, fit=["thickness_1", "sld_2", "roughness_3"])
    x = p.values + [0.5, 0.01, 0.2]
    for _ in range(2):
        sys.stdout.write(p.residuals(x).tobytes().hex() + " " + np.float64(p.logl(x)).tobytes().hex() + "\\n")
"""


def test_the_same_bits_at_any_thread_count_and_when_computed_again():
    outputs = []
    for threads in ("1", "3", "8"):
        run = subprocess.run([sys.executable, "-c", THREADS_SCRIPT], capture_output=True, text=True,
                             env=dict(os.environ, SUITE_THREADS=threads))
        assert run.returncode == 0, run.stderr
        lines = run.stdout.split()
        assert lines[0:2] == lines[2:4] and lines[4:6] == lines[6:8]
        outputs.append(run.stdout)
    assert outputs[0] == outputs[1] == outputs[2]
