// smearing_picture MULTILAYER.ort FILE.png: the picture of the documentation that shows the
// example multilayer's data beside the curves of its true model (make_examples.cpp): averaged
// over each point's own Gaussian (its sQz, as a fit with `resolution = file` smears it), and,
// with one σ of 1.75 % of Qz for every point as the boxes give it, over the exact Gaussian
// (`smearing = gaussian`) and over the step search's window (`smearing = part`). Prints the χ²
// of each against the data.
#include "common/orso_file.h"
#include "engine/model/gaussian_smearing.h"
#include "engine/model/resolution.h"
#include "python/slab_reflectivity.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace sepdrin;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: smearing_picture MULTILAYER.ort FILE.png\n");
        return 2;
    }
    common::OrsoCurve data;
    const common::OrsoReadResult read = common::readOrsoFile(argv[1], data);
    if (!read.ok() || !data.hasUncertainty || !data.hasResolution) {
        std::fprintf(stderr, "%s: %s\n", argv[1], read.ok() ? "no sR or sQz column" : read.message.c_str());
        return 1;
    }
    const std::size_t n = data.size();

    // The true model: vacuum, seven periods of Ni 75 Å on Ti 68 Å, silicon; every roughness 4 Å;
    // a flat background of 5e-7.
    std::vector<double> slabs{0, 0, 0, 0};
    for (int period = 0; period < 7; ++period) slabs.insert(slabs.end(), {75, 9.41, 0, 4, 68, -1.95, 0, 4});
    slabs.insert(slabs.end(), {0, 2.07, 0, 4});
    const double background = 5e-7, constantSigma = 0.0175;
    const std::size_t rows = slabs.size() / python::kSlabColumns;

    std::vector<double> q(n), own(n), exact(n), window(n);
    for (std::size_t i = 0; i < n; ++i) q[i] = 2 * data.k[i];
    python::slabReflectivity(q.data(), n, slabs.data(), rows, data.sQz.data(), python::WidthKind::Sigma, 0, own.data());
    std::vector<double> constant(n);
    for (std::size_t i = 0; i < n; ++i) constant[i] = constantSigma * q[i];
    python::slabReflectivity(q.data(), n, slabs.data(), rows, constant.data(), python::WidthKind::Sigma, 0, exact.data());

    // The window: the fine grid of the boxes' constant dQ/Q, its half width at half maximum.
    const std::vector<LayerLine> table = python::slabLines(slabs.data(), rows);
    const double fronting[2] = {table[0].nb1, table[0].nb2};
    std::vector<LayerLine> lines;
    linesUnderFronting(table, fronting, lines);
    Spectrum points;
    points.k = data.k;
    points.lambda.assign(n, 0.0);
    Resolution resolution;
    resolution.fixedAngle = 1;
    resolution.constantDl = 1;
    resolution.halfAngularSpread = constantSigma / kSigmaPerHalfWidth;
    FineGrid grid;
    std::string gridLine;
    buildFineGrid(resolution, points, grid, gridLine);
    SpectrumModel model;
    model.setAllDensities(lines, 1);
    model.curve(lines, grid, points, CostSettings{});
    window = model.modelReflectivity();

    auto chi2 = [&](std::vector<double>& curve) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            curve[i] += background;
            sum += std::pow((data.r[i] - curve[i]) / data.sR[i], 2);
        }
        return sum / static_cast<double>(n);
    };
    const double chiOwn = chi2(own), chiExact = chi2(exact), chiWindow = chi2(window);
    std::printf("chi2 each point's sQz %.2f; 1.75 %% of Qz: gaussian %.2f, window %.2f\n", chiOwn, chiExact, chiWindow);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int width = 900, height = 560, left = 80, right = 20, top = 50, bottom = 60;
    const double xMin = 0, xMax = 0.26, yMin = -7, yMax = 0.5;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto px = [&](double v) { return left + (v - xMin) / (xMax - xMin) * (width - left - right); };
    auto py = [&](double r) { return height - bottom - (std::log10(r) - yMin) / (yMax - yMin) * (height - top - bottom); };
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(QRectF(left, top, width - left - right, height - top - bottom));
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    for (int tick = 0; tick <= 25; tick += 5) {
        const double at = tick / 100.0;
        p.drawLine(QPointF(px(at), height - bottom), QPointF(px(at), height - bottom + 5));
        p.drawText(QRectF(px(at) - 30, height - bottom + 8, 60, 20), Qt::AlignHCenter, QString::number(at));
    }
    for (int decade = -7; decade <= 0; ++decade) {
        const double at = std::pow(10.0, decade);
        p.drawLine(QPointF(left - 5, py(at)), QPointF(left, py(at)));
        p.drawText(QRectF(0, py(at) - 10, left - 8, 20), Qt::AlignRight | Qt::AlignVCenter,
                   decade == 0 ? QString("1") : QString::fromUtf8("1e%1").arg(decade));
    }
    p.drawText(QRectF(left, height - 28, width - left - right, 20), Qt::AlignHCenter,
               QString::fromUtf8("Qz (\u00c5\u207b\u00b9)"));
    p.save();
    p.translate(22, top + (height - top - bottom) / 2.0);
    p.rotate(-90);
    p.drawText(QRectF(-100, -10, 200, 20), Qt::AlignHCenter, "R");
    p.restore();
    p.drawText(QRectF(left, 12, width - left - right, 24), Qt::AlignHCenter,
               QString::fromUtf8("examples/multilayer.ort and its true model, smeared three ways"));

    p.setClipRect(QRectF(left, top, width - left - right, height - top - bottom));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    for (std::size_t i = 0; i < n; ++i) {
        if (data.r[i] > 0) p.drawEllipse(QPointF(px(q[i]), py(data.r[i])), 2, 2);
    }
    p.setBrush(Qt::NoBrush);
    auto drawCurve = [&](const std::vector<double>& r, const QPen& pen) {
        QPainterPath curve;
        for (std::size_t i = 0; i < n; ++i) {
            if (i == 0)
                curve.moveTo(px(q[i]), py(r[i]));
            else
                curve.lineTo(px(q[i]), py(r[i]));
        }
        p.setPen(pen);
        p.drawPath(curve);
    };
    const QPen ownPen(QColor(30, 80, 160), 2), exactPen(QColor(40, 140, 60), 2, Qt::DashLine),
        windowPen(QColor(200, 60, 40), 2, Qt::DotLine);
    drawCurve(own, ownPen);
    drawCurve(exact, exactPen);
    drawCurve(window, windowPen);
    p.setClipping(false);

    // The legend, top right, clear of the curves.
    const double lx = width - right - 430, ly = top + 20;
    auto legend = [&](int row, const QPen& pen, const QString& text) {
        p.setPen(pen);
        p.drawLine(QPointF(lx, ly + 25 * row), QPointF(lx + 30, ly + 25 * row));
        p.setPen(Qt::black);
        p.drawText(QPointF(lx + 38, ly + 25 * row + 5), text);
    };
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(lx + 15, ly), 2, 2);
    p.setBrush(Qt::NoBrush);
    p.drawText(QPointF(lx + 38, ly + 5), "data (200 points)");
    legend(1, ownPen, QString::fromUtf8("each point's own sQz, exact: \u03c7\u00b2 %1").arg(chiOwn, 0, 'f', 2));
    legend(2, exactPen, QString::fromUtf8("1.75 % of Qz, gaussian: \u03c7\u00b2 %1").arg(chiExact, 0, 'f', 2));
    legend(3, windowPen, QString::fromUtf8("1.75 % of Qz, window: \u03c7\u00b2 %1").arg(chiWindow, 0, 'f', 2));
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
