// Fixtures of the Gaussian fit tests: krestanv.par as the window writes it, and curve files.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/numtext.h"

namespace krestanftest {

struct GaussianLines {
    std::string position, positionFlag = "L", height, heightFlag = "L", width, widthFlag = "L";
};

// The request as the window writes it: every item a line, texts as typed.
struct Request {
    std::string data = "data.txt";
    std::string result = "fit.txt";
    std::string lower = "0.0", upper = "25.0";
    std::string a = "0.0", aFixed = "0", b = "0.0", bFixed = "0";
    std::string count;   // empty: the number of Gaussians below
    std::vector<GaussianLines> gaussians;

    std::string text() const
    {
        std::string t;
        auto line = [&t](const std::string& item) { t += item + "\r\n"; };
        line(data);
        line(result);
        line(lower);
        line(upper);
        line(a);
        line(aFixed);
        line(b);
        line(bFixed);
        line(count.empty() ? std::to_string(gaussians.size()) : count);
        for (const GaussianLines& g : gaussians) {
            line(g.position);
            line(g.positionFlag);
            line(g.height);
            line(g.heightFlag);
            line(g.width);
            line(g.widthFlag);
        }
        return t;
    }
};

// A curve file as the suite writes it: the title, then x, y and dy with ".0000E+00" fields.
inline std::string curveFile(const std::string& title, const std::vector<double>& x, const std::vector<double>& y)
{
    std::string text = title + "\r\n";
    for (std::size_t i = 0; i < x.size(); ++i)
        text += common::curveField(static_cast<float>(x[i])) + " " + common::curveField(static_cast<float>(y[i])) +
                " " + common::curveField(0.0f) + "\r\n";
    return text;
}

// The values of a function at first, first + step, ... (count points).
inline std::vector<double> grid(double first, double step, int count)
{
    std::vector<double> x;
    for (int i = 0; i < count; ++i) x.push_back(first + step * i);
    return x;
}

inline std::vector<double> valuesOf(const std::vector<double>& x, const std::function<double(double)>& f)
{
    std::vector<double> y;
    for (double v : x) y.push_back(f(v));
    return y;
}

// A Gaussian of full width at half height w.
inline double gaussian(double x, double position, double height, double w)
{
    const double d = x - position;
    return height * std::exp(-std::log(2.0) * d * d / ((w / 2) * (w / 2)));
}

}  // namespace krestanftest
