// The engine's message lines: a free line (a blank, then the items separated by blanks) and the
// stop line that ends a call, as the fit listing writes them.
#pragma once

#include <initializer_list>
#include <string>

namespace sepdrin {

// A free line: a blank, then the items separated by blanks.
std::string freeLine(std::initializer_list<std::string> items);
std::string freeItem(long long value);
std::string freeItem(double value);
// A message line that ends the engine: the text as it stands, then the items after one blank each.
std::string stopLine(const std::string& text, std::initializer_list<std::string> items);

}  // namespace sepdrin
