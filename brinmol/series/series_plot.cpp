#include "brinmol/series/series_plot.h"

#include "platform/latin1.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brinmol {

namespace {

// The ends of an axis holding `low` and `high`, a twentieth of the span beyond each; a single
// value gets a span of its own.
void widen(double& low, double& high)
{
    if (!(high > low)) {
        const double half = low == 0.0 ? 1.0 : std::abs(low) * 0.05;
        low -= half;
        high += half;
        return;
    }
    const double margin = (high - low) / 20.0;
    low -= margin;
    high += margin;
}

}  // namespace

SeriesPlot seriesPlot(const SeriesTable& table, int valueIndex, const std::string& xName)
{
    SeriesPlot plot;
    plot.xName = xName;
    plot.title = valueIndex < 0 ? "reduced cost" : table.valueNames.at(size_t(valueIndex));
    const QString unit = valueIndex < 0 ? QString() : seriesValueUnit(plot.title);
    plot.yLabel = platform::shown(plot.title) + (unit.isEmpty() ? QString() : " (" + unit + ")");
    for (const SeriesRow& row : table.rows) {
        SeriesPoint point;
        point.run = row.run;
        point.x = row.x;
        if (valueIndex < 0) {
            if (!row.reducedCost) continue;
            point.y = *row.reducedCost;
        } else {
            const std::optional<double>& value = row.values[size_t(valueIndex)];
            if (!value) continue;
            point.y = *value;
            point.sigma = row.sigmas[size_t(valueIndex)];
        }
        plot.points.push_back(point);
    }
    if (plot.points.empty()) return plot;
    plot.xMin = plot.xMax = plot.points.front().x;
    plot.yMin = plot.yMax = plot.points.front().y;
    for (const SeriesPoint& p : plot.points) {
        const double bar = p.sigma ? std::abs(*p.sigma) : 0.0;
        plot.xMin = std::min(plot.xMin, p.x);
        plot.xMax = std::max(plot.xMax, p.x);
        plot.yMin = std::min(plot.yMin, p.y - bar);
        plot.yMax = std::max(plot.yMax, p.y + bar);
    }
    widen(plot.xMin, plot.xMax);
    widen(plot.yMin, plot.yMax);
    return plot;
}

QString seriesValueUnit(const std::string& name)
{
    for (const char* length : {"thickness_", "roughness_"})
        if (name.rfind(length, 0) == 0) return QString::fromUtf8("\u00C5");
    if (name.rfind("Nb1_", 0) == 0 || name.rfind("Nb2_", 0) == 0) return QString::fromUtf8("10\u207B\u2074 \u00C5\u207B\u00B2");
    if (name == "resolution") return QString::fromUtf8("\u00B0");
    return {};
}

std::vector<double> axisTicks(double low, double high)
{
    std::vector<double> ticks;
    if (!(high > low) || !std::isfinite(high - low)) return ticks;
    const double rough = (high - low) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The step nearest the rough one, by ratio.
    double step = power;
    for (const double factor : {2.0, 5.0, 10.0})
        if (std::abs(std::log(factor * power / rough)) < std::abs(std::log(step / rough))) step = factor * power;
    for (double k = std::ceil(low / step); k * step <= high + step * 1e-9; k += 1.0)
        ticks.push_back(std::abs(k * step) < step * 1e-9 ? 0.0 : k * step);
    return ticks;
}

QImage seriesPlotImage(const SeriesPlot& plot, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QRect frame(86, 24, width - 106, height - 64);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 2, width, 20), Qt::AlignCenter,
                     platform::shown(plot.title + " against " + plot.xName));
    painter.drawRect(frame);
    if (plot.points.empty()) {
        painter.drawText(frame, Qt::AlignCenter, "No run holds this value yet");
        return image;
    }
    auto px = [&](double x) { return frame.left() + (x - plot.xMin) / (plot.xMax - plot.xMin) * frame.width(); };
    auto py = [&](double y) { return frame.bottom() - (y - plot.yMin) / (plot.yMax - plot.yMin) * frame.height(); };
    for (const double t : axisTicks(plot.xMin, plot.xMax)) {
        const double x = px(t);
        painter.drawLine(QPointF(x, frame.bottom()), QPointF(x, frame.bottom() - 5));
        painter.drawText(QRectF(x - 40, frame.bottom() + 3, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(t, 'g', 6));
    }
    for (const double t : axisTicks(plot.yMin, plot.yMax)) {
        const double y = py(t);
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.left() + 5, y));
        painter.drawText(QRectF(18, y - 8, frame.left() - 22, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(t, 'g', 6));
    }
    painter.drawText(QRect(frame.left(), height - 20, frame.width(), 18), Qt::AlignCenter, platform::shown(plot.xName));
    // The y axis's name and unit, up its left edge.
    painter.save();
    painter.translate(2, frame.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-frame.height() / 2, 0, frame.height(), 16), Qt::AlignHCenter | Qt::AlignTop, plot.yLabel);
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 70, 170);
    painter.setPen(QPen(blue, 1));
    painter.setBrush(blue);
    for (const SeriesPoint& p : plot.points) {
        const QPointF at(px(p.x), py(p.y));
        if (p.sigma) {
            const double top = py(p.y + std::abs(*p.sigma)), bottom = py(p.y - std::abs(*p.sigma));
            painter.drawLine(QPointF(at.x(), top), QPointF(at.x(), bottom));
            painter.drawLine(QPointF(at.x() - 3, top), QPointF(at.x() + 3, top));
            painter.drawLine(QPointF(at.x() - 3, bottom), QPointF(at.x() + 3, bottom));
        }
        painter.drawEllipse(at, 2.5, 2.5);
    }
    return image;
}

}  // namespace brinmol
