// A fit set-up as the window opens it, with a range grid and a small layer model.
#pragma once

#include "brinmol/files/fit_setup.h"

namespace brinmol::test {

inline LayerRow layerRow(const char* label, const char* nb1, const char* nbMark, const char* absorption,
                         const char* incoherent, const char* thickness, const char* thicknessMark,
                         const char* roughness, const char* roughnessMark, const char* smooth, const char* nb2)
{
    return {label, nb1, nbMark, absorption, incoherent, thickness, thicknessMark, roughness, roughnessMark, smooth, nb2};
}

inline FitSetup exampleSetup()
{
    FitSetup s;
    // The window's defaults name the file to fit as the calculated curve too: a start refuses that.
    s.calculatedFile1 = "m:\\data\\tv1235.05";
    s.calculatedFile2 = "m:\\data\\tv1236.05";
    s.range = {{{" 0", " 1000", " 1"}, {" 0", " 30", " .5"}, {"-1", " 10", " .01"}}};
    s.layers = {
        layerRow("Layer 1", "0", "", ".000E+0", ".000E+0", "0", "", "0", "", "", "0"),
        layerRow("Layer 2", "2.07", "", ".000E+0", ".000E+0", "100", "X", "10", "", "", "2.07"),
        layerRow("Layer 3", "4.5", "X", ".120E-1", ".000E+0", "50", "", "5", "X", "X", "4.5"),
        layerRow("Substrat", "2.07", "", ".000E+0", ".000E+0", "0", "", "3", "", "", "2.07"),
    };
    s.layerCount = " 3";
    return s;
}

}  // namespace brinmol::test
