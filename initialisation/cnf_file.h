// The program configuration file (program name + ".cnf"): version, kind word, then the names
// of the program's initialisation files, as a parameter-file list.
#pragma once

#include <string>
#include <vector>

struct CnfFile {
    int version = 0;
    std::string kind;                // "local" for a copy written by the initialisation call
    std::vector<std::string> files;  // every item after the first two, short ones included
};

// False when the file is missing, unreadable, ends before the kind word or has no whole-number version.
bool readCnf(const std::string& path, CnfFile& cnf);

// One item per line, CR LF; written to a temporary name and renamed. False when it fails.
bool writeCnf(const std::string& path, const CnfFile& cnf);
