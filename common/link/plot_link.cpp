// Curve and point replies of the plot link, and the request state of its clients.
#include "common/link/plot_link.h"

#include "common/numtext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plotlink {

std::string curveReply(const CurveShown& shown)
{
    return shown.fileName + "," + common::generalText(shown.plainX ? -1 : 0) + "," + shown.angle +
           "," + shown.xOffset + "," + shown.yMultiplier;
}

CurveReply parseCurveReply(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    CurveReply reply;
    reply.fieldCount = static_cast<int>(std::min<std::size_t>(fields.size(), 5));
    if (fields.size() > 5) {
        // Commas inside the file name: it is everything before the last four fields.
        const std::size_t nameFields = fields.size() - 4;
        std::string name = fields[0];
        for (std::size_t i = 1; i < nameFields; ++i) name += "," + fields[i];
        fields.erase(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(nameFields));
        fields.insert(fields.begin(), name);
    }
    reply.fileName = fields[0];
    std::optional<std::string>* rest[] = {&reply.abscissa, &reply.angle, &reply.xOffset,
                                          &reply.yMultiplier};
    for (std::size_t i = 1; i < fields.size(); ++i) *rest[i - 1] = fields[i];
    return reply;
}

std::optional<int> CurveReply::plainX() const
{
    if (!abscissa) return std::nullopt;
    const double value = std::fabs(common::numericValue(*abscissa));
    // A 16-bit integer, halves to even as the window programs convert.
    const double rounded = std::nearbyint(value);
    if (!(rounded <= 32767.0)) return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<std::string> parsePointReplyX(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t blank = text.find(' ', first);
    if (blank == std::string::npos) return std::nullopt;
    return text.substr(first, blank - first);
}

std::string missingViewerMessage(ClientProgram program)
{
    return program == ClientProgram::Fitting ? " No gandrix running" : " Pas de plot en cours";
}

RequestState::Outcome RequestState::take(const std::string& text)
{
    using Kind = Outcome::Kind;
    Outcome outcome;
    outcome.request = pending_;
    // The empty text of a link opening, and anything too short to be a reply.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || text.size() - first < 2) return outcome;

    switch (pending_) {
    case Request::None:
        outcome.kind = Kind::Stray;
        return outcome;
    case Request::Curve:
        outcome.kind = Kind::Curve;
        outcome.curve = parseCurveReply(text);
        break;
    case Request::LowerLimit:
    case Request::UpperLimit: {
        auto x = parsePointReplyX(text);
        if (!x) return outcome;  // not a point reply: keep waiting
        outcome.kind = Kind::Point;
        outcome.x = *x;
        break;
    }
    }
    pending_ = Request::None;
    return outcome;
}

}  // namespace plotlink
