// What the tests of the methods run on a problem with no call share: the bytes of a folder's
// files, to show that nothing was written, and a host that keeps what a method hands out.
#pragma once

#include "engine/fitting/method_host.h"
#include "engine/fitting/residuals.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

// Each file of `folder` (not its subfolders) by name, with its bytes.
inline std::map<std::string, std::string> folderBytes(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[e.path().filename().string()] = bytes.str();
    }
    return files;
}

// A host that keeps what the method hands out.
struct KeptHost : sepdrin::MethodHost {
    std::vector<double> costs;
    struct Improvement {
        long long counter;
        double cost;
        std::size_t points;
    };
    std::vector<Improvement> improvements;
    std::atomic<bool> improvedOnce{false};

    void countEvaluation(double cost) override { costs.push_back(cost); }
    void improved(const sepdrin::Values&, long long counter, double cost, const sepdrin::Residuals& curves) override
    {
        improvements.push_back({counter, cost, curves.curve(1).size()});
        improvedOnce = true;
    }
};

}  // namespace enginetest
