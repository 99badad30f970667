// The fit set-up as the fitting window holds it: the texts of its boxes, the states of its
// check boxes, options and list, and the cells of the range grid and the layer grid.
// The window fills one of these from its controls before writing the fit parameter file,
// and applies one to its controls after reading a file back.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace brinmol {

// Columns of the layer grid (MSFlexGrid2).
enum LayerColumn : int {
    LabelColumn = 0,
    Nb1Column = 1,
    NbMarkColumn = 2,
    AbsorptionColumn = 3,
    IncoherentColumn = 4,
    ThicknessColumn = 5,
    ThicknessMarkColumn = 6,
    RoughnessColumn = 7,
    RoughnessMarkColumn = 8,
    SmoothnessColumn = 9,
    Nb2Column = 10,
    LayerColumnCount = 11,
};

// One layer-grid row: column 0 is the row label, columns 1 to 10 the cells above.
using LayerRow = std::array<std::string, LayerColumnCount>;

// The range grid (MSFlexGrid1): rows 1 to 3 thickness, roughness, Nb (10-6 A-2);
// columns 1 to 3 min, max, step. Index [row-1][col-1].
using RangeCells = std::array<std::array<std::string, 3>, 3>;

struct FitSetup {
    // Spectrum 1 and spectrum 2 file names.
    std::string dataFile1 = "m:\\data\\tv1234.05";        // Text1
    std::string calculatedFile1 = "m:\\data\\tv1234.05";  // Text2
    std::string profileFile1 = "c:\\data\\tv9999.99";     // Text3
    std::string dataFile2 = "m:\\data\\tv1234.05";        // Text19
    std::string calculatedFile2 = "m:\\data\\tv1234.05";  // Text20
    std::string profileFile2 = "c:\\data\\tv9999.99";     // Text21

    std::string maxIterations = "10";   // Text10
    std::string kMin = "0.005";         // Text4
    std::string kMax = "0.5";           // Text11
    std::string wavelength = "5.4";     // Text5
    std::string theta = "1.25";         // Text8
    std::string wavelengthSpread = "0.005";  // Text7
    std::string angularSpread = "0.006";     // Text9
    std::string resolutionStep = "0.00001";  // Text6
    std::string coef = "1";             // Text12 (N.F.)
    std::string coefStepPercent = "5";  // Text13 (d(%))
    std::string constraint = "0.0";     // Text18
    std::string layerCount = "3";       // Text16
    std::string iteration = "0";        // Text15
    std::string cost = "1.23546";       // Text14

    int constantDlOverL = 0;     // Check1 "dl/l=cste"
    int experimentalError = 0;   // Check2
    int fitResolution = 0;       // Check3 "Fit d:"
    int fitCoef = 0;             // Check4 "Fit d(%):"
    int monteCarlo = 0;          // Check5
    int highQWeight = 0;         // Check6
    int bruteForce = 0;          // Check7
    bool fixedAngle = true;      // Option3 selected (false: Option4 "Fixed wave")
    int abscissaIndex = 1;       // Combo1 list index, -1 when nothing is selected

    RangeCells range{};
    std::vector<LayerRow> layers;  // layer-grid rows 1 to the last (the substrate)
};

// The file names of the engine's exchange files in the working folder.
inline constexpr const char* kFitParameterFileName = "sepdrin35.in";
inline constexpr const char* kFitStatusFileName = "sepdrin35.ou1";
inline constexpr const char* kFitResultFileName = "sepdrin35.ou2";
inline constexpr const char* kFitListingFileName = "sepdrin35.out";
// Every file of the engine in the working folder: no file to fit is one of them (the engine
// writes its listing at every call, and its other files as it goes).
inline constexpr const char* kEngineFileNames[] = {"sepdrin35.in",  "sepdrin35.out", "sepdrin35.ou1",
                                                   "sepdrin35.ou2", "sepdrin35.ou3", "sepdrin35.ou4",
                                                   "sepdrin35.cfg", "sepdrin35.chn", "sepdrin35.stp"};

}  // namespace brinmol
