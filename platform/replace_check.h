// Whether a save or print may write a file: never over a file the program read in this run (or
// one of its own files), and over any other existing file only once the user agrees. The one
// check of the save dialog, the printer and the output boxes that every run rewrites.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

// The texts of the check, each following the file's name. English unless a program speaks
// French (frenchReplaceTexts).
struct ReplaceTexts {
    std::string readInThisRun;  // refusal: the file was read in this run
    std::string programFile;    // refusal: one of the program's own files
    std::string exists;         // question (Yes/No): the file exists
};
const ReplaceTexts& englishReplaceTexts();
const ReplaceTexts& frenchReplaceTexts();
// The output boxes' refusals also say that nothing is computed.
const ReplaceTexts& englishOutputBoxTexts();
const ReplaceTexts& frenchOutputBoxTexts();

// A save dialog's or printer's destination `path`, shown as `name`: false (nothing may be
// written) after the refusal of a file read in this run, or after No to the question about an
// existing file. True otherwise; the file is then the program's own output.
bool mayReplace(const std::string& name, const std::string& path, const ReplaceTexts& texts = englishReplaceTexts());
// The same after a dialog that asked its own question about an existing file (the print
// dialog's "Print to File"): only the refusal of a file read in this run is left.
bool mayReplaceAsked(const std::string& name, const std::string& path,
                     const ReplaceTexts& texts = englishReplaceTexts());

// A destination every print of the run rewrites (SUITE_PRINT_TO_PDF): as mayReplace, but an
// existing file the program wrote itself in this run is replaced without a question.
bool mayRewrite(const std::string& name, const std::string& path, const ReplaceTexts& texts = englishReplaceTexts());

// The output boxes that name a file every run rewrites by design: the question comes once,
// before the first write, when the box names an existing file other than the one this box last
// wrote. A file read in this run, and the program's own configuration and parameter files, are
// refused whatever the box wrote before.
class OutputBoxGuard {
public:
    explicit OutputBoxGuard(const ReplaceTexts& texts = englishOutputBoxTexts()) : texts_(texts) {}

    // `box` the box's control name, `name` its text, `path` the file it stands for,
    // `programFiles` the program's own files (paths). False: nothing may be computed or written.
    bool mayWrite(const std::string& box, const std::string& name, const std::string& path,
                  const std::vector<std::string>& programFiles = {});

private:
    const ReplaceTexts& texts_;
    std::map<std::string, std::string> lastWritten_;  // box → path
};

}  // namespace platform
