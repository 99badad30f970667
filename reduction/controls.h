// The texts and check values of the reduction window that the reduction routines read: the
// window copies its controls here before a routine runs. Beam boxes hold CR LF line ends.
// A routine may change ChannelWidth (a NeXus run of another channel width); it then also tells
// the window through ReductionView::setChannelWidth, and later steps read the new text.
#pragma once

#include <string>

namespace reduction {

struct ReductionControls {
    // "TOF params" and geometry boxes.
    std::string Delay = "0";             // Text1 "Delay(mus):"
    std::string ChannelWidth = "64";     // Text2 "Channel width (mus):"
    std::string TofLength = "1";         // Text3 "Tof base length (m):"
    std::string Angle = "0";             // Text4 "Angle:"
    bool AngleInDegrees = true;          // Option1 "Deg" (Option2 "Radians" otherwise)
    std::string Slits12 = "0";           // Text5 "Slits 1 to 2 distance (m):"
    std::string Slit2Sample = "0";       // Text6 "Slit 2 to sample (m):"
    std::string SampleDetector = "0";    // Text7 "Sample to detector (m):"
    std::string Slit1Aperture = "0";     // Text9 "Slit 1 aperture (mm):"
    std::string Slit2Aperture = "0";     // Text10 "Slit 2 aperture (mm):"
    std::string DetectorAperture = "0";  // Text11 "Detector slit aperture :"
    std::string SampleSize = "0";        // Text12 "Sample size (mm):"
    std::string ChopperFrequency = "0";  // Text13 "Ch. freq.(Hz): "
    std::string Norm = "1";              // Text18 "Norm.:"
    std::string OkFrom = "0";            // Text19 "OK from (cps/s/chanel) :"
    std::string OkUpTo = "0";            // Text21 "OK up to (%) :"
    std::string DiscDistance = "0";      // DiscChopDist "Discs dist(m): "

    // Beam boxes.
    std::string DirectLow;          // Text14
    std::string DirectBackground;   // Text15
    std::string Reflected;          // Text16
    std::string ReflectedBackground;// Text17
    std::string DirectHigh;         // Text20

    // Check boxes.
    bool GravityAngle = false;      // Check1 "angle"
    bool NormFactor = false;        // Check2 "norm. factor"
    bool ChannelNumbers = false;    // Check3 "Calc in channel number"
    bool SuppressInBackground = false;  // Check4 "Supres point if within bkg level"
    bool SuppressNull = false;      // Check5 "Supres point if nul"
    bool TimeNormalisation = false; // Check6 "Normalisation in time"
    bool Saturation = false;        // Check7 "Saturation correction"
    bool Multidiscs = false;        // Check8 "Multidiscs chopper"
    bool SumIntFiles = false;       // "Sum intermediate files"
};

}  // namespace reduction
