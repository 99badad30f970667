// The brute-force sweep list and its digits.
#include "engine/methods/sweep_list.h"

namespace sepdrin {

std::vector<SweepEntry> buildSweepList(const FitSettings& settings, const std::vector<LayerLine>& lines)
{
    std::vector<SweepEntry> list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LayerLine& l = lines[i];
        if (l.nbMark != 0) {
            list.push_back({SweepKind::Nb1, i});
            if (settings.isDoubleFit()) list.push_back({SweepKind::Nb2, i});
        }
        if (l.thicknessMark != 0) list.push_back({SweepKind::Thickness, i});
        if (l.roughnessMark != 0) list.push_back({SweepKind::Roughness, i});
    }
    return list;
}

SweepDigit::SweepDigit(const SweepEntry& entry, const FitSettings& s, std::vector<LayerLine>& lines)
    : entry_(entry), lines_(lines)
{
    const LayerLine& l = lines[entry.line];
    switch (entry.kind) {
    case SweepKind::Nb1:
    case SweepKind::Nb2:
        min_ = s.nbMin, max_ = s.nbMax, increment_ = static_cast<double>(l.nbMark) * s.nbStep;
        break;
    case SweepKind::Thickness:
        min_ = s.thicknessMin, max_ = s.thicknessMax, increment_ = static_cast<double>(l.thicknessMark) * s.thicknessStep;
        break;
    case SweepKind::Roughness:
        min_ = s.roughnessMin, max_ = s.roughnessMax, increment_ = static_cast<double>(l.roughnessMark) * s.roughnessStep;
        break;
    }
}

double& SweepDigit::valueIn(std::vector<LayerLine>& lines) const
{
    LayerLine& l = lines[entry_.line];
    switch (entry_.kind) {
    case SweepKind::Nb1: return l.nb1;
    case SweepKind::Nb2: return l.nb2;
    case SweepKind::Thickness: return l.thickness;
    case SweepKind::Roughness: break;
    }
    return l.roughness;
}

bool SweepDigit::advance()
{
    double& v = value();
    if (!(increment_ > 0.0)) return false;
    const double next = v + increment_;
    if (next == v) return false;
    v = next;
    return v <= max_;
}

}  // namespace sepdrin
