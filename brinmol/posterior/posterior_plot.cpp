#include "brinmol/posterior/posterior_plot.h"

#include "platform/latin1.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brinmol {

namespace {

constexpr int kLeft = 16;    // pixels before the first column
constexpr int kTop = 30;     // pixels above the first row, for its title
constexpr int kBottom = 40;  // pixels under the last row, for the names
constexpr int kGap = 6;      // pixels between cells

// A number as the titles write it: four significant digits.
QString fourDigits(double v)
{
    return QString::number(v, 'g', 4);
}

QRect cellRect(size_t row, size_t column)
{
    return QRect(kLeft + int(column) * (kCornerCell + kGap), kTop + int(row) * (kCornerCell + kGap), kCornerCell,
                 kCornerCell);
}

}  // namespace

QImage cornerImage(const CornerCounts& c, const std::vector<std::string>& names, const std::vector<double>& factors)
{
    const size_t n = c.histogram.size();
    const int side = kLeft + int(std::max<size_t>(n, 1)) * (kCornerCell + kGap) + 10;
    QImage image(side, side + kBottom - kGap, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QColor blue(40, 80, 180);

    // The pairs: each bin's count as the depth of its blue, from white at 0 to full at the most.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j) {
            const std::vector<long long>& counts = c.pairs[i * n + j];
            const long long most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
            const QRect r = cellRect(i, j);
            for (int row = 0; row < c.bins; ++row)
                for (int col = 0; col < c.bins; ++col) {
                    const long long k = counts[size_t(row) * size_t(c.bins) + size_t(col)];
                    if (k == 0 || most == 0) continue;
                    const double depth = std::sqrt(double(k) / double(most));
                    const QColor shade(int(255 - depth * (255 - blue.red())), int(255 - depth * (255 - blue.green())),
                                       int(255 - depth * (255 - blue.blue())));
                    // Value i grows upward, value j to the right.
                    const int x0 = r.left() + col * r.width() / c.bins, x1 = r.left() + (col + 1) * r.width() / c.bins;
                    const int y1 = r.bottom() + 1 - row * r.height() / c.bins;
                    const int y0 = r.bottom() + 1 - (row + 1) * r.height() / c.bins;
                    painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), shade);
                }
            painter.setPen(QColor(160, 160, 160));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }

    // The diagonal: histogram bars, the median line solid, the 15.87 and 84.13 % lines dashed.
    for (size_t j = 0; j < n; ++j) {
        const QRect r = cellRect(j, j);
        const std::vector<long long>& h = c.histogram[j];
        const long long most = h.empty() ? 0 : *std::max_element(h.begin(), h.end());
        for (int b = 0; b < c.bins && most > 0; ++b) {
            const int x0 = r.left() + b * r.width() / c.bins, x1 = r.left() + (b + 1) * r.width() / c.bins;
            const int height = int(std::lround(double(h[size_t(b)]) / double(most) * (r.height() - 8)));
            painter.fillRect(QRect(x0, r.bottom() + 1 - height, std::max(x1 - x0, 1), height), QColor(150, 175, 225));
        }
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        auto xOf = [&](double v) {
            return r.left() + int(std::lround((v - c.low[j]) / (c.high[j] - c.low[j]) * (r.width() - 1)));
        };
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        for (double v : {c.p16[j], c.p84[j]}) painter.drawLine(xOf(v), r.top(), xOf(v), r.bottom());
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(xOf(c.median[j]), r.top(), xOf(c.median[j]), r.bottom());
        // The title: the median with the distances to the two percentiles, in the grid's unit.
        const double f = j < factors.size() ? factors[j] : 1.0;
        painter.setPen(Qt::black);
        const PosteriorNumbers numbers = posteriorNumbers(c.median[j] * f, c.p16[j] * f, c.p84[j] * f);
        const QString title = QString::fromStdString(numbers.median + " +" + numbers.plus + " -" + numbers.minus);
        painter.drawText(QRect(r.left() - kGap, r.top() - 28, r.width() + 2 * kGap, 14), Qt::AlignCenter,
                         j < names.size() ? platform::shown(names[j]) : QString());
        painter.drawText(QRect(r.left() - kGap, r.top() - 15, r.width() + 2 * kGap, 14), Qt::AlignCenter, title);
    }

    // Each pair's own numbers, in the grid's unit: the range of its row's value up its left edge
    // (the low end at the bottom), that of its column's value along its bottom edge.
    QFont small = font;
    small.setPixelSize(9);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    auto label = [&](const QString& text, int x, int y, bool upright) {
        const int width = metrics.horizontalAdvance(text) + 2, height = metrics.height();
        painter.save();
        painter.translate(x, y);
        if (!upright) painter.rotate(-90);
        painter.fillRect(QRect(0, -height, width, height), QColor(255, 255, 255, 200));
        painter.setPen(Qt::black);
        painter.drawText(QRect(1, -height, width, height), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.restore();
        return width;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j) {
            const QRect r = cellRect(i, j);
            const double fi = i < factors.size() ? factors[i] : 1.0;
            const double fj = j < factors.size() ? factors[j] : 1.0;
            const int h = metrics.height();
            // Up the left edge: the row value's low end at the bottom, its high end at the top.
            label(fourDigits(c.low[i] * fi), r.left() + 1 + h, r.bottom() - 1, false);
            const QString top = fourDigits(c.high[i] * fi);
            label(top, r.left() + 1 + h, r.top() + 1 + metrics.horizontalAdvance(top) + 2, false);
            if (i + 1 == n) continue;  // the bottom row's columns are numbered under the plot
            label(fourDigits(c.low[j] * fj), r.left() + 2 + h, r.bottom(), true);
            const QString right = fourDigits(c.high[j] * fj);
            label(right, r.right() - 1 - metrics.horizontalAdvance(right) - 2, r.bottom(), true);
        }
    painter.setFont(font);

    // Under each column its range, in the grid's unit.
    for (size_t j = 0; j < n; ++j) {
        const QRect r = cellRect(n - 1, j);
        const double f = j < factors.size() ? factors[j] : 1.0;
        painter.setPen(Qt::black);
        painter.drawText(QRect(r.left(), r.bottom() + 3, r.width(), 14), Qt::AlignLeft, fourDigits(c.low[j] * f));
        painter.drawText(QRect(r.left(), r.bottom() + 17, r.width(), 14), Qt::AlignRight, fourDigits(c.high[j] * f));
    }
    return image;
}

QImage traceImage(const PosteriorChain& chain, long long burn, const std::vector<std::string>& names, int width,
                  int stripHeight)
{
    const size_t n = chain.names.size();
    constexpr int kName = 16;  // pixels of each strip's name above it
    constexpr int kAxis = 16;  // pixels under the last strip for the steps
    const int height = int(std::max<size_t>(n, 1)) * (stripHeight + kName) + 4 + kAxis;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    long long lastStep = 1;
    for (long long s : chain.step) lastStep = std::max(lastStep, s);
    const int plotWidth = width - 8;
    auto xOf = [&](long long step) {
        return 4 + int(std::min(double(plotWidth - 1), std::floor(double(step - 1) * plotWidth / double(lastStep))));
    };
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (size_t j = 0; j < n; ++j) {
        const int top = int(j) * (stripHeight + kName) + kName;
        double low = 0, high = 0;
        for (size_t k = 0; k < chain.samples(); ++k) {
            const double v = chain.value(k, j);
            if (k == 0 || v < low) low = v;
            if (k == 0 || v > high) high = v;
        }
        if (!(high > low)) {
            low -= 1e-12 + std::abs(low) * 1e-6;
            high += 1e-12 + std::abs(high) * 1e-6;
        }
        // The count of samples on each pixel, then its colour.
        std::vector<int> counts(size_t(plotWidth) * size_t(stripHeight), 0);
        for (size_t k = 0; k < chain.samples(); ++k) {
            const int x = xOf(chain.step[k]) - 4;
            const int y = stripHeight - 1 -
                          std::clamp(int((chain.value(k, j) - low) / (high - low) * (stripHeight - 1)), 0, stripHeight - 1);
            ++counts[size_t(y) * size_t(plotWidth) + size_t(x)];
        }
        int most = 0;
        for (int k : counts) most = std::max(most, k);
        const int burnEnd = burn > 0 ? xOf(burn + 1) : 4;
        for (int y = 0; y < stripHeight; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(top + y));
            for (int x = 4; x < burnEnd; ++x) line[x] = qRgb(235, 235, 235);
            for (int x = 0; x < plotWidth; ++x) {
                const int k = counts[size_t(y) * size_t(plotWidth) + size_t(x)];
                if (k == 0) continue;
                const double depth = 0.25 + 0.75 * std::sqrt(double(k) / double(most));
                line[x + 4] = qRgb(int(255 - depth * 215), int(255 - depth * 175), int(255 - depth * 75));
            }
        }
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(3, top - 1, plotWidth + 1, stripHeight + 1);
        painter.setPen(Qt::black);
        painter.drawText(QRect(4, top - kName, plotWidth, kName - 2), Qt::AlignLeft | Qt::AlignBottom,
                         j < names.size() ? platform::shown(names[j]) : QString());
    }
    const int axis = int(std::max<size_t>(n, 1)) * (stripHeight + kName) + 2;
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, axis, plotWidth, kAxis - 2), Qt::AlignLeft | Qt::AlignVCenter, "step 1");
    painter.drawText(QRect(4, axis, plotWidth, kAxis - 2), Qt::AlignHCenter | Qt::AlignVCenter,
                     burn > 0 ? QString("grey: the burn") : QString());
    painter.drawText(QRect(4, axis, plotWidth, kAxis - 2), Qt::AlignRight | Qt::AlignVCenter,
                     QString("step %1").arg(lastStep));
    return image;
}

}  // namespace brinmol
