// Writes the viewer's two example curve files with the suite's curve-file writer: the specular
// reflectivity of a nickel film on silicon versus k, and a Gaussian peak on a flat background.
// Usage: gandrix_make_examples FOLDER
#include "common/curve_file.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reflectivity of one layer (scattering length density nb1, thickness d in Angstrom) on a
// substrate (nb2) under vacuum, at k = 2 pi sin(theta) / lambda.
double filmReflectivity(double k, double nb1, double d, double nb2)
{
    using C = std::complex<double>;
    const double pi = 3.14159265358979;
    C k0(k, 0), k1 = std::sqrt(C(k * k - 4 * pi * nb1, 0)), k2 = std::sqrt(C(k * k - 4 * pi * nb2, 0));
    C r01 = (k0 - k1) / (k0 + k1), r12 = (k1 - k2) / (k1 + k2);
    C phase = std::exp(C(0, 2) * k1 * d);
    C r = (r01 + r12 * phase) / (1.0 + r01 * r12 * phase);
    return std::norm(r);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    std::vector<float> x, y, dy;
    for (int i = 0; i < 150; ++i) {
        double k = 0.004 + i * 0.0005;
        double r = filmReflectivity(k, 9.41e-6, 500.0, 2.07e-6) + 2e-6;
        x.push_back(static_cast<float>(k));
        y.push_back(static_cast<float>(r));
        dy.push_back(static_cast<float>(0.03 * r + 2e-7));
    }
    std::string error;
    if (!common::writeCurveFile(folder + "/reflectivity.txt",
                                "TV0001.01 example: 500 A nickel on silicon, R versus k (A-1)", x, y, dy, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    x.clear();
    y.clear();
    dy.clear();
    for (int i = 0; i <= 120; ++i) {
        double l = 1.0 + i * 0.025;
        double v = 20.0 + 1000.0 * std::exp(-0.5 * (l - 2.5) * (l - 2.5) / (0.2 * 0.2));
        x.push_back(static_cast<float>(l));
        y.push_back(static_cast<float>(v));
        dy.push_back(static_cast<float>(std::sqrt(v)));
    }
    if (!common::writeCurveFile(folder + "/gaussian_peak.txt",
                                "TV0002.01 example: Gaussian peak at 2.5 A, sigma 0.2 A, background 20", x, y, dy,
                                &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
