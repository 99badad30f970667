// The reports of "Co2,Cu", 3 g at 1.0e11 n/cm2, over the fixture table and list and element
// sheets whose rows 5 to 8 hold 2, 3, 4, 5 (Co) and 12, 13, 14, 15 (Cu) in every case, with the
// isotope rows Co: Co60 3000; Cu: Cu64 100, Co60 100 (Bq per gram in every case).
#pragma once

#include <string>

namespace activationtest {

inline const std::string kText5Co2Cu =
    "Transport authorizations of sample at different desactivation times\r\nNon\tNon\tNon\tNon\r\nNon\tNon\tNon\tNon\r\nOui\tOui\tOui\r\n\r\nCo60\tTransport limit : 5000  \r\n5.952E+04\t5.952E+04\t5.952E+04\t5.952E+04\r\n3.968E+03\t3.968E+03\t3.968E+03\t3.968E+03\r\n9.920E+01\t9.920E+01\t9.920E+01\r\n\r\nCu64\tTransport limit : 10  \r\n1.051E+03\t1.051E+03\t1.051E+03\t1.051E+03\r\n7.006E+01\t7.006E+01\t7.006E+01\t7.006E+01\r\n1.752E+00\t1.752E+00\t1.752E+00";
inline const std::string kText8Co2Cu =
    "Estimated Total activity (Bq)\r\n2.05E+03       1.85E+03       1.64E+03       1.44E+03\r\n2.05E+03       1.85E+03       1.64E+03       1.44E+03\r\n2.05E+03       1.88E+03       1.71E+03\r\n\r\nEstimated Alpha activity (Bq)\r\n1.65E+02       1.65E+02       1.65E+02       1.65E+02\r\n1.10E+01       1.10E+01       1.10E+01       1.10E+01\r\n2.75E-01       2.75E-01       2.75E-01\r\n\r\nEstimated Beta activity (Bq)\r\n1.95E+02       1.95E+02       1.95E+02       1.95E+02\r\n1.30E+01       1.30E+01       1.30E+01       1.30E+01\r\n3.25E-01       3.25E-01       3.25E-01\r\n\r\nEstimated quantity of phonons < 40KeV\r\n2.25E+02       2.25E+02       2.25E+02       2.25E+02\r\n1.50E+01       1.50E+01       1.50E+01       1.50E+01\r\n3.75E-01       3.75E-01       3.75E-01\r\n\r\nEstimated quantity of phonons > 40KeV\r\n2.55E+02       2.55E+02       2.55E+02       2.55E+02\r\n1.70E+01       1.70E+01       1.70E+01       1.70E+01\r\n4.25E-01       4.25E-01       4.25E-01\r\n\r\n";

}  // namespace activationtest
