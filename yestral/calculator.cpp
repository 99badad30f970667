// The calculator's keys, operands, point rules and save.
#include "yestral/calculator.h"

#include "common/file_note.h"
#include "common/numtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yestral {

namespace {

bool representable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

std::string lastCharacters(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

}  // namespace

bool applyPointRule(const std::string& caption, float a, float da, float o, float dop, float& value, float& error)
{
    const double A = a, dA = da, O = o, dO = dop;
    double v = a, e = da;
    if (caption == "+") {
        v = A + O;
        e = dA + dO;
    } else if (caption == "-") {
        v = A - O;
        e = dA + dO;
    } else if (caption == "X") {
        v = A * O;
        e = (A == 0 || O == 0) ? 0.0 : (std::fabs(dO / O) + std::fabs(dA / A)) * std::fabs(v);
    } else if (caption == "/") {
        v = O == 0 ? 0.0 : A / O;
        e = (A == 0 || O == 0) ? 0.0 : (std::fabs(dO / O) + std::fabs(dA / A)) * std::fabs(v);
    } else if (caption == "^") {
        v = std::pow(A, O);
        e = A != 0 ? std::fabs(std::pow(A, O - 1) * O * dA) : 0.0;
    } else if (caption == "=") {
        v = O;
        e = dO;
    }
    if (!representable(v) || !representable(e)) return false;
    value = static_cast<float>(v);
    error = static_cast<float>(e);
    return true;
}

float interpolateAt(const CurveArray& x, const CurveArray& y, int n, float a)
{
    int hi = 1;
    while (x[static_cast<std::size_t>(hi)] < a && hi < n) ++hi;
    int lo = hi == 1 ? 2 : hi - 1;
    const double xl = x[static_cast<std::size_t>(lo)], xh = x[static_cast<std::size_t>(hi)];
    const double yl = y[static_cast<std::size_t>(lo)], yh = y[static_cast<std::size_t>(hi)];
    if (xl == xh) return static_cast<float>(yl);
    return static_cast<float>(((xh - a) * yl + (a - xl) * yh) / (xh - xl));
}

Calculator::Calculator(CalculatorHost host) : host_(std::move(host)) { load(); }

void Calculator::message(const std::string& text) const
{
    if (host_.message) host_.message(text);
}

std::string Calculator::input(const std::string& prompt, const std::string& title, const std::string& defaultText) const
{
    return host_.input ? host_.input(prompt, title, defaultText) : std::string();
}

void Calculator::load()
{
    s_.DecimalTyped = false;
    s_.FileMode = false;
    s_.OperandsEntered = 0;
    s_.LastEntry = "NONE";
    s_.titre.clear();
    s_.PendingOperator.assign(1, ' ');
}

void Calculator::cancel()
{
    s_.Readout = "0.";
    load();
}

void Calculator::cancelEntry()
{
    s_.Readout = "0.";
    s_.DecimalTyped = false;
    s_.LastEntry = "CE";
}

void Calculator::digit(int digit)
{
    if (s_.LastEntry != "NUMS") {
        s_.Readout.clear();
        s_.DecimalTyped = false;
    }
    s_.Readout += static_cast<char>('0' + std::clamp(digit, 0, 9));
    s_.LastEntry = "NUMS";
}

void Calculator::decimal()
{
    if (s_.LastEntry != "NUMS")
        s_.Readout = "0.";
    else if (!s_.DecimalTyped)
        s_.Readout += '.';
    s_.DecimalTyped = true;
    s_.LastEntry = "NUMS";
}

void Calculator::takeFile(const std::string& name)
{
    s_.Readout = name;
    s_.LastEntry = "FILE";
}

Calculator::Load Calculator::loadOperand()
{
    if (s_.LastEntry != "FILE") {
        const float v = static_cast<float>(common::numericValue(s_.Readout));
        if (s_.FileMode) {
            s_.OperandCount = s_.AccCount;
        } else {
            s_.AccCount = s_.OperandCount = 2;
            s_.AccX[1] = 1;
            s_.AccX[2] = 2;
        }
        for (int i = 1; i <= s_.OperandCount; ++i) {
            s_.OperandY[static_cast<std::size_t>(i)] = v;
            s_.OperandDY[static_cast<std::size_t>(i)] = 0;
        }
        return Load::Ok;
    }

    const std::string name = s_.Readout;
    OperandFile file = readOperandFile(name);
    if (file.status == OperandRead::Ok && file.curve.size() < 2) {
        file.status = OperandRead::Refused;
        file.message = name + ": moins de 2 points";
    }
    if (file.status != OperandRead::Ok) {
        message(file.message);
        if (file.status == OperandRead::Failed) {
            cancel();
            return Load::Reset;
        }
        return Load::Refused;
    }
    const auto& c = file.curve;
    const int n = static_cast<int>(c.size());
    s_.OperandCount = n;
    for (int i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        s_.OperandX[static_cast<std::size_t>(i)] = c.x[k];
        s_.OperandY[static_cast<std::size_t>(i)] = c.y[k];
        s_.OperandDY[static_cast<std::size_t>(i)] = c.dy[k];
    }
    if (s_.FileMode) {
        // Brought onto the accumulator's abscissae.
        CurveArray y{}, dy{};
        for (int i = 1; i <= s_.AccCount; ++i) {
            const float a = s_.AccX[static_cast<std::size_t>(i)];
            y[static_cast<std::size_t>(i)] = interpolateAt(s_.OperandX, s_.OperandY, n, a);
            dy[static_cast<std::size_t>(i)] = interpolateAt(s_.OperandX, s_.OperandDY, n, a);
        }
        for (int i = 1; i <= s_.AccCount; ++i) {
            s_.OperandY[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)];
            s_.OperandDY[static_cast<std::size_t>(i)] = dy[static_cast<std::size_t>(i)];
        }
        return Load::Ok;
    }
    // The first file: its abscissae become the accumulator's, which keeps its first value at
    // each of them.
    s_.FileMode = true;
    s_.AccCount = n;
    for (int i = 1; i <= n; ++i) {
        s_.AccX[static_cast<std::size_t>(i)] = s_.OperandX[static_cast<std::size_t>(i)];
        s_.AccY[static_cast<std::size_t>(i)] = s_.AccY[1];
        s_.AccDY[static_cast<std::size_t>(i)] = s_.AccDY[1];
    }
    s_.OutputName = nextFileName(name);
    s_.titre = lastCharacters(s_.OutputName, 9) + (c.title.size() > 9 ? c.title.substr(9) : std::string());
    return Load::Ok;
}

void Calculator::operatorKey(const std::string& caption)
{
    before_ = s_;
    if (s_.LastEntry == "NUMS" || s_.LastEntry == "FILE") ++s_.OperandsEntered;

    if (s_.OperandsEntered == 1) {
        if (s_.LastEntry != "OPS") {
            const std::string entry = s_.LastEntry;
            Load loaded = loadOperand();
            if (loaded == Load::Reset) return;
            if (loaded == Load::Refused) {
                s_ = before_;
                return;
            }
            for (int i = 1; i <= s_.AccCount; ++i) {
                s_.AccY[static_cast<std::size_t>(i)] = s_.OperandY[static_cast<std::size_t>(i)];
                s_.AccDY[static_cast<std::size_t>(i)] = s_.OperandDY[static_cast<std::size_t>(i)];
            }
            if (entry == "FILE" && host_.plot) host_.plot();
        }
    } else if (s_.OperandsEntered == 2) {
        Load loaded = loadOperand();
        if (loaded == Load::Reset) return;
        if (loaded == Load::Refused) {
            s_ = before_;
            return;
        }
        // Every point is computed before any changes, so a refused operation changes nothing.
        CurveArray y{}, dy{};
        for (int i = 1; i <= s_.AccCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            y[k] = s_.AccY[k];
            dy[k] = s_.AccDY[k];
            if (!applyPointRule(s_.PendingOperator, s_.AccY[k], s_.AccDY[k], s_.OperandY[k], s_.OperandDY[k], y[k], dy[k])) {
                std::string where = s_.FileMode ? " (x =" + common::generalText(s_.AccX[k]) + ")" : std::string();
                message("Op\xe9ration impossible : r\xe9sultat non d\xe9" "fini au point" + common::generalText(i) + where);
                s_ = before_;
                return;
            }
        }
        for (int i = 1; i <= s_.AccCount; ++i) {
            s_.AccY[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)];
            s_.AccDY[static_cast<std::size_t>(i)] = dy[static_cast<std::size_t>(i)];
        }
        s_.Readout = s_.FileMode ? s_.OutputName : common::generalText(s_.AccY[1]);
        if (s_.FileMode && host_.plot) host_.plot();
        s_.OperandsEntered = 1;
    }
    s_.LastEntry = "OPS";
    s_.PendingOperator = caption;
}

bool Calculator::save()
{
    const std::string name = input("Sinon donner un autre nom de fichier :", "Sauvegarde dans le fichier:", s_.OutputName);
    if (name.empty()) return false;
    s_.OutputName = name;
    if (!s_.FileMode) {
        const char* const title = "Pas d'absisse d\xe9" "finie";
        const std::string x0 = input("Donnez la valeur de X0 :", title, "1");
        if (x0.empty()) return false;
        const std::string dx = input("Donnez la valeur de delta-X :", title, "1");
        if (dx.empty()) return false;
        const std::string count = input("Donner la valeur du nombre de points du fichier :", title, "250");
        if (count.empty()) return false;
        const double n = std::nearbyint(common::numericValue(count));
        if (!(n >= 1 && n <= kCurveCapacity)) {
            message("Le nombre de points doit \xeatre compris entre 1 et 1000");
            return false;
        }
        const float X0 = static_cast<float>(common::numericValue(x0));
        const float dX = static_cast<float>(common::numericValue(dx));
        s_.AccCount = static_cast<int>(n);
        for (int i = 1; i <= s_.AccCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            s_.AccX[k] = static_cast<float>(X0 + static_cast<float>(i - 1) * dX);
            s_.AccY[k] = s_.AccY[1];
            s_.AccDY[k] = s_.AccDY[1];
        }
    }
    const auto n = static_cast<std::size_t>(std::max(s_.AccCount, 0));
    if (host_.busy) host_.busy(true);
    common::FileFailure failure;
    const bool written = common::writeCurveFile(name, s_.titre, std::span<const float>(s_.AccX.data() + 1, n),
                                                std::span<const float>(s_.AccY.data() + 1, n),
                                                std::span<const float>(s_.AccDY.data() + 1, n), failure);
    if (host_.busy) host_.busy(false);
    if (!written) message(failure.text + "<" + name + ">" + common::fileNote(name, failure.code));
    return written;
}

}  // namespace yestral
