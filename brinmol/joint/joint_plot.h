// The plot of the "Joint fit" window: every member's data with its error bars and calculated curve
// on one logarithmic scale, member i lowered by i decades so none hides another, and under them
// each member's residuals (data − curve)/σ, against the data's own abscissa: Qz where every
// member's data is an ORSO data set or plain Q R dR [dQ] columns, k otherwise. The points are read from the members' files;
// the picture is drawn from them once.
#pragma once

#include "brinmol/files/joint_file.h"

#include <QImage>

#include <string>
#include <vector>

namespace brinmol {

struct JointPlotCurve {
    std::string member;
    double factor = 1.0;             // the decade offset: 10^-i for member i
    std::vector<double> x, y, dy;    // the data, times factor
    std::vector<double> fitX, fitY;  // the calculated curve, times factor
    std::vector<double> residualX, residual;  // (data − curve)/σ where the curve spans the data
    std::string problem;             // why its data or curve is not drawn; empty when they are
};

struct JointPlot {
    std::vector<JointPlotCurve> curves;  // x in the plot's abscissa
    bool qz = false;                     // the abscissa is Qz = 2k (ORSO data, plain columns), else k
    // The axes' titles, UTF-8: the abscissa with its unit, the reflectivity, the residuals.
    std::string xTitle() const { return qz ? "Qz (\u00c5\u207b\u00b9)" : "k (\u00c5\u207b\u00b9)"; }
    static constexpr const char* yTitle = "Reflectivity";
    static constexpr const char* residualTitle = "\u0394/\u03c3";
};

// The plot of the members as their files hold them now: the data file and the calculated curve
// (spectrum 1) each member's fit parameter file names, relative names in the member's folder.
JointPlot jointPlot(const std::vector<JointMember>& members);

QImage jointPlotImage(const JointPlot& plot, int width, int height);

}  // namespace brinmol
