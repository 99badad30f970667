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

// Where a reading hands the listing lines it makes: start() where the listing begins (data file
// 1 open; false when it cannot be made), then line() for each line, in order.
class ListingLines {
public:
    virtual ~ListingLines() = default;
    virtual bool start() { return true; }
    virtual void line(const std::string& text) = 0;
};

// The lines kept in memory, the listing of a reading that writes nothing.
class CollectedLines : public ListingLines {
public:
    void line(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class FitListing : public ListingLines {
public:
    explicit FitListing(std::string path) : path_(std::move(path)) {}

    // Creates the listing, replacing an older one; false when it cannot be created.
    bool create();
    bool start() override { return create(); }
    // Closes and opens it again for appending; false when that fails.
    bool reopen();
    bool isOpen() const { return out_.is_open(); }
    void close();
    // Writes one line (CR LF added). A write that fails leaves the stream failed, which
    // good() reports.
    void line(const std::string& text) override;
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
