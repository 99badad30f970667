// Modal message and input boxes of the suite, with a script that answers them in tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { OK, Cancel, Yes, No, Retry, Abort, Ignore };
enum class Icon { None, Critical, Question, Exclamation, Information };

// What a box showed, as recorded by the script.
struct ShownBox {
    bool input = false;            // an input box rather than a message box
    std::string text;              // message text or input prompt (bytes, shown as Latin-1)
    std::string title;             // the title actually shown (program title when none was given)
    Buttons buttons = Buttons::OK;
    Icon icon = Icon::None;
    int defaultButton = 1;         // 1-based, as the Windows boxes count them
    std::string defaultText;       // input box only
    int xTwips = -1, yTwips = -1;  // input box position, -1 when centred
};

// The answer a script gives to the next box.
struct ScriptedAnswer {
    Answer answer = Answer::OK;
    std::string typed;  // input box: the text typed before OK
};

// Answers boxes from a queue instead of showing them; records every box shown.
// A box that arrives when the queue is empty is unexpected: it is recorded in
// `unexpected` and answered Cancel (No for Yes/No boxes, an empty text for input boxes).
class BoxScript {
public:
    BoxScript& answer(Answer a);
    BoxScript& type(std::string text);  // input box answered with text and OK
    BoxScript& cancel();                // input box cancelled
    std::vector<ShownBox> shown;
    std::vector<ShownBox> unexpected;
    bool allAnswered() const { return next_ == queue_.size(); }
    ScriptedAnswer take(const ShownBox& box);

private:
    std::vector<ScriptedAnswer> queue_;
    size_t next_ = 0;
};

// Installs a script (nullptr: real modal boxes again). The caller keeps ownership.
void setBoxScript(BoxScript* script);
BoxScript* boxScript();

// The title a box without a title shows.
void setProgramTitle(const std::string& title);
const std::string& programTitle();

// A message box. In the text, CR, LF and CR LF all break the line.
Answer msgBox(const std::string& text, Buttons buttons = Buttons::OK,
              const std::string& title = {}, Icon icon = Icon::None, int defaultButton = 1);

// An input box; returns the typed text, or an empty text on Cancel.
// xTwips, yTwips place the box from the screen's top-left corner (-1: centred).
std::string inputBox(const std::string& prompt, const std::string& title = {},
                     const std::string& defaultText = {}, int xTwips = -1, int yTwips = -1);

}  // namespace platform
