// The NeXus map file reader, through ReadMapFile.
#include "pelmora/core/nexus_map_file.h"

#include "map_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace pelmora;
using testfixture::NexusWriter;

namespace {

enum class Layout { NxEntry, Entry, None };

// A map file: value[i][j] = value(i, j), stored with `type`.
struct NexusMap {
    Layout layout = Layout::NxEntry;
    int d0 = 100, d1 = 50;
    int type = NX_FLOAT32;
    bool rank3 = false;
    bool withTitle = true;
    std::string title = "Run 77 map";
    std::function<double(int, int)> value = [](int i, int j) { return 1000.0 * i + j; };

    void write(const std::string& path) const
    {
        NexusWriter w(path);
        if (layout == Layout::None) {
            w.group("other", "NXentry");
            w.up();
            return;
        }
        w.group(layout == Layout::NxEntry ? "nxentry" : "entry", "NXentry");
        if (withTitle && layout == Layout::NxEntry)
            w.text("title", title);
        w.group(layout == Layout::NxEntry ? "nxdata" : "data", "NXdata");
        const std::string name = layout == Layout::NxEntry ? "nxdata" : "z";
        std::vector<double> values;
        for (int i = 0; i < d0; ++i)
            for (int j = 0; j < d1; ++j)
                values.push_back(value(i, j));
        std::vector<int> dims = rank3 ? std::vector<int>{1, d0, d1} : std::vector<int>{d0, d1};
        switch (type) {
        case NX_FLOAT32:
            w.data(name, type, dims, std::vector<float>(values.begin(), values.end()));
            break;
        case NX_INT32:
            w.data(name, type, dims, std::vector<std::int32_t>(values.begin(), values.end()));
            break;
        case NX_CHAR:
            w.text(name, "not numbers");
            break;
        default:
            w.data(name, NX_FLOAT64, dims, values);
        }
        w.up();
        w.up();
    }
};

struct Reading {
    testsupport::TempFolder folder;
    MapRecord record;
    MainTexts texts;
    OpenOptions options;
    RecordedMessages sink;
    void run(const NexusMap& map, const std::string& name = "map.nxs")
    {
        map.write(folder.file(name));
        record.mapPath = folder.file(name);
        readMapFile(record, texts, options, sink);
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> m;
        for (const auto& s : sink.shown)
            m.push_back(s.text);
        return m;
    }
};

}  // namespace

TEST(NexusMapFile, HundredByFifty)
{
    Reading r;
    NexusMap map;
    r.run(map);
    ASSERT_TRUE(r.sink.shown.empty()) << r.sink.shown[0].text;
    EXPECT_EQ(r.record.nx(), 100);
    EXPECT_EQ(r.record.ny(), 50);
    EXPECT_EQ(r.record.pointCount, 5000);
    EXPECT_EQ(r.record.map.at(3, 7), 2006);
    EXPECT_EQ(r.record.maxCount, 99049);
    EXPECT_EQ(r.record.minCount, 0);
    EXPECT_EQ(r.record.minPositive, 1);
    EXPECT_EQ(r.record.mapTitle, std::string("Run 77 map\0", 11));
    EXPECT_EQ(r.texts.Text2, "Run 77 map\r\n Min = 0   Max = 99049   en  X= 100  et Y= 50");
    EXPECT_EQ(r.texts.Text5, " 100");
    EXPECT_EQ(r.texts.Text9, " 100");
    EXPECT_EQ(r.texts.Text7, " 50");
    EXPECT_EQ(r.texts.Text11, " 50");
}

TEST(NexusMapFile, StoredTypesConvertedAndRoundedHalvesToEven)
{
    for (int type : {NX_FLOAT32, NX_FLOAT64, NX_INT32}) {
        Reading r;
        NexusMap map;
        map.d0 = 2;
        map.d1 = 3;
        map.type = type;
        const double v[2][3] = {{1.5, 2.5, 0.5}, {-1.5, 7, 3}};
        map.value = [&](int i, int j) { return v[i][j]; };
        r.run(map);
        ASSERT_TRUE(r.sink.shown.empty());
        if (type == NX_INT32) {
            EXPECT_EQ(r.record.map.at(2, 2), 7);
            continue;
        }
        EXPECT_EQ(r.record.map.at(1, 1), 2);
        EXPECT_EQ(r.record.map.at(1, 2), 2);
        EXPECT_EQ(r.record.map.at(1, 3), 0);
        EXPECT_EQ(r.record.map.at(2, 1), -2);
        EXPECT_EQ(r.record.minCount, -2);
    }
}

// Counts stored as whole numbers or 8-byte reals keep every digit, in both layouts: a count
// above 2^24 is not rounded to a neighbour a 4-byte real can hold.
TEST(NexusMapFile, LargeCountsKeepEveryDigit)
{
    for (Layout layout : {Layout::NxEntry, Layout::Entry}) {
        for (int type : {NX_INT32, NX_FLOAT64}) {
            Reading r;
            NexusMap map;
            map.layout = layout;
            map.d0 = 1;
            map.d1 = 3;
            map.type = type;
            const double v[3] = {16777217, 2147483647, -2147483647};
            map.value = [&](int, int j) { return v[j]; };
            r.run(map);
            ASSERT_TRUE(r.sink.shown.empty()) << r.sink.shown[0].text;
            EXPECT_EQ(r.record.map.at(1, 1), 16777217) << int(layout) << " " << type;
            EXPECT_EQ(r.record.map.at(1, 2), 2147483647) << int(layout) << " " << type;
            EXPECT_EQ(r.record.map.at(1, 3), -2147483647) << int(layout) << " " << type;
            EXPECT_EQ(r.record.maxCount, 2147483647);
        }
    }
}

TEST(NexusMapFile, EntryLayout)
{
    Reading r;
    r.record.mapTitle = "earlier title";
    NexusMap map;
    map.layout = Layout::Entry;
    map.type = NX_FLOAT64;
    map.d0 = 4;
    map.d1 = 6;
    r.run(map);
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.nx(), 4);
    EXPECT_EQ(r.record.map.at(4, 6), 3005);
    EXPECT_EQ(r.record.mapTitle, "earlier title");
    EXPECT_EQ(r.texts.Text2.substr(0, 6), "titr\r\n");
}

TEST(NexusMapFile, FailuresNameTheirStep)
{
    struct Case {
        const char* what;
        std::function<void(NexusMap&)> change;
        const char* step;
    };
    const Case cases[] = {
        {"no entry", [](NexusMap& m) { m.layout = Layout::None; }, "entry"},
        {"no title", [](NexusMap& m) { m.withTitle = false; }, "titre"},
        {"rank 3", [](NexusMap& m) { m.rank3 = true; }, "opendata"},
        {"characters", [](NexusMap& m) { m.type = NX_CHAR; }, "opendata"},
        {"not finite", [](NexusMap& m) { m.value = [](int i, int) { return i == 1 ? 1.0 / 0.0 : 1.0; }; }, "opendata"},
        {"beyond 32 bits", [](NexusMap& m) { m.type = NX_FLOAT64; m.layout = Layout::Entry; m.value = [](int, int) { return 3e9; }; }, "opendata"},
    };
    for (const Case& c : cases) {
        Reading r;
        r.record.resizeMap(7, 7);
        r.record.map.at(2, 2) = 5;
        NexusMap map;
        map.d0 = 3;
        map.d1 = 4;
        c.change(map);
        r.run(map);
        EXPECT_EQ(r.messages(), std::vector<std::string>{std::string("Erreur Nexus: ") + c.step}) << c.what;
        EXPECT_EQ(r.sink.shown[0].title, "") << c.what;
        EXPECT_EQ(r.texts.Text2, "") << c.what;
        EXPECT_EQ(r.record.minCount, kMinReset) << c.what;
        if (std::string(c.step) != "opendata" || std::string(c.what) == "rank 3" || std::string(c.what) == "characters") {
            EXPECT_EQ(r.record.nx(), 7) << c.what;
            EXPECT_EQ(r.record.map.at(2, 2), 5) << c.what;
        }
    }
    Reading missing;
    missing.record.mapPath = missing.folder.file("none.nxs");
    readMapFile(missing.record, missing.texts, missing.options, missing.sink);
    EXPECT_EQ(missing.messages(), std::vector<std::string>{"Erreur Nexus: open"});
    Reading notNexus;
    testsupport::writeFile(notNexus.folder.file("text.nex"), "just text\r\n");
    notNexus.record.mapPath = notNexus.folder.file("text.nex");
    readMapFile(notNexus.record, notNexus.texts, notNexus.options, notNexus.sink);
    EXPECT_EQ(notNexus.messages(), std::vector<std::string>{"Erreur Nexus: open"});
}

TEST(NexusMapFile, W8BReindexing)
{
    Reading r;
    NexusMap map;
    map.d0 = map.d1 = 128;
    map.value = [](int i, int j) { return i == 100 && j == 70 ? 1e6 : 1000.0 * i + j; };
    r.options.NEWW8B = true;
    r.run(map);
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.nx(), 256);
    EXPECT_EQ(r.record.ny(), 64);
    EXPECT_EQ(r.record.map.at(1, 1), 0);
    EXPECT_EQ(r.record.map.at(1, 64), 63);
    EXPECT_EQ(r.record.map.at(2, 1), 127);
    EXPECT_EQ(r.record.map.at(2, 64), 64);
    EXPECT_EQ(r.record.map.at(255, 1), 127000);
    EXPECT_EQ(r.record.map.at(256, 64), 127064);
    EXPECT_EQ(r.texts.Text2.substr(r.texts.Text2.size() - 20), "en  X= 202  et Y= 58");
    EXPECT_EQ(r.texts.Text5, "256");
    EXPECT_EQ(r.texts.Text9, "256");
    EXPECT_EQ(r.texts.Text7, "64");
    EXPECT_EQ(r.texts.Text11, "64");
}

TEST(NexusMapFile, W8BOnTheEntryLayoutIsReindexedToo)
{
    Reading r;
    NexusMap map;
    map.layout = Layout::Entry;
    map.type = NX_FLOAT64;
    map.d0 = map.d1 = 128;
    r.options.NEWW8B = true;
    r.run(map);
    ASSERT_TRUE(r.sink.shown.empty());
    EXPECT_EQ(r.record.map.at(2, 1), 127);
    EXPECT_EQ(r.record.map.at(255, 1), 127000);
}

TEST(NexusMapFile, SmallW8BRefused)
{
    for (auto [d0, d1] : {std::pair{127, 128}, std::pair{128, 100}}) {
        Reading r;
        NexusMap map;
        map.d0 = d0;
        map.d1 = d1;
        r.options.NEWW8B = true;
        r.run(map);
        EXPECT_EQ(r.messages(), std::vector<std::string>{"Erreur Nexus: W8B 128x128"});
        EXPECT_EQ(r.record.nx(), 0);
    }
}

TEST(NexusMapFile, RangeRequestsCompareWithTheDataSet)
{
    for (bool w8b : {false, true}) {
        Reading r;
        NexusMap map;
        map.d0 = map.d1 = 128;
        r.options.Option1 = false;
        r.options.NEWW8B = w8b;
        r.texts.Text9 = " 300";
        r.run(map);
        ASSERT_EQ(r.messages().size(), 1u);
        EXPECT_EQ(r.messages()[0],
                  "Pb : rang x demand\xE9 : 300 sup\xE9rieure au rang max disponible : 128.  On passe en automatique");
        EXPECT_EQ(r.texts.Text9, " 128");
        EXPECT_EQ(r.texts.Text5, " 128");
        EXPECT_EQ(r.record.nx(), w8b ? 256 : 128);
        EXPECT_EQ(r.texts.Text2.substr(0, 12), "Run 77 map\r\n");
    }
}

TEST(NexusMapFile, LongTitleShownWhole)
{
    Reading r;
    NexusMap map;
    map.d0 = map.d1 = 2;
    map.title = std::string(300, 'a');
    r.run(map);
    EXPECT_EQ(r.record.mapTitle.size(), 256u);
    EXPECT_EQ(r.texts.Text2.substr(0, 257), std::string(255, 'a') + "\r\n");
}
