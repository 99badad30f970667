// The initialisation component: class dllinitref and its one method, the initialisation call.
#pragma once

#include <cstdint>
#include <string>

#if defined(__GNUC__)
#define LOMVARD_EXPORT __attribute__((visibility("default")))
#else
#define LOMVARD_EXPORT
#endif

class LOMVARD_EXPORT dllinitref {
public:
    // Checks the decimal separator and the program's configuration file against averprog,
    // finds or creates the local files directory, copies the initialisation files there and
    // leaves the folder the program must work in as the current directory.
    // idlltest: 0 go on, 1 stop (the component has shown its own message).
    void zembrolt(int16_t& idlltest, const int16_t& averprog, const std::string& progname,
                  const std::string& exepath);
};
