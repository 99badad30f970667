// The transforms of a data set.
#include "gandrix/core/transforms.h"

#include <cmath>

#include "gandrix/core/arithmetic.h"

namespace gandrix {
namespace {

constexpr double Pi = 3.14159;
constexpr double TwoPi = 6.28318;

// log10 |v|, with 0 staying 0.
float decimalLog(float v)
{
    if (v == 0.0f) return 0.0f;
    return toSingle(std::log(std::fabs(static_cast<double>(v))) / std::log(10.0));
}

}  // namespace

void TransformX(const DataSet& set, SetPoints& p)
{
    const int n = p.PointCount;
    if (set.XPower == 0.0f) {
        for (int i = 1; i <= n; ++i) {
            p.PlotX[i] = set.XShift;
            p.WorkX[i] = 1.0f;
        }
        return;
    }
    float s = 0.0f;
    if (set.XKind != 0) s = toSingle(TwoPi * std::sin(static_cast<double>(set.Theta) * Pi / 180.0));
    for (int i = 1; i <= n; ++i) {
        const double raw = p.RawX[i];
        if (set.XKind != 0)
            p.WorkX[i] = raw == 0 ? 0.0f : toSingle(divide(s, raw) * set.XMult + set.Dx);
        else
            p.WorkX[i] = toSingle(static_cast<double>(set.XMult) * raw + set.Dx);

        p.PlotX[i] = set.XPower != 1.0f ? toSingle(power(p.WorkX[i], set.XPower)) : p.WorkX[i];
        if (set.LogX == 1) p.PlotX[i] = decimalLog(p.PlotX[i]);
        if (set.XShift != 0.0f) p.PlotX[i] = toSingle(static_cast<double>(p.PlotX[i]) + set.XShift);
    }
}

void TransformY(const DataSet& set, SetPoints& p)
{
    const int n = p.PointCount;
    if (set.YPower == 0.0f) {
        for (int i = 1; i <= n; ++i) p.PlotY[i] = set.YShift;
        return;
    }
    for (int i = 1; i <= n; ++i) {
        const double v = static_cast<double>(set.YMult) * p.RawY[i] + set.Dy;
        if (set.YXp == 0)
            p.PlotY[i] = toSingle(power(v, set.YPower));
        else
            p.PlotY[i] = toSingle(power(p.WorkX[i], set.YPower) * v);
        if (set.LogY == 1) p.PlotY[i] = decimalLog(p.PlotY[i]);
        if (set.YShift != 0.0f) p.PlotY[i] = toSingle(static_cast<double>(p.PlotY[i]) + set.YShift);
    }
}

void TransformErrors(const DataSet& set, SetPoints& p)
{
    const int n = p.PointCount;
    const double m = set.YMult;
    const double pw = set.YPower;
    if (pw == 0) {
        for (int i = 1; i <= n; ++i) p.BarHigh[i] = p.BarLow[i] = p.PlotY[i];
        return;
    }
    const double ln10 = std::log(10.0);
    for (int i = 1; i <= n; ++i) {
        const double d = p.RawDY[i];
        const double v = m * p.RawY[i] + set.Dy;
        double e = 0;
        if (set.LogY != 1) {
            if (set.YXp != 0)
                e = power(p.WorkX[i], pw) * d * m;
            else if (pw != 1)
                e = power(v, pw - 1) * (m * pw) * d;
            else
                e = m * d;
        } else if (set.YXp != 0) {
            const double t = power(p.WorkX[i], pw) * v;
            if (t != 0) e = divide((m / ln10) * d, t);
        } else {
            const double vs = toSingle(v);
            if (vs != 0) {
                if (pw != 1)
                    e = divide((m * pw / ln10) * d * power(vs, pw - 1), power(vs, pw));
                else
                    e = divide((m / ln10) * d, vs);
            }
        }
        p.RawDY[i] = toSingle(e);
        // The bar ends take e as computed, not as stored.
        p.BarHigh[i] = toSingle(static_cast<double>(p.PlotY[i]) + e);
        p.BarLow[i] = toSingle(static_cast<double>(p.PlotY[i]) - e);
    }
}

}  // namespace gandrix
