// A fresh temporary folder for one test, removed afterwards, and small file helpers.
#pragma once

#include <string>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes the current directory `folder` for the life of the object, then restores it.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();

private:
    std::string previous_;
};

// Whole-file helpers; content is bytes.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Sets an environment variable for the life of the object (empty optional value: unset).
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace testsupport
