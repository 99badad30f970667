// A fitting window over a temporary working folder that holds a fit parameter file, with an
// engine that records its calls.
#pragma once

#include "brinmol/brinmol1.h"
#include "brinmol/files/fit_parameter_file.h"
#include "fit_fixtures.h"
#include "temp_folder.h"

#include <memory>
#include <vector>

namespace brinmol::test {

class RecordingEngine : public FitEngine {
public:
    std::string call(EntryPoint entry) override
    {
        calls.push_back(entry);
        if (finishes) testsupport::writeFile("sepdrin35.ou1", "2\r\n");
        if (!listing.empty()) testsupport::writeFile("sepdrin35.out", listing);
        return {};
    }
    std::vector<EntryPoint> calls;
    bool finishes = true;
    std::string listing;  // what the engine writes to its listing, when anything
};

struct WindowFixture {
    explicit WindowFixture(const FitSetup& setup = exampleSetup(), bool writeParameters = true)
    {
        if (writeParameters) testsupport::writeFile(folder.file("sepdrin35.in"), formatFitParameterFile(setup));
        auto e = std::make_unique<RecordingEngine>();
        engine = e.get();
        window = std::make_unique<Brinmol1>(folder.path(), std::move(e));
    }
    testsupport::TempFolder folder;
    RecordingEngine* engine = nullptr;
    std::unique_ptr<Brinmol1> window;
};

}  // namespace brinmol::test
