// Reading a sample workbook: opening a workbook of 100 element sheets of 100 isotope rows each
// and reading every element block (rows 5 to 8, the isotope rows from A11 down).
#include "platform/workbook.h"
#include "workbook_fixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

const char kColumns[] = {'B', 'C', 'D', 'E', 'G', 'H', 'I', 'J', 'L', 'M', 'N'};

std::string address(char column, int row)
{
    std::string a(1, column);
    a += std::to_string(row);
    return a;
}

const std::string& workbookPath()
{
    static const std::string path = [] {
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("suite-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::vector<testsupport::FixtureSheet> sheets;
        for (int s = 0; s < 100; ++s) {
            testsupport::FixtureSheet sheet;
            sheet.name = "E";
            sheet.name += std::to_string(s);
            for (int row = 5; row <= 8; ++row)
                for (char c : kColumns) sheet.cells.push_back({address(c, row), 1.5 * row});
            for (int i = 0; i < 100; ++i) {
                std::string name = "I";
                name += std::to_string(s);
                name += '-';
                name += std::to_string(i);
                sheet.cells.push_back({address('A', 11 + i), name});
                for (char c : kColumns) sheet.cells.push_back({address(c, 11 + i), 0.25 * i});
            }
            sheets.push_back(std::move(sheet));
        }
        const std::string p = (folder / "activation-echantillons-V3.xlsm").string();
        testsupport::writeSimpleWorkbook(p, sheets);
        return p;
    }();
    return path;
}

void BM_OpenAndReadEveryElementBlock(benchmark::State& state)
{
    const std::string& path = workbookPath();
    for (auto _ : state) {
        std::unique_ptr<platform::Workbook> wb = platform::openWorkbook(path);
        if (!wb) {
            state.SkipWithError("workbook not opened");
            return;
        }
        double sum = 0;
        for (int s = 1; s <= wb->sheetCount(); ++s) {
            benchmark::DoNotOptimize(wb->sheetName(s));
            for (char c : kColumns)
                for (int row = 5; row <= 8; ++row) sum += wb->cell(s, address(c, row)).number;
            for (int row = 11; !wb->cell(s, address('A', row)).isEmpty(); ++row)
                for (char c : kColumns) sum += wb->cell(s, address(c, row)).number;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OpenAndReadEveryElementBlock)->Unit(benchmark::kMillisecond);

}  // namespace
