// The plot link between the plot viewer and the programs that take curves and points from it:
// the names of the conversation, the curve reply that Send writes into the viewer's item, and
// how a client reads the curve reply and the point reply (x in "0.0000E+00", one blank, y in
// "0.000E+00", written by the graph window's click).
#pragma once

#include <optional>
#include <string>

namespace plotlink {

// Names of the conversation.
inline constexpr const char* viewerService = "gandrix";
inline constexpr const char* viewerTopic = "Form";
inline constexpr const char* viewerLinkTopic = "gandrix|Form";  // service "|" topic
inline constexpr const char* replyItem = "Plnktxt";

// Execute commands.
inline constexpr const char* curveCommand = "C";   // offer Send for a curve
inline constexpr const char* replotCommand = "T";  // replot every set
inline constexpr const char* rereadCommand = "R";  // re-read gandri.par, then replot

// What the viewer shows for the current set, as Send puts it into the item.
struct CurveShown {
    std::string fileName;     // the file box, as typed (row or log suffix included)
    bool plainX = false;      // option "X" (plain abscissa) rather than 2*pi*sin(teta)/X
    std::string angle;        // the angle box, as shown
    std::string xOffset;      // the Dx box, as shown
    std::string yMultiplier;  // the Y multiplier box, as shown
};

// The curve reply: the five fields joined by "," with nothing added; the second field is the
// general text of the option's value, "-1" for plain X and " 0" otherwise.
std::string curveReply(const CurveShown& shown);

// A curve reply as a client reads it. The last four fields are taken from the right, so a file
// name holding commas stays whole. A reply with fewer than five fields fills the fields it has
// from the left; the others stay empty (nullopt).
struct CurveReply {
    std::string fileName;
    std::optional<std::string> abscissa;  // field 2 as it stands
    std::optional<std::string> angle;
    std::optional<std::string> xOffset;
    std::optional<std::string> yMultiplier;
    int fieldCount = 0;
    // The abscissa choice as the clients use it: the absolute value of the number at the start
    // of field 2 as a 16-bit integer (1 plain X, 0 for 2*pi*sin(teta)/X); nullopt without field
    // 2 or when the value does not fit.
    std::optional<int> plainX() const;
};
CurveReply parseCurveReply(const std::string& text);

// The x text of a point reply: the text before the first blank once leading blanks are
// dropped; nullopt when there is no blank (not a point reply yet).
std::optional<std::string> parsePointReplyX(const std::string& text);

// What a client waits for.
enum class Request { None, Curve, LowerLimit, UpperLimit };

// The programs that take data from the viewer; each has its own message for a missing viewer.
enum class ClientProgram { Fitting, Joining };
// " No gandrix running" (fitting program), " Pas de plot en cours" (joining program).
std::string missingViewerMessage(ClientProgram program);

// The request state of a client, without the link: what a text received means.
class RequestState {
public:
    struct Outcome {
        enum class Kind {
            Ignored,  // nothing to take (the empty text of a link opening, or a point reply
                      // without a blank): keep waiting
            Curve,    // a curve reply taken; the request is done
            Point,    // a point reply taken for `request`; the request is done
            Stray,    // a text while nothing is awaited: close the link
        };
        Kind kind = Kind::Ignored;
        Request request = Request::None;
        CurveReply curve;
        std::string x;
    };

    Request pending() const { return pending_; }
    void begin(Request request) { pending_ = request; }
    void clear() { pending_ = Request::None; }
    // A new text of the link box.
    Outcome take(const std::string& text);

private:
    Request pending_ = Request::None;
};

}  // namespace plotlink
