// The files this program read in this run as data or parameters (a map, a table, a spectrum, a
// workbook, a run, a curve, a parameter file), noted by the shared readers themselves, so that no
// save or print replaces a file the program's data came from.
#pragma once

#include <string>

namespace common {

// Notes a file just opened for reading (Windows or Linux form, a relative name lying in the
// current folder). A file the program wrote itself in this run (noteOwnOutput) stays its output.
void noteFileRead(const std::string& path);

// Notes a file a guarded save or output box is about to write: from then on it is the program's
// own output, not one of its sources, even when the program reads it back.
void noteOwnOutput(const std::string& path);

// True when `path` names a file read in this run: the same file on disk (device, inode and content
// time) while it exists, or the same absolute path, links and "." / ".." resolved (letter case
// aside, as sameFile compares names).
bool readInThisRun(const std::string& path);

// True when `path` names a file noted by noteOwnOutput in this run.
bool ownOutputOfThisRun(const std::string& path);

// Notes a file the shared writer has just written, as it stands: device, inode, content time
// and size.
void noteFileWritten(const std::string& path);

// True when `path` is, as it stands now, the very file this run last wrote there: not one made
// or changed since by someone else, nor one put where a write of this run failed.
bool writtenInThisRun(const std::string& path);

// Forgets every file read and written (tests start each case as a new run).
void forgetFilesRead();

}  // namespace common
