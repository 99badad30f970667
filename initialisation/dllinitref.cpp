// The initialisation call (placeholder: succeeds in the current folder).
#include "dllinitref.h"

void dllinitref::zembrolt(int16_t& idlltest, const int16_t&, const std::string&, const std::string&)
{
    idlltest = 0;
}
