// kernel_picture FILE.png: the picture of the documentation that shows one reduced point's
// resolution kernel (the density of its table, as tovrel writes it into the ORSO file) beside the
// Gaussian of the same point's sQz and the Gaussian of the kernel's own σ. The point: 5 Å of the
// example run tv0101 reduced as the walk-through does, tovrel's own settings (tovrel.par: channels
// of 64 µs, 6.25 m of flight path, 0.32 m from sample to detector, no multidisc chopper, slits of
// 1 and 1 mm 3.98 m apart) at 0.5°.
#include "reduction/orso_output.h"
#include "reduction/resolution_kernel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kernel_picture FILE.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    reduction::ReductionControls c;
    c.ChannelWidth = "64";
    c.TofLength = "6.25";
    c.SampleDetector = "0.32";
    c.Angle = "0.5";
    c.Slits12 = "3.98";
    c.Slit1Aperture = "1";
    c.Slit2Aperture = "1";
    c.Multidiscs = false;
    const double lambda = 5.0;
    const double qz = 4 * M_PI * std::sin(0.5 * M_PI / 180) / lambda;
    const reduction::QzKernel kernel = reduction::qzKernel(*reduction::kernelGeometry(c), lambda, qz);
    const double sQz = qz * *reduction::relativeQzResolution(c, lambda);

    // Both as densities over x = Qz/Qz₀ − 1 in per cent.
    const std::size_t n = kernel.qz.size();
    std::vector<double> x(n), density(n);
    for (std::size_t j = 0; j < n; ++j) {
        x[j] = (kernel.qz[j] / qz - 1) * 100;
        const double cell = ((j + 1 < n ? kernel.qz[j + 1] : kernel.qz[j]) - (j > 0 ? kernel.qz[j - 1] : kernel.qz[j])) / 2;
        density[j] = kernel.weight[j] / (cell / qz * 100);
    }
    const double sigma = sQz / qz * 100;
    double mean = 0, own = 0;
    for (std::size_t j = 0; j < n; ++j) mean += kernel.weight[j] * x[j];
    for (std::size_t j = 0; j < n; ++j) own += kernel.weight[j] * (x[j] - mean) * (x[j] - mean);
    own = std::sqrt(own);
    auto gaussianOf = [](double at, double centre, double s) {
        return std::exp(-(at - centre) * (at - centre) / (2 * s * s)) / (s * std::sqrt(2 * M_PI));
    };
    auto gaussian = [&](double at) { return gaussianOf(at, 0, sigma); };
    const double xMin = -5, xMax = 5;
    const double yMax = std::max(*std::max_element(density.begin(), density.end()), gaussian(0)) * 1.45;

    const int width = 800, height = 480, left = 70, right = 20, top = 50, bottom = 60;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto px = [&](double v) { return left + (v - xMin) / (xMax - xMin) * (width - left - right); };
    auto py = [&](double v) { return height - bottom - v / yMax * (height - top - bottom); };
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(QRectF(left, top, width - left - right, height - top - bottom));
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    for (int tick = -5; tick <= 5; ++tick) {
        p.drawLine(QPointF(px(tick), height - bottom), QPointF(px(tick), height - bottom + 5));
        p.drawText(QRectF(px(tick) - 30, height - bottom + 8, 60, 20), Qt::AlignHCenter, QString::number(tick));
    }
    p.drawText(QRectF(left, height - 28, width - left - right, 20), Qt::AlignHCenter,
               QString::fromUtf8("Qz / Qz\u2080 \u2212 1 (%)"));
    p.save();
    p.translate(22, top + (height - top - bottom) / 2.0);
    p.rotate(-90);
    p.drawText(QRectF(-100, -10, 200, 20), Qt::AlignHCenter, "density (1/%)");
    p.restore();
    p.drawText(QRectF(left, 12, width - left - right, 24), Qt::AlignHCenter,
               QString::fromUtf8("Run tv0101, the point at 5 \u00c5 and 0.5\u00b0: tovrel's kernel and the Gaussian of its sQz"));

    // The kernel: its density, straight between its abscissae, filled.
    QPainterPath area;
    p.setClipRect(QRectF(left, top, width - left - right, height - top - bottom));
    area.moveTo(px(x.front()), py(0));
    for (std::size_t j = 0; j < n; ++j) area.lineTo(px(x[j]), py(density[j]));
    area.lineTo(px(x.back()), py(0));
    area.closeSubpath();
    p.fillPath(area, QColor(70, 130, 200, 110));
    p.setPen(QPen(QColor(30, 80, 160), 2));
    p.drawPath(area);
    for (std::size_t j = 0; j < n; ++j) p.drawEllipse(QPointF(px(x[j]), py(density[j])), 3, 3);
    // The Gaussian of sQz, and the Gaussian of the kernel's own mean and σ.
    auto drawCurve = [&](const std::function<double(double)>& f, const QPen& pen) {
        QPainterPath curve;
        for (int i = 0; i <= 400; ++i) {
            const double at = xMin + (xMax - xMin) * i / 400;
            if (i == 0)
                curve.moveTo(px(at), py(f(at)));
            else
                curve.lineTo(px(at), py(f(at)));
        }
        p.setPen(pen);
        p.drawPath(curve);
    };
    drawCurve(gaussian, QPen(QColor(200, 60, 40), 2, Qt::DashLine));
    drawCurve([&](double at) { return gaussianOf(at, mean, own); }, QPen(QColor(40, 140, 60), 2, Qt::DotLine));
    // The legend.
    p.setPen(QPen(QColor(30, 80, 160), 2));
    p.drawLine(QPointF(left + 20, top + 25), QPointF(left + 50, top + 25));
    p.setPen(Qt::black);
    p.drawText(QPointF(left + 58, top + 30), QString::fromUtf8("kernel: 21 abscissae and weights (kernel_Qz_j, kernel_w_j)"));
    p.setPen(QPen(QColor(200, 60, 40), 2, Qt::DashLine));
    p.drawLine(QPointF(left + 20, top + 50), QPointF(left + 50, top + 50));
    p.setPen(Qt::black);
    p.drawText(QPointF(left + 58, top + 55), QString::fromUtf8("Gaussian of sQz (channel and slits in quadrature)"));
    p.setPen(QPen(QColor(40, 140, 60), 2, Qt::DotLine));
    p.drawLine(QPointF(left + 20, top + 75), QPointF(left + 50, top + 75));
    p.setPen(Qt::black);
    p.drawText(QPointF(left + 58, top + 80), QString::fromUtf8("Gaussian of the kernel's own mean and \u03c3"));
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // The figures the page quotes, in per cent of Qz.
    std::printf("kernel from %.1f %% to %.1f %% of Qz, sigma %.2f %%; Gaussian of sQz: sigma %.2f %%\n", x.front(), x.back(),
                own, sigma);
    return 0;
}
