// The joining program's spectrum spectra.
#include "joining/spectrum_slots.h"

namespace darnoch {

int SlotBook::showNext()
{
    ++current;
    if (current > settings.count || current < 1) current = 1;
    return current;
}

bool SlotBook::append(const SpectrumSlot& shown)
{
    if (settings.count >= kMaxSpectra) return false;
    ++settings.count;
    slot(settings.count) = shown;
    current = settings.count - 1;
    return true;
}

bool SlotBook::removeShown()
{
    // Below two spectra nothing is removed, as at two.
    if (settings.count <= 2) return false;
    const int c = current;
    for (int j = c + 1; j <= settings.count; ++j) slot(j - 1) = slot(j);
    if (c < settings.count) slot(settings.count) = SpectrumSlot{};
    --settings.count;
    current = c - 1;
    if (current >= settings.count) current = c - 2;
    return true;
}

}  // namespace darnoch
