"""The three contrasts of contrasts.ort as one joint problem: a polymer film on the native oxide of
a silicon block, measured through the silicon against D2O, a water matched to silicon and H2O.
The joint folder is made here as the fitting program's joint window makes it (one member folder a
contrast, its film and oxide shared, its coef and background its own); nothing is fitted yet:
the joint cost at the start, each member's share of it, and a scan of the shared film thickness.

    python3 joint_contrasts.py [FOLDER]     (FOLDER: where the joint folder is made; default a
                                             temporary folder, removed at the end)"""
import pathlib
import shutil
import sys
import tempfile

import numpy as np

import sepdrin

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent
# Each contrast's data set in contrasts.ort and the Nb of its water (10⁻⁴ Å⁻², as sepdrin35.in
# counts Nb).
CONTRASTS = {"d2o": 0.0635, "cmw": 0.0207, "h2o": -0.0056}
# From the silicon (the fronting medium, a top line of thickness 0) down: the oxide, the film and
# the water, each as (Nb, thickness Å, roughness Å of its upper interface) with the marks of
# (Nb, thickness, roughness) that the joint problem fits.
SILICON, OXIDE, FILM = (0.0207, 0.0, 0.0), (0.0347, 12.0, 3.0), (0.0140, 250.0, 3.0)


def fit_parameter_file(data_set, water):
    """sepdrin35.in of one member: its data set of contrasts.ort (Qz in 1/Å, the file's σ),
    the k range of the data, the coef fitted."""
    def line(text):
        return text.ljust(44) + "\r\n"

    rows = [(*SILICON, 0, 0, 0), (*OXIDE, 0, 1, 0), (*FILM, 1, 1, 1), (water, 0.0, 5.0, 0, 0, 1)]
    text = [line(f"contrasts.ort;{data_set}"), line(""), line("fit.txt"), line(""), line(""), line(""),
            line(f"{0:10d}{0:10d}{0:10d}"),                # iterations, the file's sigma, no profile
            line(f"{5.0:10.6f}{0.0:10.6f}{0.0:10.6f}"),
            line(f"{1.0:10.6f}{0.0:10.6f}{0:10d}"),
            line(f"{0:10d}{2:10d}{0:10d}"),                # abscissa: the data's own
            line(f"{0.0:10.3f}{0.15:10.3f}{0:10d}"),       # k from 0 to 0.15 1/Å
            line(f"{5.0:10.3f}{400.0:10.3f}{1.0:10.3f}"),  # thickness min, max, step
            line(f"{0.0:10.3f}{20.0:10.3f}{1.0:10.3f}"),   # roughness
            line(f"{-0.01:10.4f}{0.1:10.4f}{0.001:10.4f}"),
            line(f"{1:10d}{1.0:10.5f}{1.0:10.5f}"),        # the coef fitted, from 1
            line(f"{0:10d}{0.001:10.4f}{0.0:10.4f}"),
            "       mou       fit Nb1(reel) Nb2(reel)  (im abs) (im diff)       fit epaisseur       fit  rugosite\r\n"]
    for nb, thickness, roughness, mark_nb, mark_t, mark_r in rows:
        text.append(f"{0:10d}{mark_nb:10d}{nb:10.7f}{nb:10.7f}{0.0:10.3E}{0.0:10.3E}"
                    f"{mark_t:10d}{thickness:10.3f}{mark_r:10d}{roughness:10.3f}\r\n")
    return "".join(text)


def make_joint_folder(folder):
    """The joint folder: one member a contrast, the film, the oxide and the roughnesses shared."""
    folder.mkdir(parents=True, exist_ok=True)
    for name, water in CONTRASTS.items():
        member = folder / name
        member.mkdir(exist_ok=True)
        shutil.copyfile(EXAMPLES / "contrasts.ort", member / "contrasts.ort")
        (member / "sepdrin35.in").write_bytes(fit_parameter_file(name, water).encode())
        # Seen through the silicon; its own background fitted; the oxide's two interfaces alike.
        (member / "sepdrin35.mdl").write_bytes(
            b"fronting = 0.0207\r\nbackground = 1e-7 0 1e-5\r\ntie = roughness_2 = roughness_3\r\n")
    (folder / "sepdrin35.cfg").write_bytes(b"cost = chi2\r\nresolution = file\r\n")
    members = "".join(f"member = {name}\r\n" for name in CONTRASTS)
    (folder / "sepdrin35.jnt").write_bytes(
        (members + "share = thickness_2 thickness_3 roughness_3 roughness_4 Nb1_3\r\n").encode())


def main(folder):
    make_joint_folder(folder)
    p = sepdrin.Problem.from_folder(folder)
    print("values:", len(p.names))
    for name, value, (low, high) in zip(p.names, p.values, p.bounds):
        print(f"  {name:18s} {value:12.6g}   from {low:g} to {high:g}")
    x = p.values
    curves = p.curve(x)
    print(f"joint cost at the start: {p.cost(x):.4f} over {sum(len(c) for c in curves)} points")
    # The residuals are the members' in member order (each weight 1 here): each member's share.
    residuals = p.residuals(x)
    at = 0
    for name, curve in zip(CONTRASTS, curves):
        share = residuals[at:at + len(curve)]
        at += len(curve)
        print(f"  {name}: {len(curve)} points, chi2 {np.sum(share ** 2):.4f}")
    # The shared film thickness scanned, every other value at its start.
    film = p.names.index("d2o.thickness_3")
    thicknesses = np.arange(240.0, 260.5, 0.5)
    costs = []
    for t in thicknesses:
        moved = x.copy()
        moved[film] = t
        costs.append(p.cost(moved))
    print(f"lowest joint cost at film thickness {thicknesses[int(np.argmin(costs))]:.1f} Å")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        main(pathlib.Path(sys.argv[1]))
    else:
        with tempfile.TemporaryDirectory() as scratch:
            main(pathlib.Path(scratch) / "contrasts")
