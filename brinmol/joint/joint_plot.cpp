#include "brinmol/joint/joint_plot.h"

#include "brinmol/series/series_plot.h"
#include "common/curve_file.h"
#include "common/file_io.h"
#include "common/orso_file.h"
#include "engine/files/plain_columns.h"
#include "platform/latin1.h"
#include "platform/trim.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace brinmol {

namespace {

constexpr std::size_t kMostPoints = 1000000;

// A curve file, one data set of an ORSO file or plain Q R dR [dQ] columns, as x, y, dy, x in k
// (ORSO's Qz and plain columns' Q halved). `inQ`: the file gives Q (an ORSO file or plain columns).
std::string readPoints(const std::string& folder, const std::string& name, common::CurveData& curve, bool& inQ)
{
    const std::string path = common::pathInFolder(folder, name);
    inQ = common::isOrsoName(name);
    if (inQ) {
        common::OrsoCurve orso;
        const common::OrsoReadResult read = common::readOrsoFile(path, orso);
        if (!read.ok()) return read.error == common::OrsoReadError::Open ? path + ": " + read.description : read.message;
        curve = common::orsoCurveData(orso);
        return {};
    }
    std::string bytes;
    if (common::readWholeFile(path, bytes) && sepdrin::dataFileKind(name, bytes) == sepdrin::DataFileKind::PlainColumns) {
        inQ = true;
        try {
            const sepdrin::CurveText text = sepdrin::plainColumnsText(bytes, name, false, kMostPoints);
            curve = common::CurveData{};
            for (std::size_t j = 0; j < text.x.size(); ++j) {
                curve.x.push_back(0.5 * text.x[j]);
                curve.y.push_back(text.r[j]);
                curve.dy.push_back(text.sigma[j]);
            }
        } catch (const sepdrin::EngineStop& stop) {
            return platform::trimBlanks(stop.line);
        }
        return {};
    }
    std::string message;
    if (!common::readCurveFileForViewer(path, curve, message, kMostPoints)) return message;
    return {};
}

// The curve's value at x, linear between its points; none outside them.
std::optional<double> curveAt(const std::vector<double>& xs, const std::vector<double>& ys, double x)
{
    if (xs.empty() || x < xs.front() || x > xs.back()) return std::nullopt;
    const auto upper = std::lower_bound(xs.begin(), xs.end(), x);
    const size_t j = size_t(upper - xs.begin());
    if (xs[j] == x || j == 0) return ys[j];
    const double t = (x - xs[j - 1]) / (xs[j] - xs[j - 1]);
    return ys[j - 1] + t * (ys[j] - ys[j - 1]);
}

}  // namespace

JointPlot jointPlot(const std::vector<JointMember>& members)
{
    JointPlot plot;
    // The ORSO data sets and plain columns give Q (read as k = Q/2): the plot shows Qz when every
    // member's data is one of them.
    std::vector<common::CurveData> data(members.size());
    std::vector<std::string> problems(members.size());
    bool anyRead = false, allInQ = true;
    for (size_t i = 0; i < members.size(); ++i) {
        if (!members[i].problem.empty()) continue;
        bool inQ = false;
        problems[i] = readPoints(members[i].folder, members[i].setup.dataFile1, data[i], inQ);
        anyRead = true;
        allInQ = allInQ && inQ;
    }
    plot.qz = anyRead && allInQ;
    const double abscissa = plot.qz ? 2.0 : 1.0;
    for (size_t i = 0; i < members.size(); ++i) {
        const JointMember& m = members[i];
        JointPlotCurve c;
        c.member = m.name;
        c.factor = std::pow(10.0, -double(i));
        if (!m.problem.empty()) {
            c.problem = m.problem;
            plot.curves.push_back(c);
            continue;
        }
        common::CurveData fit;
        c.problem = problems[i];
        const common::CurveData& points = data[i];
        if (c.problem.empty()) {
            for (size_t j = 0; j < points.size(); ++j) {
                c.x.push_back(points.x[j] * abscissa);
                c.y.push_back(points.y[j] * c.factor);
                c.dy.push_back(points.dy[j] * c.factor);
            }
        }
        // The calculated curve is there after a fit only.
        std::error_code error;
        bool fitInQ = false;
        const std::string fitPath = common::pathInFolder(m.folder, m.setup.calculatedFile1);
        if (m.fitted && std::filesystem::is_regular_file(fitPath, error) && readPoints(m.folder, m.setup.calculatedFile1, fit, fitInQ).empty()) {
            std::vector<size_t> order(fit.size());
            for (size_t j = 0; j < order.size(); ++j) order[j] = j;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fit.x[a] < fit.x[b]; });
            for (const size_t j : order) {
                c.fitX.push_back(fit.x[j] * abscissa);
                c.fitY.push_back(fit.y[j] * c.factor);
            }
            for (size_t j = 0; j < c.x.size(); ++j) {
                const std::optional<double> at = curveAt(c.fitX, c.fitY, c.x[j]);
                if (!at || !(c.dy[j] > 0.0)) continue;
                c.residualX.push_back(c.x[j]);
                c.residual.push_back((c.y[j] - *at) / c.dy[j]);
            }
        }
        plot.curves.push_back(std::move(c));
    }
    return plot;
}

QImage jointPlotImage(const JointPlot& plot, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int residualHeight = height / 4;
    const QRect top(84, 24, width - 104, height - residualHeight - 96);
    const QRect bottom(84, top.bottom() + 16, width - 104, residualHeight);
    painter.drawText(QRect(0, 2, width, 20), Qt::AlignCenter, "Reflectivity of each member, a decade apart");
    painter.drawRect(top);
    painter.drawRect(bottom);
    // The axes' titles: the abscissa under the residuals, the ordinates along the left, upwards.
    painter.drawText(QRect(bottom.left(), bottom.bottom() + 20, bottom.width(), 16), Qt::AlignCenter,
                     QString::fromUtf8(plot.xTitle().c_str()));
    auto leftTitle = [&](const QRect& beside, const char* title) {
        painter.save();
        painter.translate(2, beside.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-beside.height() / 2, 0, beside.height(), 16), Qt::AlignCenter, QString::fromUtf8(title));
        painter.restore();
    };
    leftTitle(top, JointPlot::yTitle);
    leftTitle(bottom, JointPlot::residualTitle);

    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY, rMax = 0.0;
    for (const JointPlotCurve& c : plot.curves) {
        for (size_t j = 0; j < c.x.size(); ++j) {
            xMin = std::min(xMin, c.x[j]);
            xMax = std::max(xMax, c.x[j]);
            if (c.y[j] > 0.0) {
                yMin = std::min(yMin, c.y[j]);
                yMax = std::max(yMax, c.y[j]);
            }
        }
        for (const double r : c.residual) rMax = std::max(rMax, std::abs(r));
    }
    if (!(xMax > xMin) || !(yMax > 0.0)) {
        painter.drawText(top, Qt::AlignCenter, "No member's data to show yet");
        return image;
    }
    const double lowDecade = std::floor(std::log10(yMin)), highDecade = std::ceil(std::log10(yMax));
    const double spanDecades = std::max(highDecade - lowDecade, 1.0);
    rMax = rMax > 0.0 ? rMax * 1.1 : 1.0;
    auto px = [&](double x) { return top.left() + (x - xMin) / (xMax - xMin) * top.width(); };
    auto py = [&](double y) { return top.bottom() - (std::log10(y) - lowDecade) / spanDecades * top.height(); };
    auto pr = [&](double r) { return bottom.center().y() - r / rMax * bottom.height() / 2.0; };

    for (const double t : axisTicks(xMin, xMax)) {
        const double x = px(t);
        painter.drawLine(QPointF(x, bottom.bottom()), QPointF(x, bottom.bottom() - 5));
        painter.drawLine(QPointF(x, top.bottom()), QPointF(x, top.bottom() - 5));
        painter.drawText(QRectF(x - 40, bottom.bottom() + 3, 80, 16), Qt::AlignHCenter | Qt::AlignTop, QString::number(t, 'g', 6));
    }
    const int decadeStep = int(std::ceil(spanDecades / 8.0));
    for (double d = highDecade; d >= lowDecade; d -= decadeStep) {
        const double y = py(std::pow(10.0, d));
        painter.drawLine(QPointF(top.left(), y), QPointF(top.left() + 5, y));
        painter.drawText(QRectF(0, y - 8, top.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter, QString("1E%1").arg(int(d)));
    }
    for (const double t : {-rMax / 1.1, 0.0, rMax / 1.1}) {
        const double y = pr(t);
        painter.drawLine(QPointF(bottom.left(), y), QPointF(bottom.left() + 5, y));
        painter.drawText(QRectF(0, y - 8, bottom.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(t, 'g', 2));
    }
    painter.drawLine(QPointF(bottom.left(), pr(0.0)), QPointF(bottom.right(), pr(0.0)));

    const QColor colours[] = {{30, 70, 170}, {200, 40, 30}, {20, 140, 60}, {150, 60, 170}, {210, 120, 0}, {0, 140, 160}};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(top.adjusted(1, 1, -1, -1));
    int legendY = top.top() + 6;
    for (size_t i = 0; i < plot.curves.size(); ++i) {
        const JointPlotCurve& c = plot.curves[i];
        const QColor colour = colours[i % std::size(colours)];
        painter.setPen(QPen(colour, 1));
        painter.setBrush(colour);
        for (size_t j = 0; j < c.x.size(); ++j) {
            if (!(c.y[j] > 0.0)) continue;
            // The error bar: down to the frame where it reaches 0.
            const double x = px(c.x[j]);
            if (c.dy[j] > 0.0) {
                const double low = c.y[j] - c.dy[j];
                painter.drawLine(QPointF(x, low > 0.0 ? py(low) : top.bottom()), QPointF(x, py(c.y[j] + c.dy[j])));
            }
            painter.drawEllipse(QPointF(x, py(c.y[j])), 1.8, 1.8);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour.darker(130), 1.5));
        QPolygonF line;
        for (size_t j = 0; j < c.fitX.size(); ++j)
            if (c.fitY[j] > 0.0) line << QPointF(px(c.fitX[j]), py(c.fitY[j]));
        painter.drawPolyline(line);
        const std::string legend = c.member + (i == 0 ? std::string() : " x 1E-" + std::to_string(i)) +
                                   (c.problem.empty() ? std::string() : ": not read");
        painter.drawText(QPointF(top.right() - 150, legendY + 10), platform::shown(legend));
        legendY += 14;
    }
    painter.setClipRect(bottom.adjusted(1, 1, -1, -1));
    for (size_t i = 0; i < plot.curves.size(); ++i) {
        const JointPlotCurve& c = plot.curves[i];
        const QColor colour = colours[i % std::size(colours)];
        painter.setPen(QPen(colour, 1));
        painter.setBrush(colour);
        for (size_t j = 0; j < c.residual.size(); ++j) painter.drawEllipse(QPointF(px(c.residualX[j]), pr(c.residual[j])), 1.5, 1.5);
    }
    return image;
}

}  // namespace brinmol
