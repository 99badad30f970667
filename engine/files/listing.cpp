// The fit listing file.
#include "engine/files/listing.h"

#include "engine/model/engine_data.h"

#include <charconv>
#include <exception>
#include <new>

namespace sepdrin {

bool FitListing::create()
{
    close();
    out_.open(path_, std::ios::binary | std::ios::trunc);
    created_ = out_.is_open();
    return created_;
}

bool FitListing::reopen()
{
    close();
    out_.open(path_, std::ios::binary | std::ios::app);
    return out_.is_open();
}

void FitListing::close()
{
    if (out_.is_open()) out_.close();
    out_.clear();
}

void FitListing::line(const std::string& text)
{
    if (holding_) {
        held_.push_back(text);
        return;
    }
    if (!out_.is_open()) return;
    out_ << text << "\r\n";
}

std::vector<std::string> FitListing::takeHeld()
{
    holding_ = false;
    std::vector<std::string> lines = std::move(held_);
    held_.clear();
    return lines;
}

void FitListing::writeStop(const std::string& text)
{
    if (!out_.is_open() && !(created_ ? reopen() : create())) return;
    line(text);
    close();
}

bool runWritingStop(FitListing& listing, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const EngineStop& stop) {
        listing.writeStop(stop.line);
    } catch (const std::bad_alloc&) {
        listing.writeStop(" Not enough memory");
    } catch (const std::exception& error) {
        listing.writeStop(std::string(" Run-time error : ") + error.what());
    }
    return false;
}

}  // namespace sepdrin
