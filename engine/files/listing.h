// The fit listing "sepdrin35.out": the engine's log of one call, its free lines (a blank, then
// the items) and formatted lines, every line ended by CR LF.
#pragma once

#include "engine/model/engine_lines.h"

#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace sepdrin {

class FitListing {
public:
    explicit FitListing(std::string path) : path_(std::move(path)) {}

    // Creates the listing, replacing an older one; false when it cannot be created.
    bool create();
    // Closes and opens it again for appending; false when that fails.
    bool reopen();
    bool isOpen() const { return out_.is_open(); }
    void close();
    // Writes one line (CR LF added). A write that fails leaves the stream failed, which
    // good() reports.
    void line(const std::string& text);
    bool good() const { return out_.good(); }
    // From hold() on, lines are kept instead of written, until takeHeld() hands them over (in
    // their order) and lines are written again.
    void hold() { holding_ = true; }
    bool holding() const { return holding_; }
    std::size_t heldCount() const { return held_.size(); }
    std::vector<std::string> takeHeld();
    // Writes a stop line: into the open listing, appended to the listing this call already
    // created and closed, or into a listing created for it.
    void writeStop(const std::string& text);

private:
    std::string path_;
    std::ofstream out_;
    bool created_ = false;  // create() has run for this call
    bool holding_ = false;
    std::vector<std::string> held_;
};

// Runs `body`: a stop it throws (the engine's own, memory run out, any other run-time error) is
// written as the stop line of `listing`. True when `body` ran to its end.
bool runWritingStop(FitListing& listing, const std::function<void()>& body);

}  // namespace sepdrin
