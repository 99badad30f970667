// The decimal separator of the regional settings, from the locale the environment names.
#include "system.h"

#include <QLocale>

namespace platform {

char decimalSeparator()
{
    std::string name = getEnv("LC_ALL");
    if (name.empty()) name = getEnv("LC_NUMERIC");
    if (name.empty()) name = getEnv("LANG");
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return '.';
    QLocale locale(QString::fromLatin1(name.c_str()));
    QString point = locale.decimalPoint();
    return point.isEmpty() ? '.' : static_cast<char>(point.at(0).toLatin1());
}

}  // namespace platform
