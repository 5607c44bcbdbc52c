/*
 * Exercises the table of input and output signals: how an input goes from unconnected to named,
 * resolved and bound, how output records point into one value array, and how lookups treat bad
 * names and indexes. A bound input reads its source through a raw pointer into another table's
 * outputs, and GatherInputs copies what it finds there into the array that GetInputs returns. Any
 * change of the output count calls for BindOutputSlots again.
 */
#include "engine/SignalTable.h"

#include <gtest/gtest.h>

namespace {

// Names the signals in0, in1 and out0, out1 and so on, with each index equal to its position. The
// slots are bound last, once the output array has its final size.
CSignalTable MakeTable(int inputs, int outputs)
{
    CSignalTable table;
    table.SetInputCount(inputs);
    table.SetOutputCount(outputs);
    for (int i = 0; i < inputs; ++i) {
        table.SetInputName(i, "in" + std::to_string(i));
        table.SetInputIndex(i, i);
    }
    for (int i = 0; i < outputs; ++i) {
        table.SetOutputName(i, "out" + std::to_string(i));
        table.SetOutputIndex(i, i);
    }
    table.BindOutputSlots();
    return table;
}

}  // namespace

TEST(SignalTable, FreshInputReadsZeroAndIsNotConnected)
{
    CSignalTable table = MakeTable(2, 0);
    EXPECT_EQ(table.GetInputSource(0), "Not Connected");
    EXPECT_EQ(table.GetInputSourceOutput(0), "");
    EXPECT_EQ(table.GetInputValue(0), 0.0);
    // An input that nobody connected does not count as unbound; -1 means that no input is waiting
    // for its source.
    EXPECT_EQ(table.FirstUnboundInput(), -1);
    table.GatherInputs();
    EXPECT_EQ(table.GetInputs()[1], 0.0);
}

TEST(SignalTable, ConnectionLifeOfOneInput)
{
    CSignalTable source = MakeTable(0, 2);
    CSignalTable table = MakeTable(3, 0);
    source.SetOutputValue(1, 4.5);

    // Named by a configuration file: connected, not bound, gathers the default.
    table.ConnectInput(1, -1, "Environment", -1, "out1", nullptr);
    EXPECT_EQ(table.FirstUnboundInput(), 1);
    table.GatherInputs();
    EXPECT_EQ(table.GetInputs()[1], 0.0);

    // Resolved but not yet bound to a slot: still unbound.
    table.ConnectInput(1, 0, "Environment", 1, "out1", nullptr);
    EXPECT_EQ(table.FirstUnboundInput(), 1);

    // Bound at run start: gathers the source's value.
    table.SetInputValuePointer(1, source.GetOutputValuePointer(1));
    EXPECT_EQ(table.FirstUnboundInput(), -1);
    table.GatherInputs();
    EXPECT_EQ(table.GetInputs()[1], 4.5);
    EXPECT_EQ(table.GetInputSource(1), "Environment");
    EXPECT_EQ(table.GetInputSourceOutputIndex(1), 1);

    table.DisconnectInput(1);
    EXPECT_EQ(table.GetInputSource(1), "Not Connected");
    EXPECT_EQ(table.GetInputSourceOutput(1), "");
    // The index goes back to 0, not -1, so only the source text tells a free input from one fed by
    // block 0.
    EXPECT_EQ(table.GetInputSourceIndex(1), 0);
    table.GatherInputs();
    EXPECT_EQ(table.GetInputs()[1], 0.0);
}

TEST(SignalTable, GrowingOutputsMovesSlotsUntilRebound)
{
    CSignalTable table = MakeTable(0, 1);
    table.SetOutputCount(1000);  // large enough that the array must move
    table.SetOutputName(999, "last");
    table.BindOutputSlots();
    for (int i = 0; i < table.GetOutputCount(); ++i)
        EXPECT_EQ(table.GetOutputRecord(i)->m_pValue, table.GetOutputs() + i);
    table.SetOutputValue(999, 2.0);
    EXPECT_EQ(*table.GetOutputRecord(999)->m_pValue, 2.0);
    EXPECT_EQ(table.ZeroOutputs(), 1000);
    EXPECT_EQ(table.GetOutputs()[999], 0.0);
}

TEST(SignalTable, LookupsAreExactAndOutOfRangeIsHarmless)
{
    CSignalTable table = MakeTable(3, 2);
    table.SetInputName(0, "alpha");
    EXPECT_EQ(table.FindInput("alpha"), 0);
    EXPECT_EQ(table.FindInput("Alpha"), -1);
    EXPECT_EQ(table.FindOutput("out1"), 1);
    EXPECT_EQ(table.FindOutput("nothing"), -1);

    // With three inputs the valid indexes are 0 to 2. The getters answer with an empty text, 0 or
    // null, and the calls that change something just have to return.
    for (int bad : {-1, 3, 5}) {
        EXPECT_EQ(table.GetInputSource(bad), "") << bad;
        EXPECT_EQ(table.GetInputName(bad), "") << bad;
        EXPECT_EQ(table.GetInputSourceIndex(bad), 0) << bad;
        EXPECT_EQ(table.GetInputSourceOutputIndex(bad), 0) << bad;
        EXPECT_EQ(table.GetInputValue(bad), 0.0) << bad;
        EXPECT_EQ(table.GetInputRecord(bad), nullptr) << bad;
        table.ConnectInput(bad, 1, "x", 1, "y", nullptr);
        table.SetInputValuePointer(bad, nullptr);
        table.DisconnectInput(bad);
    }
    EXPECT_EQ(table.GetOutputValuePointer(2), nullptr);
    EXPECT_EQ(table.GetOutputRecord(-1), nullptr);
    table.SetOutputValue(2, 1.0);
}

TEST(SignalTable, OwnerIndexReachesEveryRecord)
{
    CSignalTable table = MakeTable(2, 2);
    table.SetOwnerIndex(7);
    EXPECT_EQ(table.GetInputRecord(1)->m_nOwnerIndex, 7);
    EXPECT_EQ(table.GetOutputRecord(0)->m_nOwnerIndex, 7);
    // Setting a record's index afterwards must not wipe the owner it was given.
    table.SetOutputIndex(1, 1);
    EXPECT_EQ(table.GetOutputRecord(1)->m_nOwnerIndex, 7);
}

TEST(SignalTable, CopyPointsItsOutputsIntoItsOwnArray)
{
    CSignalTable table = MakeTable(0, 2);
    // A plain memberwise copy would leave the copy's records pointing into the original's outputs.
    CSignalTable copy = table;
    EXPECT_EQ(copy.GetOutputRecord(1)->m_pValue, copy.GetOutputs() + 1);
}
