#!/usr/bin/python3
"""Writes nbdat3.dat, the scattering table of hortune1, from the neutron scattering table of the
Debian package python3-periodictable (the 2003 update of the 1992 compilation of neutron
scattering lengths and cross sections) and that package's atomic weights, isotope masses and
element densities. Run once by hand: ./make_nbdat3.py > nbdat3.dat

Row layout (fields separated by TAB, lines ended by CR LF):
  1 symbol, 2 molar mass (g/mol), 3 density (g/cm3), 4 Z, 5 mass number (0: natural element),
  6 abundance (%) or half-life, 7 nuclear spin, 8 bc real, 9 bc imaginary, 10 bi real,
  11 bi imaginary (fm), 12 sigma c, 13 sigma i, 14 sigma s, 15 sigma a at 1.8 A (barns).
"*" stands for a value that the source does not give, or gives only as a bound.
A natural element's row comes first and its isotope rows follow it. An element that the source
gives by one isotope only takes that isotope's values in its natural row; an element given by
several isotopes without natural values has "*" there. The bound incoherent scattering length
of an isotope is sqrt(I(I+1))/(2I+1) (b+ - b-), 0 for spin 0; the source gives none for natural
elements.
"""
import math
import re
import sys
from fractions import Fraction

import periodictable
from periodictable import nsf

SOURCE_LINE = ("Neutron scattering lengths and cross sections: Neutron News Vol. 3, No. 3 (1992), "
               "2003 update; atomic weights, isotope masses and densities: "
               "python3-periodictable %s" % periodictable.__version__)


def value_text(text):
    """The number of a source field without its uncertainty or estimate mark; None when the
    field is empty or a bound."""
    text = text.strip()
    if not text or text.startswith("<") or text.startswith(">"):
        return None
    text = re.sub(r"\(.*$", "", text).rstrip("*")
    float(text)  # a field that is not a number stops the script
    return text


def number(x):
    return repr(float(x)) if x is not None else None


def spin_of(text):
    text = text.strip()
    if not text:
        return None
    return Fraction(text)


def incoherent(spin, plus, minus):
    """bi = sqrt(I(I+1))/(2I+1) (b+ - b-); 0 for spin 0; None when the source lacks a term."""
    if spin is None:
        return None
    if spin == 0:
        return "0"
    if plus is None or minus is None:
        return None
    i = float(spin)
    return "%.6g" % (math.sqrt(i * (i + 1)) / (2 * i + 1) * (float(plus) - float(minus)))


def star(x):
    return "*" if x is None else x


def main():
    imaginary = {}
    for line in nsf.nsftableI.strip().split("\n"):
        cols = line.split(",")
        imaginary[cols[0]] = [value_text(c) for c in cols[1:4]]

    blocks = {}  # Z -> {"natural": values or None, "isotopes": [(A, abundance, spin, values)]}
    order = []
    for line in nsf.nsftable.strip().split("\n"):
        cols = line.split(",")
        key = cols[0]
        parts = key.split("-")
        z, symbol = int(parts[0]), parts[1]
        if z == 0:
            continue  # the free neutron
        a = int(parts[2]) if len(parts) == 3 else 0
        bc, bplus, bminus = (value_text(c) for c in cols[3:6])
        sc, si, ss, sa = (value_text(c) for c in cols[7:11])
        bc_i, bplus_i, bminus_i = imaginary.get(key, [None, None, None])
        spin = spin_of(cols[2]) if a else None
        values = {
            "bc": bc, "bc_i": bc_i,
            "bi": incoherent(spin, bplus, bminus) if a else None,
            "bi_i": (incoherent(spin, bplus_i, bminus_i) if a and (bc_i is not None or spin == 0) else None),
            "sc": sc, "si": si, "ss": ss, "sa": sa,
        }
        if z not in blocks:
            blocks[z] = {"symbol": symbol, "natural": None, "isotopes": []}
            order.append(z)
        if a == 0:
            blocks[z]["natural"] = values
        else:
            blocks[z]["isotopes"].append((a, cols[1].strip(), cols[2].strip(), values))

    out = [SOURCE_LINE]
    empty = dict.fromkeys(["bc", "bc_i", "bi", "bi_i", "sc", "si", "ss", "sa"])
    for z in order:
        block = blocks[z]
        element = periodictable.elements[z]
        assert element.symbol == block["symbol"]
        natural = block["natural"]
        if natural is None:
            natural = block["isotopes"][0][3] if len(block["isotopes"]) == 1 else empty
        rows = [(element.symbol, number(element.mass), number(element.density), z, 0, "", "", natural)]
        for a, abundance, spin, values in block["isotopes"]:
            try:
                mass = number(element[a].mass)
            except (KeyError, AttributeError, TypeError):
                mass = None
            rows.append((element.symbol, mass, None, z, a, abundance, spin, values))
        for symbol, mass, density, zz, a, abundance, spin, v in rows:
            fields = [symbol, star(mass), star(density), str(zz), str(a), abundance, spin,
                      star(v["bc"]), star(v["bc_i"]), star(v["bi"]), star(v["bi_i"]),
                      star(v["sc"]), star(v["si"]), star(v["ss"]), star(v["sa"])]
            assert all("\t" not in f for f in fields)
            out.append("\t".join(fields))
    sys.stdout.buffer.write(("\r\n".join(out) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
