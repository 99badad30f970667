// How the reduction routines speak to the reduction window: message boxes, the log box,
// the labels and read-only boxes they set, pending events and the cursor. The window
// implements it; tests record what was said.
#pragma once

#include <string>
#include <vector>

namespace reduction {

enum class BoxIcon { None, Exclamation, Information, Critical };

struct ReductionBox {
    std::string text;
    std::string title;   // empty: the program's title
    BoxIcon icon = BoxIcon::None;
    bool operator==(const ReductionBox&) const = default;
};

class ReductionView {
public:
    virtual ~ReductionView() = default;
    // A modal box with an OK button.
    virtual void showBox(const ReductionBox& box) = 0;
    // A modal box with Yes and No buttons: true for Yes.
    virtual bool askYesNo(const ReductionBox& box) = 0;
    // Text24 receives CR LF followed by `line`.
    virtual void appendLog(const std::string& line) = 0;
    // Text2 takes `text` (its change handling runs, hiding Label14).
    virtual void setChannelWidth(const std::string& text) = 0;
    // Label14 shown, the "TOF params" page brought to the front, the window repainted.
    virtual void showChannelWidthMismatch() = 0;
    // Label23 "Running" shown or hidden.
    virtual void setRunning(bool visible) = 0;
    // Text22 (beside "Max. useful wave :") and Text23 (beside "Min. useful wave :").
    virtual void setMaxUsefulWave(const std::string& text) = 0;
    virtual void setMinUsefulWave(const std::string& text) = 0;
    // The reduction's read-out line: the plot window's Text6 and the listing window's Text5.
    virtual void setReadOut(const std::string& text) = 0;
    // Let the window process pending events (repaint, input).
    virtual void processEvents() = 0;
    virtual void setWaitCursor(bool wait) = 0;
    // The footprint factor printed on the window's own surface, one line lower each time.
    virtual void printFactor(const std::string& text) = 0;
};

// A view that keeps everything it is told, in order, for tests and for runs without a window.
class RecordedView : public ReductionView {
public:
    void showBox(const ReductionBox& box) override { boxes.push_back(box); events.push_back("box:" + box.text); }
    // Questions take the answers given in order; a question with none left is answered No.
    bool askYesNo(const ReductionBox& box) override
    {
        questions.push_back(box);
        events.push_back("ask:" + box.text);
        if (answers.empty())
            return false;
        bool yes = answers.front();
        answers.erase(answers.begin());
        return yes;
    }
    void appendLog(const std::string& line) override { log += "\r\n" + line; events.push_back("log:" + line); }
    void setChannelWidth(const std::string& text) override
    {
        channelWidth = text;
        channelWidthLabel = false;
        events.push_back("Text2:" + text);
    }
    void showChannelWidthMismatch() override
    {
        channelWidthLabel = true;
        events.push_back("Label14");
    }
    void setRunning(bool visible) override
    {
        running = visible;
        events.push_back(visible ? "Label23:shown" : "Label23:hidden");
    }
    void setMaxUsefulWave(const std::string& text) override { maxUsefulWave = text; }
    void setMinUsefulWave(const std::string& text) override { minUsefulWave = text; }
    void setReadOut(const std::string& text) override { readOut = text; }
    void processEvents() override
    {
        ++eventRounds;
        events.push_back("events");
    }
    void setWaitCursor(bool wait) override { waitCursor = wait; }
    void printFactor(const std::string& text) override { printed.push_back(text); }

    std::vector<ReductionBox> boxes;
    std::vector<ReductionBox> questions;
    std::vector<bool> answers;
    std::vector<std::string> events;
    std::string log;
    std::string channelWidth;
    bool channelWidthLabel = false;
    bool running = false;
    std::string maxUsefulWave, minUsefulWave, readOut;
    int eventRounds = 0;
    bool waitCursor = false;
    std::vector<std::string> printed;
};

}  // namespace reduction
