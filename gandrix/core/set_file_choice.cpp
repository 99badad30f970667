// The kind of a set's file by the end of its name.
#include <algorithm>
#include <cctype>

#include "common/nexus_run.h"
#include "common/orso_file.h"
#include "gandrix/core/read_set_file.h"

namespace gandrix {
namespace {

std::string upperTail(const std::string& text, size_t count)
{
    std::string tail = text.size() >= count ? text.substr(text.size() - count) : text;
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return tail;
}

}  // namespace

SetFileChoice chooseSetFile(const std::string& storedName)
{
    SetFileChoice choice;
    const common::NexusName nexus = common::parseNexusName(storedName);
    choice.filePart = nexus.file;
    choice.row = nexus.row;
    choice.logName = nexus.logName;
    if (common::isNexusFileName(nexus.file))
        choice.kind = SetFileKind::NeXus;
    else if (common::isOrsoName(storedName))
        choice.kind = SetFileKind::Orso;
    else if (upperTail(storedName, 4) == ".DAT")
        choice.kind = SetFileKind::RawCount;
    else if (upperTail(storedName, 3) == ".1D")
        choice.kind = SetFileKind::Binary1D;
    else
        choice.kind = SetFileKind::Curve;
    return choice;
}

}  // namespace gandrix
