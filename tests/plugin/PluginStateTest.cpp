// Saving and restoring the state tree, and refusing state data that the tree reader cannot survive.

#include "ExpectedJuceAssertions.h"
#include "processor/ParameterIDs.h"
#include "ParameterTable.h"
#include "PluginTestSupport.h"
#include "processor/StateDataCheck.h"
#include "WideState.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace plugin_test;

namespace
{
// Returns the bytes getStateInformation writes, the form a host stores.
juce::MemoryBlock stateOf (GuipluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Feeds a saved or crafted block back in, as a host does on load.
void restore (GuipluginAudioProcessor& p, const juce::MemoryBlock& data)
{
    p.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
}

// Everything a restore can change: each parameter's plain value in list order, the two preset
// properties, the root's type and its child count. Two snapshots are equal only when all of these
// match.
struct Snapshot
{
    std::vector<float> values;
    juce::String preset;
    bool modified;
    juce::String type;
    int children;

    bool operator== (const Snapshot& o) const
    {
        return values == o.values && preset == o.preset && modified == o.modified && type == o.type && children == o.children;
    }
};

Snapshot snapshot (GuipluginAudioProcessor& p)
{
    Snapshot s;
    for (auto* parameter : p.getParameters())
        s.values.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValue()));
    s.preset = p.apvts->state.getProperty ("Current_Selected_Preset").toString();
    // A missing property reads as a void var, which converts to false.
    s.modified = p.apvts->state.getProperty ("Preset_Has_Been_Modified");
    s.type = p.apvts->state.getType().toString();
    s.children = p.apvts->state.getNumChildren();
    return s;
}

// Each of the twelve values differs from that parameter's default, so a value a restore fails to
// carry over, or resets, shows up.
const std::pair<const char*, float> nonDefaults[] = {
    { ID::driveKnob, -7.5f },   { ID::outputKnob, 12.25f }, { ID::intrimKnob, 3.0f },  { ID::outtrimKnob, -4.5f },
    { ID::drymixKnob, -20.0f }, { ID::lpKnob, 8000.0f },    { ID::hpKnob, 120.0f },    { ID::modelKnob, 2.0f },
    { ID::linkOnOfFButton, 0.0f }, { ID::boostButton, 1.0f }, { ID::ultraButton, 1.0f }, { ID::powerButton, 1.0f },
};

// Sets every parameter away from its default and lets the values reach the state tree.
void setNonDefaults (GuipluginAudioProcessor& p)
{
    for (const auto& [id, value] : nonDefaults)
        setParameter (p, id, value);
    // The parameter state copies values into its tree on the message thread. Without this loop the
    // tree would still hold the old values.
    runMessageLoop();
}

// One byte per value: append (&v, 1) copies only the first byte of each int, which holds the small
// value itself on a little-endian machine.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (int v : values)
        block.append (&v, 1);
    return block;
}

// Tree streams written by hand, as damaged or hostile data would be.
juce::MemoryBlock craft (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryBlock block;
    // Passing false makes the stream write into block from its start rather than appending to
    // existing content.
    juce::MemoryOutputStream out (block, false);
    write (out);
    // Flushing commits the written size to the block before it is returned.
    out.flush();
    return block;
}

class PluginState : public testing::Test
{
protected:
    // Each test starts with an empty Documents folder, so files from earlier tests can't reach it.
    void SetUp() override { clearDocuments(); }
};
} // namespace

TEST_F (PluginState, RoundTripRestoresEveryValueAndThePresetProperties)
{
    GuipluginAudioProcessor source;
    source.apvts->state.setProperty ("Current_Selected_Preset", "Crunch", nullptr);
    source.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    setNonDefaults (source);

    GuipluginAudioProcessor target;
    // Restoring into a second processor shows that the bytes alone carry every value and property.
    restore (target, stateOf (source));
    for (const auto& [id, value] : nonDefaults)
        EXPECT_EQ (parameterValue (target, id), value) << id;
    // Snapshot equality also covers the root type and child count, not only the values.
    EXPECT_TRUE (snapshot (source) == snapshot (target));
    EXPECT_EQ (target.apvts->state.getProperty ("Current_Selected_Preset").toString(), "Crunch");
    EXPECT_TRUE (static_cast<bool> (target.apvts->state.getProperty ("Preset_Has_Been_Modified")));
}

// The children must follow the IDs sorted ascending, not the parameter-list order that
// ParameterLayout checks.
TEST_F (PluginState, FreshTreeHoldsAllValuesInIdOrder)
{
    GuipluginAudioProcessor p;
    const auto& state = p.apvts->state;
    EXPECT_EQ (state.getType().toString(), "HLD-720");
    std::vector<std::string> ids;
    for (const auto& parameter : parameter_table::parameters)
        ids.emplace_back (parameter.id);
    std::sort (ids.begin(), ids.end()); // ascending: boostButton, driveKnob, drymixKnob, ... ultraButton

    // ASSERT so the loop below cannot index past ids.
    ASSERT_EQ (state.getNumChildren(), static_cast<int> (ids.size()));
    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        EXPECT_EQ (state.getChild (i).getType().toString(), "PARAM");
        EXPECT_EQ (state.getChild (i).getProperty ("id").toString(), juce::String (ids[static_cast<size_t> (i)]));
        EXPECT_TRUE (state.getChild (i).hasProperty ("value"));
    }
}

TEST_F (PluginState, UnreadableDataChangesNothing)
{
    GuipluginAudioProcessor p;
    setNonDefaults (p);
    const auto before = snapshot (p);

    // Four unreadable inputs in a row: an empty block, a null pointer with size zero, four bytes
    // that form no tree, and a valid state with a negative size. None may change any value or
    // property.
    restore (p, juce::MemoryBlock());
    p.setStateInformation (nullptr, 0);
    restore (p, bytes ({ 0, 'H', 'L', 'D' }));
    const auto valid = stateOf (p);
    p.setStateInformation (valid.getData(), -5);
    EXPECT_TRUE (before == snapshot (p));
}

// A root of any type is read. The stored driveKnob takes -10, and outputKnob, absent from the
// tree, goes from 5 back to its default of 36.
TEST_F (PluginState, TreeOfAnotherTypeIsAcceptedAndMissingParametersTakeDefaults)
{
    juce::ValueTree other ("OTHER-PRODUCT");
    other.appendChild (juce::ValueTree ("PARAM", { { "id", ID::driveKnob }, { "value", -10.0 } }), nullptr);
    juce::MemoryOutputStream stream;
    other.writeToStream (stream);

    GuipluginAudioProcessor p;
    setParameter (p, ID::outputKnob, 5.0f);
    p.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));
    EXPECT_EQ (parameterValue (p, ID::driveKnob), -10.0f);
    EXPECT_EQ (parameterValue (p, ID::outputKnob), 36.0f);
    // Children for the absent parameters are added back, one per parameter.
    EXPECT_EQ (p.apvts->state.getNumChildren(), 12);

    const auto savedBytes = stateOf (p);
    juce::MemoryInputStream saved (savedBytes, false);
    // The foreign root type is kept and written out again on save.
    EXPECT_EQ (juce::ValueTree::readFromStream (saved).getType().toString(), "OTHER-PRODUCT");
}

// An empty root resets all twelve values and clears the preset properties. Comparing with a fresh
// processor avoids listing each default.
TEST_F (PluginState, TreeWithoutChildrenResetsEveryParameter)
{
    juce::MemoryOutputStream stream;
    juce::ValueTree ("HLD-720").writeToStream (stream);

    GuipluginAudioProcessor p;
    for (const auto& [id, value] : nonDefaults)
        setParameter (p, id, value);
    p.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));

    GuipluginAudioProcessor fresh;
    EXPECT_EQ (snapshot (p).values, snapshot (fresh).values);
    EXPECT_EQ (p.apvts->state.getNumChildren(), 12);
    EXPECT_EQ (p.apvts->state.getProperty ("Current_Selected_Preset").toString(), "");
    EXPECT_FALSE (static_cast<bool> (p.apvts->state.getProperty ("Preset_Has_Been_Modified")));
}

// Cuts the saved state at 1, 8, 15, ... bytes, in steps of 7 below the full size, each cut going
// into a fresh processor.
TEST_F (PluginState, TruncatedStateKeepsWhatWasRead)
{
    GuipluginAudioProcessor source;
    setNonDefaults (source);
    const auto full = stateOf (source);

    for (size_t length = 1; length < full.getSize(); length += 7)
    {
        GuipluginAudioProcessor p;
        const ExpectedJuceAssertions cutShort; // JUCE's reader asserts where the data ends early
        p.setStateInformation (full.getData(), static_cast<int> (length)); // must neither crash nor hang
    }

    GuipluginAudioProcessor p;
    // At half the data only part of the children have been read. With children in sorted ID order,
    // boostButton comes first and keeps its saved 1, while ultraButton comes last and stays at 0.
    const auto halfway = full.getSize() / 2;
    {
        const ExpectedJuceAssertions cutShort;
        p.setStateInformation (full.getData(), static_cast<int> (halfway));
    }
    EXPECT_EQ (p.apvts->state.getType().toString(), "HLD-720");
    EXPECT_EQ (parameterValue (p, ID::boostButton), 1.0f); // the first child is read
    EXPECT_EQ (parameterValue (p, ID::ultraButton), 0.0f); // the last is not
}

// Each crafted stream claims a count or depth far beyond its few bytes. The restore must be
// refused and leave the snapshot as it was.
TEST_F (PluginState, HostileCountsAndNestingAreRefusedQuickly)
{
    // A few bytes per level describe a chain of 200000 trees, each the only child of the one
    // above.
    const auto deepTrees = craft ([] (juce::MemoryOutputStream& out) {
        for (int i = 0; i < 200000; ++i)
        {
            out.writeString ("T");
            out.writeCompressedInt (0); // properties
            out.writeCompressedInt (1); // one child, which nests again
        }
    });
    // The same depth inside one property: each array's only element is again an array.
    const auto deepArrays = craft ([] (juce::MemoryOutputStream& out) {
        out.writeString ("HLD-720");
        out.writeCompressedInt (1);
        out.writeString ("p");
        for (int i = 0; i < 200000; ++i)
        {
            out.writeCompressedInt (100); // value size
            out.writeByte (7);            // array
            out.writeCompressedInt (1);   // one element, which nests again
        }
    });
    // 0x7fffffff is the largest positive int, the biggest count each case can claim.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "billions of properties", craft ([] (auto& out) { out.writeString ("HLD-720"); out.writeCompressedInt (0x7fffffff); }) },
        { "billions of children", craft ([] (auto& out) { out.writeString ("HLD-720"); out.writeCompressedInt (0); out.writeCompressedInt (0x7fffffff); }) },
        { "a 2 GB binary value", craft ([] (auto& out) { out.writeString ("HLD-720"); out.writeCompressedInt (1); out.writeString ("p"); out.writeCompressedInt (0x7fffffff); out.writeByte (8); }) },
        { "a billion-element array", craft ([] (auto& out) { out.writeString ("HLD-720"); out.writeCompressedInt (1); out.writeString ("p"); out.writeCompressedInt (10); out.writeByte (7); out.writeCompressedInt (0x7fffffff); }) },
        { "trees nested 200000 deep", deepTrees },
        { "arrays nested 200000 deep", deepArrays },
    };

    GuipluginAudioProcessor p;
    // A non-default drive value, mirrored by the loop below, so a restore that reset the
    // parameters would change the snapshot.
    setParameter (p, ID::driveKnob, -3.0f);
    runMessageLoop();
    const auto before = snapshot (p);
    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE (what);
        restore (p, data);
        EXPECT_TRUE (before == snapshot (p));
    }
}

// The reader's time grows with the square of the properties (200,000 of them took 7 s): states with more
// values or trees than any of ours come near are refused, and everything up to the limits is read.
TEST_F (PluginState, StatesBeyondTheValueAndTreeLimitsAreRefusedAndThoseWithinRead)
{
    using test_states::wideState;
    // The whole state as a property's array value, as many elements as asked.
    const auto longArray = [] (int elements) {
        // The elements are 0 to elements - 1; only their count matters.
        juce::Array<juce::var> values;
        for (int i = 0; i < elements; ++i)
            values.add (i);
        juce::MemoryOutputStream out;
        juce::ValueTree ("HLD-720", { { "list", values } }).writeToStream (out);
        return out.getMemoryBlock();
    };
    // The limits are taken from StateDataCheck, so the cases follow them if they change.
    constexpr int values = StateDataCheck::maxValues;
    constexpr int trees = StateDataCheck::maxTrees;
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        bool read;
    };
    // The cases come in pairs at each limit, one just within and one just past it, so a count off
    // by one fails one case of the pair.
    const Case cases[] = {
        { "200,000 root properties", wideState (200000, 0), false },
        { "one root property too many", wideState (values + 1, 0), false },
        { "as many root properties as allowed", wideState (values, 0), true },
        { "one tree too many", wideState (0, trees), false },
        { "as many trees as allowed", wideState (0, trees - 1), true },
        { "values spread over trees, one too many", wideState (values - trees + 2, trees - 1), false },
        { "an array one element too long", longArray (values), false },
        { "an array as long as allowed", longArray (values - 1), true },
    };

    GuipluginAudioProcessor p;
    setParameter (p, ID::driveKnob, -3.0f);
    runMessageLoop();
    const auto original = stateOf (p);
    const auto before = snapshot (p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The check is asked directly as well as exercised through restore, so the two must agree.
        EXPECT_EQ (StateDataCheck::isSafeToRead (c.data.getData(), c.data.getSize()), c.read);
        restore (p, c.data);
        // A read state lacks the drive value of -3, so it resets drive and changes the snapshot;
        // only a refused state leaves the snapshot equal.
        EXPECT_EQ (before == snapshot (p), ! c.read) << "read states reset the parameters they lack";
        // Restoring the original after each case makes every case start from the same values.
        restore (p, original);
    }
}

// A count of forty stays within the limits, so the one child present is applied: hpKnob takes 250
// although 39 promised children never come.
TEST_F (PluginState, SmallTruncatedCountsStillRead)
{
    // A count a little larger than the data that follows is what a cut-off file looks like: still read.
    const auto data = craft ([] (juce::MemoryOutputStream& out) {
        out.writeString ("HLD-720");
        out.writeCompressedInt (0);
        out.writeCompressedInt (40); // forty children promised, one present
        juce::ValueTree ("PARAM", { { "id", ID::hpKnob }, { "value", 250.0 } }).writeToStream (out);
    });
    GuipluginAudioProcessor p;
    restore (p, data);
    EXPECT_EQ (parameterValue (p, ID::hpKnob), 250.0f);
}

TEST_F (PluginState, SaveCarriesValuesTheTreeHasNotMirroredYet)
{
    GuipluginAudioProcessor p;
    // The loop runs first, so only the later change is unmirrored; the save must then take
    // intrimKnob's 6 from the parameter, since the tree does not hold it yet.
    runMessageLoop();
    setParameter (p, ID::intrimKnob, 6.0f);
    const auto early = stateOf (p); // no message loop has run since the change

    GuipluginAudioProcessor restored;
    restore (restored, early);
    EXPECT_EQ (parameterValue (restored, ID::intrimKnob), 6.0f);
}

TEST_F (PluginState, NonFiniteValuesTakeTheDefaultAndOutOfRangeValuesAreLimited)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* id;
        juce::var stored;
        float expected;
    };
    // Non-finite values take the default, and finite ones are limited to the range. For example,
    // lpKnob's 1e300 becomes 20000, its top, and intrimKnob's 50 becomes 12.
    const Case cases[] = {
        { ID::driveKnob, nan, -36.0f },             // not a number: the default
        { ID::drymixKnob, inf, -100.0f },           // infinities too
        { ID::hpKnob, -inf, 20.0f },
        { ID::outtrimKnob, "NaN", 0.0f },           // a text that reads as NaN
        { ID::boostButton, nan, 0.0f },
        { ID::lpKnob, 1.0e300, 20000.0f },          // huge: the top of the range
        { ID::outputKnob, -1.0e30, 0.0f },          // the bottom
        { ID::intrimKnob, 50.0, 12.0f },            // just out of range
        { ID::modelKnob, 3.0, 3.0f },               // in range: taken as it is
    };

    // The root also carries a preset name, to show that the rest of the tree survives while values
    // are corrected.
    juce::ValueTree state ("HLD-720", { { "Current_Selected_Preset", "Odd" } });
    for (const auto& c : cases)
        state.appendChild (juce::ValueTree ("PARAM", { { "id", c.id }, { "value", c.stored } }), nullptr);
    juce::MemoryOutputStream stream;
    state.writeToStream (stream);

    GuipluginAudioProcessor p;
    for (const auto& [id, value] : nonDefaults)
        setParameter (p, id, value); // none at its default, so a value left unchanged would show
    p.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));
    // Gives the tree time to mirror the corrected values before anything is read from it.
    runMessageLoop (50);

    for (const auto& c : cases)
        EXPECT_EQ (parameterValue (p, c.id), c.expected) << c.id << " stored as " << c.stored.toString();
    // Every parameter, including those absent from the tree, must end with a finite normalized
    // value within 0..1.
    for (auto* parameter : p.getParameters())
    {
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);
        EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (64);
    }
    EXPECT_EQ (p.apvts->state.getProperty ("Current_Selected_Preset").toString(), "Odd") << "the rest of the state is kept";

    // The saved tree must carry the corrected values, not the NaN or out-of-range ones that were
    // stored.
    const auto saved = stateOf (p);
    juce::MemoryInputStream savedStream (saved, false);
    const auto savedTree = juce::ValueTree::readFromStream (savedStream);
    for (const auto& c : cases)
    {
        const auto child = savedTree.getChildWithProperty ("id", c.id);
        EXPECT_EQ (static_cast<float> (child.getProperty ("value", c.expected)), c.expected) << c.id << " as saved";
    }
}

// After any setup, the saved bytes must equal what the parameter state writes once the message
// loop has mirrored every value.
TEST_F (PluginState, TheStateIsTheTreeWithEveryValueMirrored)
{
    const auto restoreTree = [] (GuipluginAudioProcessor& p, const juce::ValueTree& tree) {
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        p.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));
    };
    const std::pair<const char*, std::function<void (GuipluginAudioProcessor&)>> cases[] = {
        { "fresh", [] (auto&) {} },
        { "values not mirrored yet", [] (auto& p) { setParameter (p, ID::hpKnob, 300.0f); setParameter (p, ID::boostButton, 1.0f); } },
        { "a tree without children restored", [&] (auto& p) { restoreTree (p, juce::ValueTree ("HLD-720")); } },
        { "another product's tree restored", [&] (auto& p) {
              juce::ValueTree other ("OTHER", { { "Extra", 7 } });
              // A child of a foreign type with an extra property, and a child whose ID belongs to
              // no parameter.
              other.appendChild (juce::ValueTree ("KNOB", { { "id", ID::lpKnob }, { "value", 5000 }, { "colour", "red" } }), nullptr);
              other.appendChild (juce::ValueTree ("PARAM", { { "id", "nothingOfOurs" }, { "value", 1.5 } }), nullptr);
              restoreTree (p, other);
              setParameter (p, ID::intrimKnob, -3.0f);
          } },
        { "restored on a host thread, not yet on the message thread", [&] (auto& p) {
              GuipluginAudioProcessor source;
              setNonDefaults (source);
              const auto state = stateOf (source);
              // The restore runs on another thread, which is joined, so the work it hands to the
              // message thread is still pending when the state is taken.
              std::thread ([&] { restore (p, state); }).join();
          } },
    };

    for (const auto& [what, setUp] : cases)
    {
        SCOPED_TRACE (what);
        GuipluginAudioProcessor p;
        setUp (p);
        // Taken before the loop, so the save itself must include what mirroring would add later.
        const auto taken = stateOf (p);
        runMessageLoop (50);
        juce::MemoryOutputStream mirrored;
        p.apvts->copyState().writeToStream (mirrored);
        EXPECT_TRUE (taken == mirrored.getMemoryBlock()) << "the same bytes as the parameter state's own copy";
    }
}

TEST_F (PluginState, AProcessorDestroyedOnAHostThreadBeforeItsRestoreArrivesIsLeftAlone)
{
    GuipluginAudioProcessor source;
    setNonDefaults (source);
    source.apvts->state.setProperty ("Current_Selected_Preset", "Handed over", nullptr);
    const auto state = stateOf (source);

    // Each restore on the host thread goes to the message thread, which runs meanwhile, while the
    // processor is destroyed on the host thread; the last one lives on.
    std::unique_ptr<GuipluginAudioProcessor> survivor;
    // Tells the main thread when to stop serving the message loop.
    std::atomic<bool> done { false };
    std::thread host ([&] {
        // Forty processors, each restored ten times and then destroyed on the host thread while
        // their restores may still wait on the message thread. Only the fortieth is kept.
        for (int i = 0; i < 40; ++i)
        {
            auto p = std::make_unique<GuipluginAudioProcessor>();
            for (int k = 0; k < 10; ++k)
                restore (*p, state);
            if (i == 39)
                survivor = std::move (p);
        }
        done = true;
    });
    // The main thread serves the message loop in 1 ms slices, so handed-over restores run while
    // the host thread keeps creating and destroying processors.
    while (! done)
        runMessageLoop (1);
    host.join();
    // Lets the survivor's pending restores finish before it is checked.
    runMessageLoop (50);

    ASSERT_NE (survivor, nullptr);
    EXPECT_EQ (survivor->apvts->state.getProperty ("Current_Selected_Preset").toString(), "Handed over");
    // hpKnob's saved 120 shows that the values, as well as the preset name, reached the survivor.
    EXPECT_EQ (parameterValue (*survivor, ID::hpKnob), 120.0f);
}
