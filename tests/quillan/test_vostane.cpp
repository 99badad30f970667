// A stand-in for the calculation library: VOSTANE appends the current directory to
// "vostane_calls.txt" there and, when "vostane_mode.txt" reads "problem", leaves a problem log.
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) void VOSTANE()
{
    char here[4096];
    std::ofstream("vostane_calls.txt", std::ios::app) << (getcwd(here, sizeof here) ? here : "?") << "\n";
    std::ifstream modeFile("vostane_mode.txt");
    std::string mode;
    modeFile >> mode;
    if (mode == "problem") std::ofstream("vostane.pb", std::ios::binary) << " Pb points.gt.300 : 301\r\n";
}
