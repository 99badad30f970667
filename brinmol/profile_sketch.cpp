#include "brinmol/profile_sketch.h"

#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_ranges.h"

#include "platform/trim.h"

#include <algorithm>
#include <optional>

namespace brinmol {

ProfileSketch sketchProfile(const std::vector<LayerRow>& rows, double layerCount, int index)
{
    const int c = index == 1 ? Nb2Column : Nb1Column;
    auto cell = [&](long r, int col) {
        return r >= 1 && size_t(r) <= rows.size() ? numericValue(rows[size_t(r) - 1][col]) : 0.0;
    };
    auto nb = [&](long r) { return cell(r, c); };
    auto thickness = [&](long r) { return cell(r, ThicknessColumn); };
    auto sigma = [&](long r) { return cell(r, RoughnessColumn); };

    // The count as the box holds it, bounded by the grid's own rows so that no row is invented.
    long n = long(std::min(layerCount, double(rows.size()) - 1));
    double lo = -0.00001, hi = 0.00001, total = 0;
    if (n >= 1) {
        for (long r = 1; r <= n + 1; ++r) {
            hi = std::max(hi, nb(r));
            lo = std::min(lo, nb(r));
        }
        for (long r = 1; r <= n; ++r) total += thickness(r);
    } else {
        hi = std::max(hi, nb(1));
        lo = std::min(lo, nb(1));
    }
    const double d = 0.1 * (hi - lo);
    lo -= d;
    hi += d;
    const double w = total > 0.1 ? 0.25 * total : 200;

    ProfileSketch s;
    s.left = -w;
    s.right = total + 300;
    s.top = hi;
    s.bottom = lo;
    if (n < 0) n = 0;
    double sg = sigma(1);
    s.path.push_back({-w, 0});
    s.path.push_back({-2.51 * sg, 0});
    double z = 0;
    for (long r = 1; r <= n; ++r) {
        s.path.push_back({z + 2.51 * sg, nb(r)});
        z += thickness(r);
        sg = sigma(r + 1);
        s.path.push_back({z - 2.51 * sg, nb(r)});
    }
    s.path.push_back({z + 2.51 * sg, nb(n + 1)});
    z += w;
    s.path.push_back({z, nb(n + 1)});
    return s;
}

std::string sketchRefusal(const std::vector<LayerRow>& rows, std::string_view layerCountText, int index)
{
    const std::string refused = "\r\nThe profile is not drawn.";
    if (std::string why = layerCountRefusal(layerCountText); !why.empty()) return why + refused;
    const std::optional<double> count = typedNumber(layerCountText);
    const long n = std::max(0L, long(std::min(*count, double(rows.size()) - 1)));
    const int c = index == 1 ? Nb2Column : Nb1Column;
    for (long r = 1; r <= n + 1 && size_t(r) <= rows.size(); ++r) {
        const LayerRow& row = rows[size_t(r) - 1];
        std::string label = platform::trimBlanks(row[LabelColumn]);
        if (label.empty()) label = "row" + generalText(double(r));
        struct Cell {
            int column;
            const char* name;
        };
        const Cell cells[] = {{c, c == Nb2Column ? "Nb(2)" : "Nb(1)"},
                              {ThicknessColumn, "Thic(A)"},
                              {RoughnessColumn, "R(A)"}};
        for (const Cell& cell : cells) {
            if (cell.column == ThicknessColumn && r == n + 1) continue;  // the substrate's thickness is not drawn
            const std::string& text = row[cell.column];
            if (cell.column == Nb2Column && platform::trimBlanks(text).empty()) continue;
            if (!typedNumber(text))
                return notANumber(std::string(cell.name) + " of " + label, text) + refused;
            // A thickness or a roughness below 0 would draw the depth running backwards.
            const NumberRange length{.low = 0, .lowIncluded = true, .high = 100000};
            if (cell.column != c && !inRange(*typedNumber(text), length))
                return outOfRange(std::string(cell.name) + " of " + label, text, length) + refused;
        }
    }
    return {};
}

}  // namespace brinmol
