#include "quillan/depth_profile.h"

#include "common/number_reading.h"
#include "quillan/typed_numbers.h"

#include <algorithm>

namespace quillan {

DepthProfile depthProfile(const std::vector<TableRow>& rows, int layers)
{
    DepthProfile p;
    if (rows.empty()) return p;
    const int n = std::clamp(layers, 0, static_cast<int>(rows.size()) - 1);
    auto nb = [&](int i) { return common::numericValue(rows[i - 1].cells[0]); };
    auto thickness = [&](int i) { return common::numericValue(rows[i - 1].cells[2]); };
    auto roughness = [&](int i) { return common::numericValue(rows[i - 1].cells[3]); };

    double total = 0, nbMax = 1e-5, nbMin = -1e-5;
    if (n >= 1) {
        for (int i = 1; i <= n + 1; ++i) {
            if (i <= n) total += thickness(i);
            nbMax = std::max(nbMax, nb(i));
            nbMin = std::min(nbMin, nb(i));
        }
    }
    const double margin = total > 0.1 ? 0.25 * total : 200;
    p.left = -margin;
    p.right = total + margin;
    p.top = nbMax;
    p.bottom = nbMin;

    auto to = [&](double depth, double value) { p.path.push_back({depth, value}); };
    to(-margin, 0);
    to(-2.51 * roughness(1), 0);
    double z = 0;
    for (int i = 1; i <= n; ++i) {
        to(z + 2.51 * roughness(i), nb(i));
        z += thickness(i);
        to(z - 2.51 * roughness(i + 1), nb(i));
    }
    to(z + 2.51 * roughness(n + 1), nb(n + 1));
    to(z + margin, nb(n + 1));
    return p;
}

std::string profileRefusal(const std::vector<TableRow>& rows, int layers)
{
    if (rows.empty()) return {};
    const int n = std::clamp(layers, 0, static_cast<int>(rows.size()) - 1);
    const int rowCount = static_cast<int>(rows.size());
    for (int i = 1; i <= n + 1; ++i)
        for (int column : {1, 3, 4}) {
            if (column == 3 && i == n + 1) continue;  // the substrate's thickness is not drawn
            const std::string& text = rows[i - 1].cells[column - 1];
            const std::optional<double> value = cellNumber(text, column);
            if (!value) return cellNotANumberMessage(text, layerRowName(i, rowCount), layerColumnHeading(column));
            // A thickness or a roughness below 0 would draw the depth running backwards.
            if (column != 1 && !common::inRange(*value, cellRange(column)))
                return cellOutOfRangeMessage(text, layerRowName(i, rowCount), layerColumnHeading(column),
                                             cellRange(column));
        }
    return {};
}

}  // namespace quillan
