// How the viewer's computing core shows a message: the windows show it in a modal box with
// an OK button and the program's title; tests record it.
#pragma once

#include <string>
#include <vector>

namespace gandrix {

class Messages {
public:
    virtual ~Messages() = default;
    virtual void show(const std::string& text) = 0;
};

// Keeps every message shown, in order.
class RecordedMessages : public Messages {
public:
    void show(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

}  // namespace gandrix
