"""A film's posterior sampled by the engine and drawn as a corner plot: nickel on silicon (the
measured curve made here from the engine's own curve, with noise), its thickness, SLD and
roughness sampled, each value's histogram on the diagonal and each pair's samples below it.
Writes the plot to the PNG file named on the command line (posterior_corner.png by default)."""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import sepdrin

layers = np.array([
    [0.0, 0.00, 0.0, 0.0],     # air, the fronting medium
    [300.0, 9.41, 0.0, 5.0],   # nickel
    [0.0, 2.07, 0.0, 3.0],     # silicon
])
q = np.linspace(0.01, 0.15, 60)
dq = 0.05 * q
rng = np.random.default_rng(1)
r_true = sepdrin.reflectivity(q, layers, dq=dq)
dr = 0.05 * r_true
r = r_true + dr * rng.standard_normal(q.size)
p = sepdrin.Problem(q, r, dr, layers, dq=dq, fit=["thickness_1", "sld_1", "roughness_1"],
                    bounds={"thickness_1": (250, 350), "sld_1": (8, 11), "roughness_1": (0, 15)})

# 32 walkers from a small ball around the least-squares minimum; the first 300 steps left out.
s = p.sample(walkers=32, steps=2000, burn=300, seed=3)
for name in s.names:
    v = s.summary[name]
    print(f"{name}: median {v['median']:.4f}, 68 % from {v['lower']:.4f} to {v['upper']:.4f}, "
          f"tau {v['tau']:.1f} steps, ess {v['ess']:.0f}")
print(f"acceptance {s.acceptance:.3f}, converged {s.converged}")

samples = s.chain[s.steps > 300].reshape(-1, len(s.names))
n = len(s.names)
figure, axes = plt.subplots(n, n, figsize=(7, 7))
for i in range(n):
    for j in range(n):
        axis = axes[i, j]
        if j > i:
            axis.set_visible(False)
            continue
        if i == j:
            axis.hist(samples[:, i], bins=40, color="0.3", histtype="step")
            median = s.summary[s.names[i]]
            for x in (median["lower"], median["median"], median["upper"]):
                axis.axvline(x, color="C0", linestyle="--" if x != median["median"] else "-", linewidth=0.8)
            axis.set_yticks([])
        else:
            axis.plot(samples[:, j], samples[:, i], ",", color="0.2", alpha=0.3)
        if i == n - 1:
            axis.set_xlabel(s.names[j])
        else:
            axis.set_xticklabels([])
        if j == 0 and i > 0:
            axis.set_ylabel(s.names[i])
        elif j > 0:
            axis.set_yticklabels([])
figure.tight_layout()
path = sys.argv[1] if len(sys.argv) > 1 else "posterior_corner.png"
figure.savefig(path, dpi=90)
print("written:", path)
