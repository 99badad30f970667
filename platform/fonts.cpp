// Substitutions for the fonts the suite's windows name, and the forms' font.
#include "platform/fonts.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace platform {

void substituteWindowsFonts()
{
    static bool done = false;
    if (done) return;
    done = true;
    const QStringList sans = {"Liberation Sans", "Arimo", "Nimbus Sans", "Helvetica", "DejaVu Sans"};
    QFont::insertSubstitutions("Arial", sans);
    QFont::insertSubstitutions("MS Sans Serif", sans);
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS", "DejaVu Sans Mono"});
}

QFont windowsFont(const char* family, double points, bool bold)
{
    substituteWindowsFonts();
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void setFormFont(QWidget* control, double points, bool bold)
{
    control->setFont(windowsFont("MS Sans Serif", points, bold));
}

}  // namespace platform
