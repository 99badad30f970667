// A stand-in for the Gaussian fit library. KRESTANF appends the current directory to
// "krestanf_calls.txt" and keeps the request it was given in "krestanf_received.txt"; when
// "krestanf_mode.txt" reads "stop" it ends the report with a stop line and leaves krestanv.par
// alone, otherwise it writes "krestanf_result.txt" (when present) over krestanv.par.
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string contents(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void KRESTANF()
{
    char here[4096];
    std::ofstream("krestanf_calls.txt", std::ios::app) << (getcwd(here, sizeof here) ? here : "?") << "\n";
    std::ofstream("krestanf_received.txt", std::ios::binary) << contents("krestanv.par");
    std::ifstream modeFile("krestanf_mode.txt");
    std::string mode;
    modeFile >> mode;
    if (mode == "stop") {
        std::ofstream("krestanv.OUT", std::ios::binary)
            << " Programme ZORVA  Fit de courbes par 5 gaussiennes ou moins.\r\n\r\n"
            << " ARRET : fichier illisible (File not found) : c:\\data\\tv4525.03\r\n";
        return;
    }
    std::ofstream("krestanv.OUT", std::ios::binary)
        << " Programme ZORVA  Fit de courbes par 5 gaussiennes ou moins.\r\n";
    std::string result = contents("krestanf_result.txt");
    if (!result.empty()) std::ofstream("krestanv.par", std::ios::binary) << result;
}
