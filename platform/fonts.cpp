// Substitutions for the fonts the suite's windows name.
#include "platform/fonts.h"

#include <QFont>
#include <QStringList>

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

}  // namespace platform
