#include "gandrix/core/data_set.h"

#include <gtest/gtest.h>

using namespace gandrix;

TEST(DataSet, ColourTableAndIndexLookup)
{
    EXPECT_EQ(ColourTable[2], 0x0000FFu);
    EXPECT_EQ(ColourTable[10], 0xFFFF00u);
    EXPECT_EQ(ColourNames[9], "light green");
    EXPECT_EQ(colourIndexOf(0x004040u), 4);
    EXPECT_EQ(colourIndexOf(0x123456u), 1);  // not in the table
    EXPECT_EQ(symbolCharacter(0), " ");
    EXPECT_EQ(symbolCharacter(5), "c");
    EXPECT_EQ(symbolCharacter(-1), "");
}

TEST(DataSet, RemovingASetMovesTheLaterOnesDown)
{
    ViewerState state;
    for (int k = 1; k <= 4; ++k) {
        state.set(k).Defined = 1;
        state.set(k).FileName = "f" + std::to_string(k);
        state.set(k).SymbolSize = 10 * k;
    }
    state.SetCount = 4;
    removeSet(state, 2);
    EXPECT_EQ(state.SetCount, 3);
    EXPECT_EQ(state.set(2).FileName, "f3");
    EXPECT_EQ(state.set(3).FileName, "f4");
    EXPECT_EQ(state.set(3).SymbolSize, 40);
    EXPECT_EQ(state.set(3).Defined, 1);
    EXPECT_EQ(state.set(4).Defined, 0);
    EXPECT_EQ(firstFreeSet(state), 4);

    removeSet(state, 3);  // the last one
    EXPECT_EQ(state.SetCount, 2);
    state.SetCount = 1;
    removeSet(state, 1);  // the only set stays
    EXPECT_EQ(state.SetCount, 1);
    EXPECT_EQ(state.set(1).Defined, 1);
}
