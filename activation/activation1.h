// The activation program's data tables: the activation table (activation4.da4), the transport
// limit list, and the irradiation cases with their reference fluences and workbook columns.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace activation {

inline constexpr const char* kActivationTableFile = "activation4.da4";
inline constexpr const char* kTransportListFile = "limites-radioactivite-autorisation-transport.txt";
inline constexpr const char* kSampleWorkbookFile = "activation-echantillons-V3.xlsm";

constexpr std::size_t kMaxActivationRows = 468;
constexpr std::size_t kMaxTransportEntries = 500;

// Eleven irradiation cases (index 0 is case 1): a reference fluence and a deactivation time.
constexpr int kCases = 11;
// Five activity quantities (index 0 is quantity 1): total, alpha, beta, photons below and
// above 40 keV.
constexpr int kQuantities = 5;
constexpr std::array<double, 3> kReferenceFluence = {1.0e10, 1.5e11, 6.0e12};
// The reference fluence (0, 1, 2) and the sample workbook column of each case.
constexpr std::array<int, kCases> kCaseFluence = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
constexpr std::array<char, kCases> kCaseColumn = {'B', 'C', 'D', 'E', 'G', 'H', 'I', 'J', 'L', 'M', 'N'};

struct ActivationRow {
    std::size_t line = 0;             // the row's line in the file (from 1, the heading)
    std::string symbol;               // field 1
    float molarMass = 0.0f;           // field 3, g/mol
    float losAlamosTime = 0.0f;       // field 4, seconds
    float field5 = 0.0f;              // field 5, read and not used
    float losAlamosIndex = 0.0f;      // field 6
    float torvinTime = 0.0f;          // field 8, seconds; 0: not in the Torvin tables
    float torvinIndex = 0.0f;         // field 9; 0: not in the Torvin tables
    std::array<float, kCases> totalActivity{};  // fields 10 to 20, by case, Bq per gram
};

struct ActivationTable {
    std::vector<ActivationRow> rows;
    std::string message;  // empty when the whole file was read
};

// The activation table's field (10 to 20) of the total activity of case c (0-based).
int totalActivityField(int c);
// "line 5, field 14 of activation4.da4": where a value of the table stands.
std::string tablePlace(std::size_t line, int field);

// Line 1 is a header; a line beginning with a TAB is passed over; every other line holds 20
// fields each ended by a TAB (fields 2 and 7 are texts, the others numbers). A line of fewer
// than 20 TABs or holding a number beyond single precision, or a row beyond 468, stops the
// reading with a message naming the file and the line; the rows read before are kept.
ActivationTable parseActivationTable(const std::string& bytes, const std::string& fileName);
ActivationTable readActivationTable(const std::string& path);

struct TransportLimit {
    float limit = 0.0f;  // Bq
    std::string name;    // radio-isotope, as in column A of the sample workbook
};

struct TransportList {
    std::vector<TransportLimit> entries;
    std::string message;  // empty when the whole file was read
};

// Pairs of list items (limit, name; a name may stand between double quotes), separated by
// commas or line ends. An entry without its name or with a limit beyond single precision, or
// beyond 500, stops the reading with a message naming the file and the entry; the entries read
// before are kept. A list without any entry is refused too ("has no entry").
TransportList parseTransportList(const std::string& bytes, const std::string& fileName);
TransportList readTransportList(const std::string& path);

}  // namespace activation
