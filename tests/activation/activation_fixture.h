// The activation program's sources written by the tests: an activation table, a transport
// limit list and a sample workbook with the sheets "Notes", "Co" and "Cu".
#pragma once

#include "temp_folder.h"
#include "workbook_fixture.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace activationtest {

inline std::string number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// One table line: 20 fields, each ended by a TAB. `fields10to20` in the file's order (cases 5
// to 8, 1 to 4, 9 to 11).
inline std::string tableLine(const std::string& symbol, double molarMass, double laTime, double laIndex, double torvinTime,
                             double torvinIndex, const std::array<double, 11>& fields10to20 = {})
{
    std::string line = symbol + "\tname\t" + number(molarMass) + "\t" + number(laTime) + "\t7\t" + number(laIndex) +
                       "\tnote\t" + number(torvinTime) + "\t" + number(torvinIndex) + "\t";
    for (double v : fields10to20) line += number(v) + "\t";
    return line;
}

// Total activities by case 1..11 put into the file's field order.
inline std::array<double, 11> byCase(const std::array<double, 11>& cases)
{
    return {cases[4], cases[5], cases[6], cases[7], cases[0], cases[1], cases[2], cases[3], cases[8], cases[9], cases[10]};
}

inline std::string fixtureTable()
{
    return "activation table\r\n" +
           tableLine("H", 1.008, 0, 0, 10, 0.5) + "\r\n" +
           tableLine("O", 16.0, 0, 0, 20, 0.25) + "\r\n" +
           tableLine("Co", 58.93, 3600, 1, 7200, 0.01, byCase({100, 90, 80, 70, 1500, 1350, 1200, 1050, 60000, 55000, 50000})) + "\r\n" +
           tableLine("Cu", 63.55, 120, 10, 0, 0.1, byCase({10, 9, 8, 7, 150, 135, 120, 105, 6000, 5500, 5000})) + "\r\n" +
           tableLine("Pb", 207.2, -1, 3, 30, 1) + "\r\n" +
           tableLine("Bi", 208.98, 50, 4, 40, 1) + "\r\n" +
           tableLine("Ni", 58.69, 60, 2, 50, 2) + "\r\n" +
           tableLine("Ti", 47.87, 90, 0.001, 60, 3) + "\r\n";
}

inline std::string fixtureTransportList()
{
    return "1000, \"Co60\"\r\n10,Cu64\r\n\"2\", Ni65\r\n5000, \"Co60\"\r\n";
}

}  // namespace activationtest
