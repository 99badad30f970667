// The spectra of the joining program: nine numbered slots of settings kept as typed, the count
// and the slot shown, and how "Next spectra", "+ 1" and "Delete" move among them.
#pragma once

#include <array>
#include <ostream>
#include <string>

namespace darnoch {

inline constexpr int kMaxSpectra = 9;

// One spectrum's settings, six texts exactly as typed and the File-in-K flag (0 or 1).
struct SpectrumSlot {
    std::string file, kmin, kmax, normalisation, angle, kshift;
    int fileInK = 0;
    bool operator==(const SpectrumSlot&) const = default;
};

// The slot's items in the order of the join parameter file, for messages and test output.
inline std::ostream& operator<<(std::ostream& out, const SpectrumSlot& s)
{
    return out << '[' << s.file << '|' << s.kmin << '|' << s.kmax << '|' << s.normalisation << '|' << s.angle << '|'
               << s.kshift << '|' << s.fileInK << ']';
}

// The window's settings that survive in the join parameter file.
struct JoinSettings {
    std::string outputAngle = "1.0";  // Text15
    bool saveInK = true;              // Check3
    int count = 0;                    // SpectrumCount
    std::array<SpectrumSlot, kMaxSpectra + 1> spectra{};  // slots 1..9 used
};

// The spectra and the one shown.
class SlotBook {
public:
    JoinSettings settings;
    int current = 0;  // CurrentSpectrum

    int count() const { return settings.count; }
    SpectrumSlot& slot(int i) { return settings.spectra[static_cast<std::size_t>(i)]; }
    SpectrumSlot& shownSlot() { return slot(current); }

    // The next slot in the ring (after the last comes slot 1); returns it.
    int showNext();
    // Appends a copy of `shown` (the boxes as they stand) as the new last slot; the next
    // showNext shows it. False, changing nothing, at nine spectra.
    bool append(const SpectrumSlot& shown);
    // Removes the slot shown; the next showNext shows the one that moved into its place (the
    // new last one when the last was removed). False, changing nothing, below three spectra.
    bool removeShown();
};

}  // namespace darnoch
