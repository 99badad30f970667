// Texts of files and controls: file bytes are shown in widgets as Latin-1, so a text read back
// from a control gives the same bytes.
#pragma once

#include <QString>

#include <string>

namespace platform {

inline QString shown(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string bytesOf(const QString& text)
{
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace platform
