// A small scattering table of real values (natural H and its isotopes, O, Ti, Cd, Ra, and Ni
// in the last row), written by the tests.
#pragma once

#include <string>

namespace scatteringtest {

inline std::string fixtureTable()
{
    return "source of the values\r\n"
           "H\t1.00794\t0.0708\t1\t0\t\t\t-3.7409\t*\t*\t*\t1.7568\t80.26\t82.02\t0.3326\r\n"
           "H\t1.0078250321\t*\t1\t1\t99.985\t1/2\t-3.7423\t*\t25.2174\t*\t1.7583\t80.27\t82.03\t0.3326\r\n"
           "H\t2.014101778\t*\t1\t2\t0.0149\t1\t6.674\t*\t4.03287\t*\t5.592\t2.05\t7.64\t0.000519\r\n"
           "H\t3.0160492675\t*\t1\t3\t12.26 Y\t1/2\t4.792\t*\t-1.03057\t*\t2.89\t0.14\t3.03\t*\r\n"
           "O\t15.9994\t1.14\t8\t0\t\t\t5.805\t*\t*\t*\t4.232\t0.000\t4.232\t0.00019\r\n"
           "Ti\t47.867\t4.54\t22\t0\t\t\t-3.370\t*\t*\t*\t1.485\t2.87\t4.35\t6.09\r\n"
           "Cd\t112.411\t8.65\t48\t0\t\t\t4.83\t-1.2\t*\t*\t3.04\t3.46\t6.50\t2520.0\r\n"
           "Ra\t226.0\t*\t88\t0\t\t\t10.0\t*\t0\t0\t13.0\t0\t13.0\t12.8\r\n"
           "Ni\t58.6934\t8.902\t28\t0\t\t\t10.3\t*\t*\t*\t13.3\t5.2\t18.5\t4.49\r\n";
}

}  // namespace scatteringtest
