// Fixtures for the engine tests: a fit parameter file as the fitting program writes it, and
// small curve files.
#pragma once

#include "common/numtext.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace enginetest {

struct Layer {
    int smooth = 0, nbMark = 0;
    double nb1 = 0, nb2 = 0, absorption = 0, incoherent = 0;
    int thicknessMark = 0;
    double thickness = 0;
    int roughnessMark = 0;
    double roughness = 0;
};

inline std::string pad(std::string text, std::size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

inline std::string fixed(double v, int decimals)
{
    char b[64];
    std::snprintf(b, sizeof b, "%10.*f", decimals, v);
    return b;
}

inline std::string whole(long long v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%10lld", v);
    return b;
}

inline std::string sci(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%10.3E", v);
    return b;
}

struct Parameters {
    std::array<std::string, 6> names{"data1.dat", "toto", "calc1.dat", "", "toto", ""};
    long long maxIterations = 0, errorFlag = 0, profileWanted = 0;
    double wavelength = 5.0, angularSpreadWave = 0.0, wavelengthSpread = 0.0;
    double theta = 1.0, angularSpreadAngle = 0.0;
    long long doubleFit = 0;
    long long constantDl = 0, abscissaType = 2, fixedAngle = 0;
    double kMin = 0.0, kMax = 1.0;
    long long highQWeight = 0;
    std::array<double, 3> thickness{0, 1000, 1}, roughness{0, 20, 1}, nb{-0.01, 0.1, 0.001};
    long long fitCoef = 0;
    double coef = 1.0, factor = 1.05;
    long long fitResolution = 0;
    double resolutionStep = 0.0, constraint = 0.0;
    std::vector<Layer> layers{{0, 0, 0.0207, 0.0207, 0, 0, 0, 0, 0, 0}};

    std::string text() const
    {
        static const char* comments[] = {
            "nom du fichier exp", "nom du fichier Nb", "nom du fichier calc", "nom du fichier exp 2",
            "nom du fichier Nb 2", "nom du fichier calc 2", "max iterations, err=cst, bplot?",
            "lambda, dteta, dlambda/lambda", "teta, dteta(angl.fix), double fit",
            "dl/l=cst?,tp.fic(1l2k3q4t),tet=cst?", "fit from Kmin to Kmax, poids grand q", "min, max thk; d(thk)",
            "min, max rgh; d(rgh)", "min, max b/v; d(Nb)", "fit coef, coef, mult.factor",
            "fit d, d(fit d), contrainte"};
        std::vector<std::string> fields{
            names[0], names[1], names[2], names[3], names[4], names[5],
            whole(maxIterations) + whole(errorFlag) + whole(profileWanted),
            fixed(wavelength, 6) + fixed(angularSpreadWave, 6) + fixed(wavelengthSpread, 6),
            fixed(theta, 6) + fixed(angularSpreadAngle, 6) + whole(doubleFit),
            whole(constantDl) + whole(abscissaType) + whole(fixedAngle),
            fixed(kMin, 6) + fixed(kMax, 6) + whole(highQWeight),
            fixed(thickness[0], 3) + fixed(thickness[1], 3) + fixed(thickness[2], 3),
            fixed(roughness[0], 3) + fixed(roughness[1], 3) + fixed(roughness[2], 3),
            fixed(nb[0], 6) + fixed(nb[1], 6) + fixed(nb[2], 6),
            whole(fitCoef) + fixed(coef, 6) + fixed(factor, 6),
            whole(fitResolution) + fixed(resolutionStep, 6) + fixed(constraint, 6)};
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i) out += pad(fields[i], 44) + comments[i] + "\r\n";
        out += "       mou       fit Nb1(reel) Nb2(reel)  (im abs) (im diff)       fit epaisseur       fit  rugosite\r\n";
        for (const Layer& l : layers)
            out += whole(l.smooth) + whole(l.nbMark) + fixed(l.nb1, 7) + fixed(l.nb2, 7) + sci(l.absorption) +
                   sci(l.incoherent) + whole(l.thicknessMark) + fixed(l.thickness, 3) + whole(l.roughnessMark) +
                   fixed(l.roughness, 3) + "\r\n";
        return out;
    }
};

struct Point {
    double x, y, dy;
};

// A curve file: the title, then x, y, dy in columns 1-10, 12-21, 23-32.
inline std::string curveFile(const std::string& title, const std::vector<Point>& points, bool withSigma = true)
{
    std::string out = title + "\r\n";
    for (const Point& p : points) {
        out += common::fortranE(p.x, 10, 4) + " " + common::fortranE(p.y, 10, 4);
        if (withSigma) out += " " + common::fortranE(p.dy, 10, 4);
        out += "\r\n";
    }
    return out;
}

}  // namespace enginetest
