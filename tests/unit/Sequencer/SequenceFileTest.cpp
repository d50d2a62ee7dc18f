// Timeline files: loading from the archive, failures that keep the loaded timeline, saving.
// Each TEST mounts its own fixture archive, in a working folder of its own.
#include "ArchiveFixture.h"
#include "Factory/rvJson.h"
#include "Sequencer/rvSequence.h"
#include "TestClasses.h"

#include <fstream>
#include <sstream>

namespace
{
std::map<std::string, std::string> Files()
{
    return {
        {"Data/seq/crlf.seq",
         SeqJson({ProbeJson("one", 0, 60), "{ \"Class\" : \"fxNoSuchClass\", \"Properties\" : {} }",
                  ProbeJson("two", 30, 120), ProbeJson("one", 10, 20)},
                 "\r\n")},
        {"Data/seq/bad.seq", "{ \"Items\" : [ " + ProbeJson("x", 0, 10) + ", { \"Class\" : "},
        {"Data/seq/array.seq", "[ 1, 2 ]"},
        {"Data/seq/empty.seq", ""},
        {"Data/seq/deep.seq", std::string(5000, '[')}, // past the JSON reader's nesting limit
        {"Data/seq/none.seq", "{ \"Items\" : [] }"},
    };
}
} // namespace

TEST(SequenceFile, LoadsCrlfFilesSkipsUnknownClassesAndFailsWithoutChanges)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, Files()));
    rvSequence seq(false);
    seq._fTime = 3.f;

    ASSERT_TRUE(seq.LoadSequence("./Data/seq/crlf.seq", true));
    ASSERT_EQ(seq.ItemCount(), 3);
    EXPECT_STREQ(seq.ItemLabel(0), "one");
    EXPECT_STREQ(seq.ItemLabel(1), "two");
    EXPECT_EQ(seq._apEffects[1]->_nStart, 30);
    EXPECT_EQ(seq.LastFrame(), 120);
    EXPECT_EQ(seq._fTime, 0.f);
    EXPECT_EQ(seq._sFile, "./Data/seq/crlf.seq");
    for (fxBase* fx : seq._apEffects)
    {
        EXPECT_EQ(fx->_eState, State_DemoStarted);
        EXPECT_EQ(fx->_pSequence, &seq);
    }
    EXPECT_EQ(seq.FindEffect("one"), seq._apEffects[0]); // duplicate names: the first one

    // Missing, empty, unparsable or not an object: the loaded timeline and its file name stay.
    const std::vector<fxBase*> before = seq._apEffects;
    for (const char* path : {"Data/seq/missing.seq", "Data/seq/empty.seq", "Data/seq/bad.seq",
                             "Data/seq/array.seq", "Data/seq/deep.seq"})
    {
        EXPECT_FALSE(seq.LoadSequence(path, true)) << path;
        EXPECT_EQ(seq._apEffects, before) << path;
        EXPECT_EQ(seq._sFile, "./Data/seq/crlf.seq") << path;
    }

    // Without reset the effects stay constructed only, and the time is kept.
    seq._fTime = 2.f;
    ASSERT_TRUE(seq.LoadSequence("Data/seq/crlf.seq", false));
    EXPECT_EQ(seq._apEffects[0]->_eState, State_DemoStoped);
    EXPECT_EQ(seq._fTime, 2.f);
    seq.Clear();
}

// A timeline that makes no effect: the one a run plays is refused (the timeline kept), another one
// loads empty (the editor fills it). No items are named as such; items all skipped are each named,
// and the refusal says that none could be made, whether the list was read in parts or whole.
TEST(SequenceFile, ATimelineThatMakesNoEffectIsNamed)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    std::map<std::string, std::string> files = Files();
    const std::string nope = "{ \"Class\" : \"fxNope\" }";
    files["Data/seq/skipped.seq"] = "{ \"Items\" : [ " + nope + ", 7 ] }";
    // A list the reader takes whole (an object of items).
    files["Data/seq/whole.seq"] = "{ \"Items\" : { \"a\" : " + nope + " } }";
    ASSERT_TRUE(rvTest::BuildArchive(dir, files));
    const struct
    {
        const char* pszName;
        std::string sRefused, sLoaded;
    } cases[] = {
        {"none", "morvane: error: timeline \"Data/seq/none.seq\" has no items: there is nothing to play\n",
         "morvane: warning: timeline \"Data/seq/none.seq\" has no items; it plays nothing\n"},
        {"skipped",
         "item 0: effect class \"fxNope\" is unknown; skipped\n"
         "morvane: warning: timeline \"Data/seq/skipped.seq\": item 1: 7 is not an effect (an object with "
         "\"Class\" "
         "and \"Properties\"); skipped\n"
         "morvane: error: timeline \"Data/seq/skipped.seq\": no item could be made (2 read, each named): "
         "there is "
         "nothing to play\n",
         "item 0: effect class \"fxNope\" is unknown; skipped\n"
         "morvane: warning: timeline \"Data/seq/skipped.seq\": item 1: 7 is not an effect (an object with "
         "\"Class\" "
         "and \"Properties\"); skipped\n"},
        {"whole",
         "item 0: effect class \"fxNope\" is unknown; skipped\n"
         "morvane: error: timeline \"Data/seq/whole.seq\": no item could be made (1 read, each named): there "
         "is "
         "nothing to play\n",
         "item 0: effect class \"fxNope\" is unknown; skipped\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string path = std::string("Data/seq/") + c.pszName + ".seq";
        const std::string sLead = "morvane: warning: timeline \"" + path + "\": ";
        rvSequence seq(false);
        ASSERT_TRUE(seq.LoadSequence("Data/seq/crlf.seq", true));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(seq.LoadSequence(path, true, true));
        std::string sSaid = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sSaid, c.sRefused[0] == 'i' ? sLead + c.sRefused : c.sRefused);
        EXPECT_EQ(seq.ItemCount(), 3);
        EXPECT_EQ(seq._sFile, "Data/seq/crlf.seq");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(seq.LoadSequence(path, true));
        sSaid = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sSaid, c.sLoaded[0] == 'i' ? sLead + c.sLoaded : c.sLoaded);
        EXPECT_EQ(seq.ItemCount(), 0);
        EXPECT_EQ(seq._sFile, path);
    }
}

namespace
{
std::string Probes(int n, int start, int end)
{
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
        items.push_back(ProbeJson("p" + std::to_string(i), start, end));
    return SeqJson(items);
}

// A probe whose window a key-frame driver on its attribute writes.
std::string DrivenProbeJson(int start, int end, const char* pszAttrib)
{
    return "{ \"Class\" : \"fxProbe\", \"Properties\" : { \"Name\" : \"driven\", \"Start\" : " +
           std::to_string(start) + ", \"End\" : " + std::to_string(end) +
           ", \"_apAttribDrivers\" : [ { \"_eType\" : 1, \"_attribName\" : \"" + pszAttrib +
           "\", \"_aKeys\" : [ { \"x\" : 0, \"y\" : 60 } ] } ] } }";
}
} // namespace

// A timeline whose effects are all made but none of which can ever play: the one a run plays is
// refused (the timeline left empty, its file name kept), the editor loads it. A window that never
// holds a time of a top-level timeline (reversed or empty, whatever drives its Start or End, or
// ending at or before 0) is named once per item, counted as the load's other faults; so is a
// window of a nested timeline that shows none of the times its items play at (its Start and End,
// Time Seek and TimeScale against their windows); a nested timeline plays nothing when none of
// its effects can. One effect that may play, a window a driver may move, or a nested timeline
// shown where an item plays (also run backwards, or started by a driven Time Seek) keep it.
TEST(SequenceFile, ATimelineWhereNoItemCanEverPlayIsRefused)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    const std::string nope = "{ \"Class\" : \"fxNope\" }";
    const std::map<std::string, std::string> files = {
        {"Data/seq/reversed.seq", Probes(100, 900, 10)},
        {"Data/seq/missing.seq",
         SeqJson({NestedJson("a", "Data/seq/no1.seq", 0, 60), NestedJson("b", "Data/seq/no2.seq", 0, 60)})},
        {"Data/seq/failing.seq", SeqJson({NestedJson("a", "Data/seq/unmade.seq", 0, 60)})},
        {"Data/seq/unmade.seq", SeqJson({nope, "7"})},
        {"Data/seq/hollow.seq", SeqJson({NestedJson("a", "Data/seq/none.seq", 0, 60)})},
        {"Data/seq/none.seq", "{ \"Items\" : [] }"},
        {"Data/seq/mixed.seq", SeqJson({nope, ProbeJson("r", 900, 10), "7", "null"})},
        {"Data/seq/before.seq", Probes(1000, -100, -10)},
        {"Data/seq/deep.seq", SeqJson({NestedJson("a", "Data/seq/reversed.seq", 0, 60),
                                       NestedJson("b", "Data/seq/hollow.seq", 0, 60), ProbeJson("e", 30, 30),
                                       ProbeJson("z", -5, 0)})},
        // Kept.
        {"Data/seq/one.seq",
         SeqJson({ProbeJson("r", 900, 10), ProbeJson("z", -60, 0), ProbeJson("f", 0, 1)})},
        {"Data/seq/driven.seq", SeqJson({DrivenProbeJson(900, 10, "End")})},
        // Nested windows that show none of their timelines: over items that end at or before the
        // times shown, that start after them (also run backwards, and at a faster scale: the local
        // time stops at the window's length), from a Time Seek past the nested end, and one level
        // further down.
        {"Data/seq/early.seq", SeqJson({ProbeJson("e1", -100, -10), ProbeJson("e2", -60, 0)})},
        {"Data/seq/second.seq", SeqJson({ProbeJson("s1", 0, 60), ProbeJson("s2", 30, 60)})},
        {"Data/seq/late.seq", SeqJson({ProbeJson("l1", 600, 900), ProbeJson("l2", 30, 30)})},
        {"Data/seq/beforezero.seq", SeqJson({NestedJson("a", "Data/seq/early.seq", 0, 60)})},
        {"Data/seq/short.seq",
         SeqJson({NestedJson("a", "Data/seq/late.seq", 0, 10), NestedJson("b", "Data/seq/late.seq", 20, 30),
                  NestedJson("c", "Data/seq/late.seq", 300, 310)})},
        {"Data/seq/fast.seq",
         SeqJson({NestedJson("a", "Data/seq/late.seq", 0, 10, ", \"Time Seek\" : 0.5, \"TimeScale\" : -2"),
                  NestedJson("b", "Data/seq/late.seq", 0, 60, ", \"TimeScale\" : 100")})},
        {"Data/seq/seekpast.seq",
         SeqJson({NestedJson("a", "Data/seq/second.seq", 0, 600, ", \"Time Seek\" : 100")})},
        {"Data/seq/nestedshort.seq", SeqJson({NestedJson("a", "Data/seq/short.seq", 0, 600)})},
        // Kept.
        {"Data/seq/drivenstart.seq", SeqJson({DrivenProbeJson(-100, -10, "Start")})},
        {"Data/seq/backwards.seq",
         SeqJson({NestedJson("a", "Data/seq/early.seq", 0, 60, ", \"TimeScale\" : -1")})},
        {"Data/seq/seekinside.seq",
         SeqJson({NestedJson("a", "Data/seq/second.seq", 0, 6, ", \"Time Seek\" : 0.95")})},
        {"Data/seq/drivenseek.seq",
         SeqJson(
             {NestedJson("a", "Data/seq/second.seq", 0, 600,
                         ", \"Time Seek\" : 100, \"_apAttribDrivers\" : [ { \"_eType\" : 1, "
                         "\"_attribName\" : \"Time Seek\", \"_aKeys\" : [ { \"x\" : 0, \"y\" : 0 } ] } ]")})},
        {"Data/seq/partly.seq",
         SeqJson({NestedJson("a", "Data/seq/late.seq", 0, 10), ProbeJson("p", 0, 10)})},
        // A window showing 0 s to 1 s of a timeline whose item starts one frame past that (kept: the
        // nested time is a sum of rounded steps, and may pass the last time shown by a frame's
        // time), or two (refused).
        {"Data/seq/onepast.seq", SeqJson({NestedJson("a", "Data/seq/from61.seq", 0, 60)})},
        {"Data/seq/from61.seq", SeqJson({ProbeJson("o", 61, 120)})},
        {"Data/seq/twopast.seq", SeqJson({NestedJson("a", "Data/seq/from62.seq", 0, 60)})},
        {"Data/seq/from62.seq", SeqJson({ProbeJson("t", 62, 120)})},
    };
    ASSERT_TRUE(rvTest::BuildArchive(dir, files));
    const struct
    {
        const char* pszName;
        const char* pszWhy;               // the refusal's count; null: the timeline plays
        std::vector<std::string> asNamed; // and what else it names
        bool bCausesFirst = false;        // all of it before the refusal, which follows from it
    } cases[] = {
        {"reversed",
         "100 read: 100 whose window never plays",
         {"item 0 (\"p0\", fxProbe): starts after it ends (Start 900, End 10 frames); it never plays",
          "99 more like it in the load"}},
        {"missing",
         "2 read: 2 nested timelines that play nothing",
         {"\"Data/seq/no1.seq\"", "\"Data/seq/no2.seq\""}},
        {"failing", "1 read: 1 nested timeline that plays nothing", {"\"fxNope\" is unknown"}, true},
        {"hollow",
         "1 read: 1 nested timeline that plays nothing",
         {"morvane: warning: timeline \"Data/seq/none.seq\" has no items; it plays nothing\n"},
         true},
        {"mixed",
         "4 read: 3 not made, 1 whose window never plays",
         {"item 1 (\"r\", fxProbe): starts after it ends (Start 900, End 10 frames); it never plays"}},
        {"before",
         "1000 read: 1000 whose window never plays",
         {"item 0 (\"p0\", fxProbe): ends at or before 0, where its timeline starts (Start -100, End -10 "
          "frames); it never plays",
          "999 more like it in the load"}},
        {"deep",
         "4 read: 2 whose window never plays, 2 nested timelines that play nothing",
         {"item 2 (\"e\", fxProbe): ends where it starts (Start 30, End 30 frames); it never plays",
          "item 3 (\"z\", fxProbe): ends at or before 0, where its timeline starts (Start -5, End 0 "
          "frames)"}},
        {"driven",
         "1 read: 1 whose window never plays",
         {"item 0 (\"driven\", fxProbe): starts after it ends (Start 900, End 10 frames); it never "
          "plays, nor does its driver on \"End\"\n"}},
        {"beforezero",
         "1 read: 1 whose window shows none of its nested timeline",
         {"timeline \"Data/seq/beforezero.seq\": item 0 (\"a\", fxSequence): its window (Start 0, End 60 "
          "frames, TimeScale 1) shows timeline \"Data/seq/early.seq\" only at 0 s, its end, where none of "
          "its items plays (they play from -1.66667 s to 0 s); it plays nothing\n"}},
        {"short",
         "3 read: 3 whose windows show none of their nested timelines",
         {"item 0 (\"a\", fxSequence): its window (Start 0, End 10 frames, TimeScale 1) shows timeline "
          "\"Data/seq/late.seq\" from 0 s to 0.166667 s, where none of its items plays (they play from "
          "10 s to 15 s); it plays nothing\n",
          "2 more like it in the load"}},
        {"fast",
         "2 read: 2 whose windows show none of their nested timelines",
         {"item 0 (\"a\", fxSequence): its window (Start 0, End 10 frames, TimeScale -2) shows timeline "
          "\"Data/seq/late.seq\" at 0.5 s and before, where none of its items plays (they play from "
          "10 s to 15 s)",
          "item 1 (\"b\", fxSequence)"}},
        {"seekpast",
         "1 read: 1 whose window shows none of its nested timeline",
         {"its window (Start 0, End 600 frames, TimeScale 1) shows timeline \"Data/seq/second.seq\" "
          "only at 1 s, its end, where none of its items plays (they play from 0 s to 1 s); it plays "
          "nothing\n"}},
        {"nestedshort",
         "1 read: 1 nested timeline that plays nothing",
         {"timeline \"Data/seq/short.seq\": item 0 (\"a\", fxSequence): its window"}},
        {"one", nullptr, {"item 1 (\"z\", fxProbe): ends at or before 0"}},
        {"drivenstart", nullptr, {}},
        {"backwards", nullptr, {}},
        {"seekinside", nullptr, {}},
        {"drivenseek", nullptr, {}},
        {"onepast", nullptr, {}},
        {"twopast",
         "1 read: 1 whose window shows none of its nested timeline",
         {"its window (Start 0, End 60 frames, TimeScale 1) shows timeline \"Data/seq/from62.seq\" from 0 s "
          "to 1 s, where none of its items plays (they play from 1.03333 s to 2 s); it plays nothing\n"}},
        {"partly",
         nullptr,
         {"morvane: warning: timeline \"Data/seq/partly.seq\": item 0 (\"a\", fxSequence): its window "
          "(Start 0, End 10 frames, TimeScale 1) shows timeline \"Data/seq/late.seq\" from 0 s to "
          "0.166667 s"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string path = std::string("Data/seq/") + c.pszName + ".seq";
        rvSequence seq(false);
        testing::internal::CaptureStderr();
        const bool loaded = seq.LoadSequence(path, true, true);
        const std::string sSaid = testing::internal::GetCapturedStderr();
        for (const std::string& sNamed : c.asNamed)
            EXPECT_NE(sSaid.find(sNamed), std::string::npos) << sNamed << "\n" << sSaid;
        if (!c.pszWhy)
        {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(sSaid.find("morvane: error:"), std::string::npos) << sSaid;
            if (c.asNamed.empty())
            {
                EXPECT_EQ(sSaid, "");
            }
            seq.Clear();
            continue;
        }
        EXPECT_FALSE(loaded);
        const size_t nRefusal =
            sSaid.find("morvane: error: timeline \"" + path + "\": no item can ever play (" + c.pszWhy +
                       "): there is nothing to play\n");
        EXPECT_NE(nRefusal, std::string::npos) << sSaid;
        for (const std::string& sNamed : c.asNamed)
            if (c.bCausesFirst)
            {
                EXPECT_LT(sSaid.find(sNamed), nRefusal) << sNamed << "\n" << sSaid;
            }
        EXPECT_EQ(seq.ItemCount(), 0);
        EXPECT_EQ(seq._sFile, "Data/seq");
        // The editor opens it to be mended.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(seq.LoadSequence(path, true));
        EXPECT_EQ(
            testing::internal::GetCapturedStderr().find("morvane: error: timeline \"" + path + "\": no item"),
            std::string::npos);
        EXPECT_EQ(seq._sFile, path);
        seq.Clear();
    }
}

// Each item's effect is made as the item is read; what the making says waits till the file has
// read whole: after what the reading says, and nothing of a file refused at its end.
TEST(SequenceFile, ItemsMadeAsTheyAreReadAreNamedOnlyOnceTheFileReads)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    const std::string unknown = "{ \"Class\" : \"fxNoSuchClass\", \"Properties\" : {} }";
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/crlf.seq", SeqJson({ProbeJson("one", 0, 60)})},
              {"Data/seq/late.seq",
               "{ \"Items\" : [ " + unknown + ", " + ProbeJson("x", 0, 10) + ", { \"a\" : } ] }"},
              {"Data/seq/twice.seq",
               "{ \"Items\" : [ " + ProbeJson("x", 0, 10) +
                   ", { \"Class\" : \"fxNoSuchClass\", \"Class\" : \"fxNoSuchClass\" } ] }"}}));
    rvSequence seq(false);
    ASSERT_TRUE(seq.LoadSequence("Data/seq/crlf.seq", true));
    const std::vector<fxBase*> before = seq._apEffects;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(seq.LoadSequence("Data/seq/late.seq", true));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "morvane: error: timeline \"Data/seq/late.seq\" is not valid JSON: line 1, column 156: Syntax error: "
        "value, object or array expected.\n");
    EXPECT_EQ(seq._apEffects, before);

    // A key written twice in an item is named before the item.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(seq.LoadSequence("Data/seq/twice.seq", true));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "morvane: warning: timeline \"Data/seq/twice.seq\": line 1, column 127: the key \"Class\" is written "
        "again in one object (first at line 1, column 100); the last one is used\n"
        "morvane: warning: timeline \"Data/seq/twice.seq\": item 1: effect class \"fxNoSuchClass\" is "
        "unknown; "
        "skipped\n");
    EXPECT_EQ(seq.ItemCount(), 1);
    seq.Clear();
}

TEST(SequenceFile, SaveWritesTheItemsInListOrder)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, Files()));
    rvSequence seq(false);
    ASSERT_TRUE(seq.LoadSequence("Data/seq/crlf.seq", true));
    ASSERT_TRUE(seq.SaveSequence("saved.seq"));
    Json::Value root;
    std::ifstream in("saved.seq");
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    ASSERT_EQ(root["Items"].size(), 3u);
    EXPECT_EQ(root["Items"][0]["Class"].asString(), "fxProbe");
    EXPECT_EQ(root["Items"][1]["Properties"]["Name"].asString(), "two");
    EXPECT_EQ(root["Items"][1]["Properties"]["End"].asInt(), 120);
    EXPECT_FALSE(seq.SaveSequence(dir.Path() + "/no/such/dir/x.seq"));
    seq.Clear();
}

namespace
{
// A probe that looks effects up by name as it is initialised, as effects that name a buffer or
// a source do.
class fxLookupProbe : public fxProbe
{
public:
    using fxProbe::fxProbe;
    void Init() override
    {
        _pFound = _pSequence->FindEffect("x");
        _pMissing = _pSequence->FindEffect("none");
    }
    static fxDescriptor* GetDescriptor()
    {
        static fxDescriptor* d = new fxDescriptor(fxBase::GetDescriptor(), "fxLookupProbe", &Create);
        return d;
    }
    static fxBase* Create(fxDescriptor* d) { return new fxLookupProbe(d); }
    fxBase* _pFound = nullptr;
    fxBase* _pMissing = nullptr;
};
} // namespace

// A load's Inits find an effect by name as a walk over the list would (the first of that name,
// the timeline's own order); after the load, a renamed effect is found by its new name.
TEST(SequenceFile, LookupsByNameDuringALoadFindTheFirstOfThatName)
{
    RegisterTestClasses();
    if (!Factory::_pInstance->FindDescriptor("fxLookupProbe"))
        Factory::_pInstance->Register(fxLookupProbe::GetDescriptor());
    std::istringstream text(SeqJson({ProbeJson("x", 0, 60),
                                     R"({"Class": "fxLookupProbe", "Properties": {"Name": "l", "End": 60}})",
                                     ProbeJson("x", 0, 60)}));
    Json::Value root;
    ASSERT_TRUE(rvJson::Parse(text, &root));
    rvSequence seq(false);
    seq.LoadItems(root, true);
    ASSERT_EQ(seq.ItemCount(), 3);
    const auto* lookup = static_cast<fxLookupProbe*>(seq._apEffects[1]);
    EXPECT_EQ(lookup->_pFound, seq._apEffects[0]);
    EXPECT_EQ(lookup->_pMissing, nullptr);
    seq._apEffects[0]->SetName("y"); // renamed in the editor
    EXPECT_EQ(seq.FindEffect("x"), seq._apEffects[2]);
    EXPECT_EQ(seq.FindEffect("y"), seq._apEffects[0]);
    seq.Clear();
}
