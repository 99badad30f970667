"""The reflectivity of 300 Å of nickel on silicon, exact and at a resolution of 5 % dQ/Q.

Run with the suite's Python:  ./suite python examples/python/reflectivity_curve.py
Prints Q (1/Å), R and the smeared R, one point a line.
"""
import numpy as np

import sepdrin

# Slab rows from the fronting medium to the backing: thickness (Å), SLD, iSLD (10⁻⁶ Å⁻²),
# roughness (Å) of the interface with the row above.
layers = np.array([
    [0.0, 0.00, 0.0, 0.0],     # air
    [300.0, 9.41, 0.0, 5.0],   # nickel
    [0.0, 2.07, 0.0, 3.0],     # silicon
])
q = np.linspace(0.005, 0.2, 40)

exact = sepdrin.reflectivity(q, layers)
smeared = sepdrin.reflectivity(q, layers, dq=0.05 * q, dq_kind="fwhm")

print(f"{'Q':>10} {'R':>12} {'R (5 % dQ/Q)':>12}")
for row in zip(q, exact, smeared):
    print(f"{row[0]:10.5f} {row[1]:12.5e} {row[2]:12.5e}")
