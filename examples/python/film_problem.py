"""A film's fit problem from arrays: the measured curve of nickel on silicon (made here from the
engine's own curve, with noise), its fitted values, their cost and posterior, and a scan of the
nickel's thickness by the cost, and its least-squares fit with each value's σ."""
import numpy as np

import sepdrin

layers = np.array([
    [0.0, 0.00, 0.0, 0.0],     # air, the fronting medium
    [300.0, 9.41, 0.0, 5.0],   # nickel
    [0.0, 2.07, 0.0, 3.0],     # silicon
])
q = np.linspace(0.01, 0.15, 60)
dq = 0.05 * q                                    # 5 % dQ/Q, full width
rng = np.random.default_rng(1)
r_true = sepdrin.reflectivity(q, layers, dq=dq)
dr = 0.05 * r_true
r = r_true + dr * rng.standard_normal(q.size)

# The nickel's thickness, SLD and roughness fitted; a Gaussian prior on its SLD.
p = sepdrin.Problem(q, r, dr, layers, dq=dq,
                    fit=["thickness_1", "sld_1", "roughness_1"],
                    bounds={"thickness_1": (250, 350), "sld_1": (8, 11), "roughness_1": (0, 15)},
                    priors={"sld_1": (9.4, 0.1)})
print("names:", " ".join(p.names))
print("values:", " ".join(f"{v:g}" for v in p.values))
x = p.values
print(f"cost: {p.cost(x):.6f}")
print(f"logl + logp: {p.logl(x) + p.logp(x):.6f}")
print("centre of the prior:", " ".join(f"{v:.6f}" for v in p.prior_transform(np.full(len(x), 0.5))))

# The cost along the thickness, the other values held: its lowest point.
thicknesses = np.arange(290.0, 310.5, 0.5)
costs = [p.cost([t, x[1], x[2]]) for t in thicknesses]
print(f"lowest cost at thickness {thicknesses[int(np.argmin(costs))]:.1f}")

# The least squares from the start values: each value with its standard uncertainty.
f = p.fit("least_squares", max_evaluations=5000)
for name, value, sigma in zip(f.names, f.values, f.sigma):
    print(f"{name:12s} {value:10.4f} +/- {sigma:.4f}")
print(f"chi2 {f.chi2:.3f}, reduced {f.reduced_chi2:.3f}: {f.status}")
