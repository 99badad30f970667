// The best model a fit method keeps beside the layer table: angular spread, coef, and every
// line's thickness, roughness and both Nb.
#pragma once

#include "engine/calls/fit_call.h"

#include <vector>

namespace sepdrin {

struct BestModel {
    double halfAngularSpread = 0.0;
    double coef = 0.0;
    std::vector<double> thickness, roughness, nb1, nb2;

    // The current values of the call.
    static BestModel capture(FitCall& call)
    {
        return capture(call.lines(), call.resolution().halfAngularSpread, call.settings().coef);
    }
    static BestModel capture(const std::vector<LayerLine>& lines, double halfAngularSpread, double coef)
    {
        BestModel m;
        m.halfAngularSpread = halfAngularSpread;
        m.coef = coef;
        for (const LayerLine& l : lines) {
            m.thickness.push_back(l.thickness);
            m.roughness.push_back(l.roughness);
            m.nb1.push_back(l.nb1);
            m.nb2.push_back(l.nb2);
        }
        return m;
    }

    // Puts the layer values back into the layer table and refreshes every line's densities.
    // The angular spread and the coef are the caller's to restore, with what depends on them.
    void restoreLines(FitCall& call) const
    {
        std::vector<LayerLine>& lines = call.lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i].thickness = thickness[i];
            lines[i].roughness = roughness[i];
            lines[i].nb1 = nb1[i];
            lines[i].nb2 = nb2[i];
        }
        call.refreshAllDensities();
    }
};

}  // namespace sepdrin
