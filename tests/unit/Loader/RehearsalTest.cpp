// The rehearsal of a timeline behind the loading bar: its plan (which frames, which effects) and
// its play within a budget, on probe effects and the effects that set the stage.
#include "ArchiveFixture.h"
#include "Factory/AttribDesc.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/Factory.h"
#include "Factory/Drivers/rvVariable.h"
#include "Factory/rvJson.h"
#include "Loader/rvRehearsal.h"
#include "Sequencer/rvSequence.h"
#include "effects/fxCircle/fxCircle.h"
#include "../Sequencer/TestClasses.h"
#include "TestSupport.h"
#include "rvSceneDisplay.h"
#include "rvStop.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <type_traits>

namespace
{
// A timeline whose effects are loaded and stopped, as a load leaves the player's.
struct Timeline
{
    rvSequence seq{false};
    ~Timeline() { seq.Clear(); }
};

// A probe of a class of its own: its first frames meet other states than another class's. The
// class has a number, "Size": probes that differ in it are not copies of each other.
fxProbe* AddOfKind(Timeline& tl, const char* kind, int start, int end, const std::string& name,
                   float size = 0.f)
{
    // Held for the whole process, as the factory holds the registered classes' descriptors.
    static auto* s_kinds = new std::map<std::string, fxDescriptor*>();
    fxDescriptor*& d = (*s_kinds)[kind];
    if (!d)
    {
        d = new fxDescriptor(fxBase::GetDescriptor(), kind, &fxProbe::Create);
        d->Add(TYPE_FLOAT, "Size", rvOffsetOf<fxProbe>(&fxProbe::_fSize));
        d->Add(TYPE_STRING, "Text", rvOffsetOf<fxProbe>(&fxProbe::_sText));
    }
    fxProbe* p = static_cast<fxProbe*>(fxProbe::Create(d));
    p->_nStart = start;
    p->_nEnd = end;
    p->_sName = name;
    p->_fSize = size;
    tl.seq.AddEffect(p);
    p->SetState(State_DemoStarted);
    p->SetState(State_SequenceStarted);
    return p;
}

// A frame's effects by their index in the timeline (-1: an effect nested deeper), in list order.
std::vector<int> Indices(const rvSequence& seq, const rvRehearsal::Frame& frame)
{
    std::vector<int> indices;
    for (const fxBase* fx : frame.apItems)
    {
        const auto at = std::find(seq._apEffects.begin(), seq._apEffects.end(), fx);
        indices.push_back(at == seq._apEffects.end() ? -1 : int(at - seq._apEffects.begin()));
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

// The effects of the timeline at these indices, as a frame names them.
std::vector<const fxBase*> Items(const rvSequence& seq, std::vector<int> indices)
{
    std::vector<const fxBase*> items;
    for (int i : indices)
        items.push_back(seq._apEffects[size_t(i)]);
    std::sort(items.begin(), items.end());
    return items;
}

std::string Describe(const rvSequence& seq, const std::vector<rvRehearsal::Frame>& frames)
{
    std::string s;
    for (const rvRehearsal::Frame& f : frames)
    {
        s += std::to_string(f.fTime * 60.f) + ":";
        for (int i : Indices(seq, f))
            s += " " + std::to_string(i);
        s += "\n";
    }
    return s;
}

void ExpectFrames(const rvSequence& seq, const std::vector<rvRehearsal::Frame>& frames,
                  const std::vector<std::pair<float, std::vector<int>>>& expected)
{
    SCOPED_TRACE(Describe(seq, frames));
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_NEAR(frames[i].fTime * 60.f, expected[i].first, 1e-3f) << "frame " << i;
        EXPECT_EQ(Indices(seq, frames[i]), expected[i].second) << "frame " << i;
    }
}
} // namespace

// The rehearsal behind the loading bar plays what plays, each kind of first use once: the first
// effect of a kind to play is visited two frames into its window and, while it still fades in
// then, half a second in (at most its middle, a window that starts before 0 s counted from 0 s);
// what never plays, what is heard and what sets the stage get no visit of their own.
TEST(Rehearsal, VisitsTheFirstOfEachKindToPlay)
{
    RegisterTestClasses();
    Timeline tl;
    AddOfKind(tl, "kindA", 300, 900, "a late");               // 0: a kind met earlier by item 1
    AddOfKind(tl, "kindA", 60, 600, "a");                     // 1: frames 62 and 90
    AddOfKind(tl, "kindB", -120, -60, "before 0 s");          // 2: never plays
    AddOfKind(tl, "kindC", -60, 60, "across 0 s");            // 3: from 0 s: frames 2 and 30
    AddOfKind(tl, "kindD", 200, 200, "empty");                // 4
    fxProbe* music = AddOfKind(tl, "kindE", 0, 600, "music"); // 5
    music->_bSound = true;
    fxProbe* fadeless = AddOfKind(tl, "kindA", 400, 500, "a"); // 6: no fade-in: a kind of its own, one visit
    fadeless->_fFadeIn = 0.f;
    Json::Value camera;
    camera["Class"] = "fxCamera";
    camera["Properties"]["Name"] = "camera";
    camera["Properties"]["Start"] = 0;
    camera["Properties"]["End"] = 600;
    fxBase* stage = Factory::EffectFromJson(camera, "test");
    ASSERT_NE(stage, nullptr);
    tl.seq.AddEffect(stage); // 7
    ExpectFrames(tl.seq, rvRehearsal::MakePlan(tl.seq).aFirstUses,
                 {{2.f, {3}}, {30.f, {3}}, {62.f, {1}}, {90.f, {1}}, {402.f, {6}}});

    // A visit plays the effects it names and those that set the stage; the rest is stopped, and
    // what is heard is never started. The play head stays.
    // The camera draws into the current buffer's matrices: "Default", without GL.
    rvSceneDisplay::_pCurrentBuffer = &rvSceneDisplay::_DefaultBuffer;
    tl.seq._fTime = 7.f;
    tl.seq.RehearseAt(62.f / 60.f, Items(tl.seq, {1}));
    fxProbe* a = static_cast<fxProbe*>(tl.seq._apEffects[1]);
    fxProbe* late = static_cast<fxProbe*>(tl.seq._apEffects[0]);
    EXPECT_EQ(a->_eState, State_EffectStarted);
    EXPECT_NEAR(a->_fRenderedAt, 2.f / 60.f, 1e-5f);
    EXPECT_EQ(stage->_eState, State_EffectStarted) << "the stage is set in every visit";
    EXPECT_EQ(music->_eState, State_SequenceStarted);
    tl.seq.RehearseAt(402.f / 60.f, Items(tl.seq, {6}));
    EXPECT_EQ(fadeless->_eState, State_EffectStarted);
    EXPECT_EQ(a->_eState, State_SequenceStarted) << "left behind: stopped";
    EXPECT_EQ(a->Count("FxStop"), 1);
    EXPECT_EQ(late->_eState, State_SequenceStarted) << "its window holds the time, but it is not visited";
    EXPECT_EQ(late->_nRenders, 0);
    EXPECT_EQ(music->_nRenders, 0);
    EXPECT_EQ(music->Count("FxStart"), 0);
    EXPECT_FLOAT_EQ(tl.seq._fTime, 7.f);
    EXPECT_FALSE(tl.seq._bPlaying);
    tl.seq.Clear();
    rvSceneDisplay::_pCurrentBuffer = nullptr;
}

// The kind of a first use: the class and its switches, the fade-in, and the render target made
// current before it in the list while it starts.
TEST(Rehearsal, TellsKindsByTheTargetTheyDrawInto)
{
    RegisterTestClasses();
    Timeline tl;
    auto add = [&tl](const char* cls, int start, int end, bool clear)
    {
        Json::Value item;
        item["Class"] = cls;
        item["Properties"]["Name"] = std::string(cls) + std::to_string(start);
        item["Properties"]["Start"] = start;
        item["Properties"]["End"] = end;
        if (std::string(cls) == "fxBufferDisplay") item["Properties"]["Clear"] = clear;
        fxBase* fx = Factory::EffectFromJson(item, "test");
        tl.seq.AddEffect(fx);
        return fx;
    };
    AddOfKind(tl, "kindA", 0, 60, "a in Default");            // 0
    add("fxBufferDisplay", 60, 240, true);                    // 1
    AddOfKind(tl, "kindA", 60, 120, "a in a buffer");         // 2
    AddOfKind(tl, "kindA", 120, 180, "a in the same buffer"); // 3
    add("fxBufferDefault", 180, 240, false);                  // 4
    AddOfKind(tl, "kindA", 180, 240, "a back in Default");    // 5
    add("fxBufferDisplay", 240, 300, false);                  // 6
    AddOfKind(tl, "kindA", 240, 300, "a in a buffer kept");   // 7
    std::map<const fxBase*, std::string> keys;
    const rvRehearsal::Plan plan = rvRehearsal::MakePlan(tl.seq, &keys);
    auto key = [&](int i) { return keys[tl.seq._apEffects[size_t(i)]]; };
    EXPECT_EQ(key(2), key(3));
    EXPECT_NE(key(0), key(2));
    EXPECT_EQ(key(0), key(5));
    EXPECT_NE(key(2), key(7)) << "a buffer cleared or not";
    ExpectFrames(tl.seq, rvRehearsal::MakePlan(tl.seq).aFirstUses,
                 {{2.f, {0}}, {30.f, {0}}, {62.f, {2}}, {90.f, {2}}, {242.f, {7}}, {270.f, {7}}});
}

// The other effects of a kind met before are followed up after the first uses: each gets the frame
// two frames into its window (shared by what starts with it), for a loading pass to play while its
// budget lasts, the frames where most effects start first; what never plays and what copies an
// effect met before (its numbers too) gets none.
TEST(Rehearsal, FollowsUpTheOtherEffectsOfAKind)
{
    Timeline tl;
    AddOfKind(tl, "kindA", 60, 600, "a", 1.f);                            // 0: the kind's first use
    AddOfKind(tl, "kindA", 120, 600, "a again", 2.f);                     // 1
    AddOfKind(tl, "kindB", 120, 600, "b", 1.f);                           // 2: a kind of its own
    AddOfKind(tl, "kindA", 120, 300, "a beside it", 3.f);                 // 3: shares item 1's frame
    AddOfKind(tl, "kindA", -120, -60, "a before 0 s", 4.f);               // 4: never plays
    fxProbe* late = AddOfKind(tl, "kindA", 300, 600, "a late", 5.f);      // 5
    AddOfKind(tl, "kindA", 90, 600, "a alone, earlier", 6.f);             // 6: after the frame of two
    AddOfKind(tl, "kindA", 400, 600, "a copy of 0", 1.f);                 // 7: copies...
    fxProbe* copy = AddOfKind(tl, "kindA", 420, 600, "a copy of 5", 5.f); // 8
    AddOfKind(tl, "kindA", 440, 460, "a copy of 6", 6.f);                 // 9: ...their windows aside
    AddOfKind(tl, "kindA", 480, 600, "a copy of 4", 4.f);                 // 10: 4 never played: not a copy
    fxProbe* other = AddOfKind(tl, "kindA", 540, 600, "5 driven otherwise", 5.f); // 11
    // The same keys (each key has an id of its own) on 5 and 8, another value on 11.
    auto drive = [](fxProbe* fx, float value)
    {
        AttribDesc* size = fx->_pDescriptor->FindAttrib("Size");
        static_cast<KeyFrameDriver*>(fx->SetDriver(size, NoneDriver::DRIVER_KEYFRAME))->AddKey(1.f, value);
    };
    drive(late, 2.f);
    drive(copy, 2.f);
    drive(other, 3.f);
    ASSERT_NE(static_cast<KeyFrameDriver*>(late->_apAttribDrivers[0])->_aKeys[0]._nId,
              static_cast<KeyFrameDriver*>(copy->_apAttribDrivers[0])->_aKeys[0]._nId);
    const rvRehearsal::Plan plan = rvRehearsal::MakePlan(tl.seq);
    ExpectFrames(tl.seq, plan.aFirstUses, {{62.f, {0}}, {90.f, {0}}, {122.f, {2}}, {150.f, {2}}});
    ExpectFrames(tl.seq, plan.aFollowUps,
                 {{122.f, {1, 3}}, {92.f, {6}}, {302.f, {5}}, {482.f, {10}}, {542.f, {11}}});
}

// A string tells kinds and copies apart by its number among the plan's strings: a caption's long
// text is not copied into the keys (2,000 captions of 75,000 bytes made 900 MB of them), and texts
// that differ in their last byte alone are still told apart.
TEST(Rehearsal, KeysTellLongTextsApartWithoutHoldingThem)
{
    Timeline tl;
    const std::string text(100000, 'a');
    std::string other = text;
    other.back() = 'b';
    fxProbe* a = AddOfKind(tl, "kindA", 60, 600, "a");
    fxProbe* copy = AddOfKind(tl, "kindA", 60, 600, "a copy");
    fxProbe* sized = AddOfKind(tl, "kindA", 60, 600, "a's text, another size", 2.f);
    fxProbe* last = AddOfKind(tl, "kindA", 60, 600, "another last byte");
    a->_sText = copy->_sText = sized->_sText = text;
    last->_sText = other;
    std::map<const fxBase*, std::string> keys;
    const rvRehearsal::Plan plan = rvRehearsal::MakePlan(tl.seq, &keys);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[a], keys[copy]);
    EXPECT_EQ(keys[a], keys[sized]);
    EXPECT_NE(keys[a], keys[last]);
    for (const auto& [fx, key] : keys)
        EXPECT_LT(key.size(), 1000u) << fx->_sName;
    // The copy meets nothing new; the other size is followed up, the other text is a kind of its own.
    ExpectFrames(tl.seq, plan.aFirstUses, {{62.f, {0, 3}}, {90.f, {0, 3}}});
    ExpectFrames(tl.seq, plan.aFollowUps, {{62.f, {2}}});
    rvRehearsal::KeyTexts texts;
    EXPECT_EQ(rvRehearsal::CopyKey(a, texts), rvRehearsal::CopyKey(copy, texts));
    EXPECT_NE(rvRehearsal::CopyKey(a, texts), rvRehearsal::CopyKey(last, texts));
    EXPECT_LT(rvRehearsal::CopyKey(a, texts).size(), 1000u);
}

namespace
{
// An effect of the copy-key test: a number, a count, a switch and a text of its own.
class fxKeyed : public fxBase
{
public:
    explicit fxKeyed(fxDescriptor* d) : fxBase(d) {}
    static fxBase* Create(fxDescriptor* d) { return new fxKeyed(d); }
    float _fSize = 0.f;
    int _nCount = 0;
    bool _bOn = false;
    std::string _sText;
};

// Two classes of keyed effects: "kind", whose "Size" comes first, and one without "Size" whose
// name is "kind" followed by a number's tag and the bytes of a "Size" value ("1234"): a class name
// that did not end where its count says would run on into the values after it.
const std::array<fxDescriptor*, 2>& KeyedClasses()
{
    // Held for the whole process, as the factory holds the registered classes' descriptors.
    static const std::array<fxDescriptor*, 2> s_classes = []
    {
        std::array<fxDescriptor*, 2> classes{};
        const char* const names[2] = {"kind", "kindf1234"};
        for (int i = 0; i < 2; ++i)
        {
            fxDescriptor* d = new fxDescriptor(fxBase::GetDescriptor(), names[i], &fxKeyed::Create);
            if (i == 0) d->Add(TYPE_FLOAT, "Size", rvOffsetOf<fxKeyed>(&fxKeyed::_fSize));
            d->Add(TYPE_INT, "Count", rvOffsetOf<fxKeyed>(&fxKeyed::_nCount));
            d->Add(TYPE_BOOL, "On", rvOffsetOf<fxKeyed>(&fxKeyed::_bOn));
            d->Add(TYPE_STRING, "Text", rvOffsetOf<fxKeyed>(&fxKeyed::_sText));
            classes[size_t(i)] = d;
        }
        return classes;
    }();
    return s_classes;
}

// The number whose four bytes are "1234", as the second class's name ends.
float NumberSpelling1234()
{
    float f;
    std::memcpy(&f, "1234", sizeof f);
    return f;
}

float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A key-frame driver's numbers whose bytes spell the marks of its key: one without keys and with
// parameters (kParamSpelt, kParamSpelt2) writes the bytes one with the key (kTimeSpelt, kValueSpelt)
// begins with, but for how many keys each has.
const float kTimeSpelt = FromBits(0x3f800066), kValueSpelt = FromBits(0x3f806600);
const float kParamSpelt = FromBits(0x003f8000), kParamSpelt2 = FromBits(0x00663f80);

// A keyed effect loaded from properties drawn from small sets (so that equal effects are common):
// its values, and up to two drivers of any type on its numbers, each with a few settings drawn.
fxBase* RandomKeyed(std::mt19937& rng)
{
    const auto pick = [&rng](auto... values)
    {
        const std::array<std::common_type_t<decltype(values)...>, sizeof...(values)> all{values...};
        return all[rng() % all.size()];
    };
    fxDescriptor* d = KeyedClasses()[rng() % 2];
    const bool sized = d == KeyedClasses()[0];
    Json::Value p(Json::objectValue);
    // Where and when it plays: no part of what it is.
    p["Name"] = "item " + std::to_string(rng() % 1000);
    p["Start"] = int(rng() % 3);
    p["End"] = int(600 + rng() % 3);
    p["FadeIn"] = pick(0.0, 1.0, 2.0);
    p["FadeOut"] = pick(0.0, 1.0, 2.0);
    // What it is.
    if (sized) p["Size"] = pick(0.5, 2.0, double(NumberSpelling1234()));
    p["Count"] = pick(0, 3);
    p["On"] = pick(false, true);
    p["Text"] = pick("", "a");
    p["TimeScale"] = pick(1.0, 2.0);
    p["Debug"] = pick(false, true);
    std::vector<std::string> drivable = {"Count", "On", "TimeScale", "FadeIn"};
    if (sized) drivable.push_back("Size");
    Json::Value& drivers = p["_apAttribDrivers"] = Json::Value(Json::arrayValue);
    for (unsigned n = rng() % 3; n > 0; --n)
    {
        const size_t at = rng() % drivable.size();
        Json::Value driver(Json::objectValue);
        const int type = int(1 + rng() % 7);
        driver["_eType"] = type;
        driver["_attribName"] = drivable[at];
        drivable.erase(drivable.begin() + std::ptrdiff_t(at));
        driver["_fMin"] = pick(0.0, 1.0);
        driver["_fPhase"] = pick(0.0, 0.25);
        switch (type)
        {
        case NoneDriver::DRIVER_KEYFRAME:
        {
            driver["_eInterpolation"] = pick(1, 2);
            Json::Value& keys = driver["_aKeys"] = Json::Value(Json::arrayValue);
            for (unsigned k = rng() % 3; k > 0; --k)
            {
                Json::Value key(Json::objectValue);
                key["x"] = double(keys.size()) + pick(0.0, 0.5, double(kTimeSpelt));
                key["y"] = pick(0.0, 1.0, double(kValueSpelt));
                keys.append(key);
            }
            driver["_fParams"][0] = pick(0.0, 1.0, double(kParamSpelt));
            driver["_fParams"][1] = pick(0.0, double(kParamSpelt2));
            break;
        }
        case NoneDriver::DRIVER_SINUS:
            driver["_Count"] = pick(1, 2);
            driver["_Period"][0] = pick(2.0, 3.0);
            break;
        case NoneDriver::DRIVER_TRIANGLE:
            driver["_fSymmetry"] = pick(0.5, 1.0);
            break;
        case NoneDriver::DRIVER_NOISE:
            driver["_nOctaves"] = pick(2, 4);
            break;
        case NoneDriver::DRIVER_EXPRESSION:
        {
            // "x*a" with a = 1 and a = 5 are two curves, and "x*a+b" with a = 1, b = 5 and with
            // b = 1, a = 5 (stored in that order) too. A formula that does not compile keeps the
            // variables stored with it, any number of them, whatever their names.
            const std::string text = pick("x", "x*a", "x+b", "x*a+b", "x*(");
            driver["_sExpression"] = text;
            std::vector<std::string> names;
            if (text == "x*a") names = {"a"};
            if (text == "x+b") names = {"b"};
            if (text == "x*a+b")
                names = pick(0, 1) ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"b", "a"};
            if (text == "x*(")
                for (unsigned n = rng() % 3; n > 0; --n)
                    names.push_back(pick("a", "b"));
            driver["nVarCount"] = int(names.size());
            driver["Vars"] = Json::Value(Json::arrayValue);
            for (const std::string& name : names)
            {
                Json::Value var(Json::objectValue);
                var["name"] = name;
                var["value"] = pick(1.0, 5.0);
                driver["Vars"].append(var);
            }
            break;
        }
        case NoneDriver::DRIVER_BASS:
            driver["_bLeftChan"] = pick(false, true);
            break;
        case NoneDriver::DRIVER_VARIABLE:
            driver["_sVarName"] = pick("level", "beat");
            break;
        default:
            break;
        }
        drivers.append(driver);
    }
    fxBase* fx = d->_pfnCreate(d);
    fx->LoadValues(p, "test");
    fx->LoadDrivers(p, "test");
    return fx;
}

// Effects drawn by RandomKeyed; what their loads say (a formula that does not compile is named)
// is kept from the test's output.
std::vector<std::unique_ptr<fxBase>> RandomKeyedEffects(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::unique_ptr<fxBase>> effects;
    testing::internal::CaptureStderr();
    for (size_t i = 0; i < n; ++i)
        effects.emplace_back(RandomKeyed(rng));
    testing::internal::GetCapturedStderr();
    return effects;
}

// An effect as a save writes it, but for what its copies do elsewhere: its name, window and fades,
// and its keys' ids.
std::string SavedButWhereAndWhen(fxBase* fx)
{
    Json::Value json;
    Factory::EffectToJson(fx, json);
    Json::Value& p = json["Properties"];
    for (const char* place : {"Name", "Start", "End", "FadeIn", "FadeOut"})
        p.removeMember(place);
    for (Json::Value& driver : p["_apAttribDrivers"])
        for (Json::Value& key : driver["_aKeys"])
            key.removeMember("z");
    return Json::writeString(Json::StreamWriterBuilder(), json);
}
} // namespace

// An effect's copy key holds all it saves but where and when it plays: effects share a key exactly
// when their saves are the same but for their names, windows, fades and keys' ids. Thousands of
// effects of values and drivers drawn from small sets, every two compared: their numbers (those of
// two classes, one named as the other's name and a number run on), their switches, counts and
// texts, their drivers' settings, keys (how many) and the variables of their formulas ("x*a" with
// a = 1 and with a = 5 are two curves, and were one key; so are a formula's variables of other
// names with the same values).
TEST(Rehearsal, CopyKeysAreEqualExactlyWhenTheSavesAre)
{
    RegisterTestClasses(); // fxBase's attributes
    const std::vector<std::unique_ptr<fxBase>> effects = RandomKeyedEffects(20000, 20261214u);
    rvRehearsal::KeyTexts texts; // numbers the effects' strings: they live as long
    std::map<std::string, size_t> bySave, byKey;
    size_t same = 0, driven = 0, failures = 0;
    for (size_t i = 0; i < effects.size() && failures < 5; ++i)
    {
        fxBase* fx = effects[i].get();
        const std::string saved = SavedButWhereAndWhen(fx), key = rvRehearsal::CopyKey(fx, texts);
        const auto [save, newSave] = bySave.emplace(saved, i);
        const auto [copy, newKey] = byKey.emplace(key, i);
        if (newSave != newKey)
        {
            ++failures;
            const size_t other = newSave ? copy->second : save->second;
            ADD_FAILURE() << (newSave ? "one key, two saves:\n" : "one save, two keys:\n")
                          << SavedButWhereAndWhen(effects[other].get()) << saved;
        }
        if (!newSave)
        {
            ++same;
            driven += !fx->_apAttribDrivers.empty();
        }
    }
    // Equal effects came up often, driven ones too.
    EXPECT_GT(same, 2000u);
    EXPECT_GT(driven, 500u);
}

// A driver's key ends where its own bytes say (a list's where its count says): none is the start
// of another's, whatever the bytes of the numbers after a list spell. Drivers drawn as above,
// numbers whose bytes spell a key's marks among them, and formulas that do not compile, which keep
// the variables stored with them, however many.
TEST(Rehearsal, NoDriverKeyIsTheStartOfAnother)
{
    RegisterTestClasses();
    const std::vector<std::unique_ptr<fxBase>> effects = RandomKeyedEffects(20000, 1214u);
    rvRehearsal::KeyTexts texts;
    std::map<std::string, NoneDriver*> keys; // sorted: a key that starts others comes right before them
    for (const std::unique_ptr<fxBase>& fx : effects)
        for (NoneDriver* driver : fx->_apAttribDrivers)
        {
            std::string key;
            driver->AppendKey(key, texts);
            keys.emplace(key, driver);
        }
    EXPECT_GT(keys.size(), 1000u);
    const auto saved = [](NoneDriver* driver)
    {
        Json::Value json;
        driver->Save(json);
        return Json::writeString(Json::StreamWriterBuilder(), json);
    };
    size_t failures = 0;
    for (auto it = keys.begin(), next = std::next(it); next != keys.end() && failures < 5; it = next++)
        if (next->first.compare(0, it->first.size(), it->first) == 0)
        {
            ++failures;
            ADD_FAILURE() << "a driver's key starts another's:\n" << saved(it->second) << saved(next->second);
        }
}

// Visits less than a frame apart share a frame; a frame and a half or more apart, each has its own.
TEST(Rehearsal, MergesVisitsWithinAFrame)
{
    struct Case
    {
        int startB, endB;
        std::vector<std::pair<float, std::vector<int>>> expected;
    };
    // Item 0 (kindA, 60..600) is visited at frames 62 and 90.
    const Case cases[] = {
        {62, 63, {{62.f, {0, 1}}, {90.f, {0}}}},                // 62.5: half a frame after 62
        {61, 63, {{62.f, {0, 1}}, {90.f, {0}}}},                // 62: the same time
        {63, 64, {{62.f, {0}}, {63.5f, {1}}, {90.f, {0}}}},     // 63.5: a frame and a half after
        {61, 64, {{62.f, {0, 1}}, {90.f, {0}}}},                // 62.5 (its middle) twice
        {62, 66, {{62.f, {0}}, {64.f, {1}}, {90.f, {0}}}},      // 64: two frames after
        {88, 600, {{62.f, {0}}, {90.f, {0, 1}}, {118.f, {1}}}}, // 90: the same time as item 0's second
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.startB) + ".." + std::to_string(c.endB));
        Timeline tl;
        AddOfKind(tl, "kindA", 60, 600, "a");
        AddOfKind(tl, "kindB", c.startB, c.endB, "b");
        ExpectFrames(tl.seq, rvRehearsal::MakePlan(tl.seq).aFirstUses, c.expected);
    }
}

// Every attribute that chooses a program, a blend or a target tells kinds apart: the size of the
// buffer drawn into, the export colour of the vector display's look, "Debug"; numbers that choose
// none (a back colour, a thickness) do not, nor make a copy an effect of its own.
TEST(Rehearsal, TellsKindsByTheSizeOfTheirBufferTheirLookAndDebug)
{
    RegisterTestClasses();
    struct Case
    {
        const char* what;
        const char* stageClass; // before each of the two effects, each in its own window
        const char* attribute;
        Json::Value first, second;
        bool apart;
    };
    const Case cases[] = {
        {"buffers of two sizes", "fxBufferDisplay", "SizeUnit.y", 1.0, 0.5, true},
        {"buffers of two back colours", "fxBufferDisplay", "BackColor.r", 0.0, 0.2, false},
        {"looks of two export colours", "fxVectorDisplay", "Export Color", 0, 1, true},
        {"looks of two thicknesses", "fxVectorDisplay", "Thickness Factor", 1.0, 2.0, false},
        {"Debug on the second effect", nullptr, "Debug", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Timeline tl;
        for (int i = 0; i < 2; ++i)
        {
            const Json::Value& value = i == 0 ? c.first : c.second;
            if (c.stageClass)
            {
                Json::Value stage;
                stage["Class"] = c.stageClass;
                stage["Properties"]["Name"] = "stage" + std::to_string(i);
                stage["Properties"]["Start"] = 60 * i;
                stage["Properties"]["End"] = 60 * i + 60;
                stage["Properties"][c.attribute] = value;
                fxBase* fx = Factory::EffectFromJson(stage, "test");
                ASSERT_NE(fx, nullptr);
                tl.seq.AddEffect(fx);
            }
            fxProbe* probe = AddOfKind(tl, "kindA", 60 * i, 60 * i + 60, "a" + std::to_string(i));
            if (!c.stageClass) probe->_bDebug = value.asBool();
        }
        const int a = c.stageClass ? 1 : 0, b = c.stageClass ? 3 : 1; // the two effects
        const rvRehearsal::Plan plan = rvRehearsal::MakePlan(tl.seq);
        if (c.apart)
            ExpectFrames(tl.seq, plan.aFirstUses, {{2.f, {a}}, {30.f, {a}}, {62.f, {b}}, {90.f, {b}}});
        else
            ExpectFrames(tl.seq, plan.aFirstUses, {{2.f, {a}}, {30.f, {a}}});
        EXPECT_TRUE(plan.aFollowUps.empty()) << "a first use, or a copy of one";
    }
}

namespace
{
// The clock of a rehearsal's budget, moved by the probes' Render: each frame item costs a second.
double s_fClock = 0.0;
int s_nRendersToStop = 0; // a stop is asked for once this many renders are done (0: never)
int s_nRenders = 0;
void CostASecond()
{
    s_fClock += 1.0;
    if (++s_nRenders == s_nRendersToStop) rvStop::pfnLoadingCheck = [] { return true; };
}
} // namespace

// The budget and the stop request end a rehearsal between two frames and between two effects of a
// frame: a frame of many heavy effects does not run on past them.
TEST(Rehearsal, BudgetAndStopEndAFrameBetweenItsEffects)
{
    struct Case
    {
        const char* what;
        double budget;
        int stopAfter; // renders
        int renders;
    };
    const Case cases[] = {
        {"the whole plan within the budget", 100.0, 0, 10},
        {"the budget spent after three effects", 2.5, 0, 3},
        {"a stop asked for after two effects", 100.0, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rvStop::Reset();
        s_fClock = 0.0;
        s_nRenders = 0;
        s_nRendersToStop = c.stopAfter;
        Timeline tl;
        // Five kinds starting together, each fading in: two frames of five effects.
        for (const char* kind : {"kindA", "kindB", "kindC", "kindD", "kindE"})
            AddOfKind(tl, kind, 0, 600, kind)->_pfnOnRender = &CostASecond;
        const rvRehearsal::Plan plan = rvRehearsal::MakePlan(tl.seq);
        ASSERT_EQ(plan.aFirstUses.size(), 2u);
        rvRehearsal::Player player;
        player.fBudget = c.budget;
        player.pfnClock = [] { return s_fClock; };
        int ends = 0;
        player.pfnEndFrame = [&ends](float) { return ++ends > 0; };
        const size_t begun = rvRehearsal::Play(tl.seq, plan, player);
        EXPECT_EQ(s_nRenders, c.renders);
        EXPECT_EQ(begun, c.renders == 10 ? 2u : 1u) << "no frame begun past the budget or a stop";
        EXPECT_EQ(ends, int(begun)) << "each frame begun is ended";
        rvStop::pfnLoadingCheck = nullptr;
        rvStop::Reset();
    }
}

// Planning looks at the stop request as it goes: a stop asked for gives an empty plan.
TEST(Rehearsal, PlanningEndsAtAStop)
{
    Timeline tl;
    for (int i = 0; i < 600; ++i)
        AddOfKind(tl, i % 2 ? "kindA" : "kindB", i, i + 60, "p", float(i));
    rvStop::Reset();
    rvStop::pfnLoadingCheck = [] { return true; };
    const rvRehearsal::Plan plan = rvRehearsal::MakePlan(tl.seq);
    rvStop::pfnLoadingCheck = nullptr;
    rvStop::Reset();
    EXPECT_TRUE(plan.bStopped);
    EXPECT_TRUE(plan.aFirstUses.empty());
    EXPECT_TRUE(plan.aFollowUps.empty());
    EXPECT_FALSE(rvRehearsal::MakePlan(tl.seq).bStopped);
}

// The effects of a nested timeline are planned as the timeline's own, at the time of the outer
// timeline their start comes at (the nested timeline effect's time scale and "Time Seek"), and are
// rehearsed as a rehearsal plays: an effect heard inside it stays stopped.
TEST(Rehearsal, PlansAndRehearsesTheEffectsOfANestedTimeline)
{
    RegisterTestClasses();
    struct Case
    {
        const char* what;
        float scale, seek;
        float first, settled; // frames of the outer timeline
        float renderedAt;     // the inner effect's local time in the second frame
    };
    const Case cases[] = {
        {"at its pace", 1.f, 0.f, 92.f, 120.f, 0.5f},
        {"twice as fast, from a quarter second", 2.f, 0.25f, 69.5f, 97.5f, 1.f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rvTest::TempWorkDir dir;
        ASSERT_TRUE(rvTest::BuildArchive(
            dir,
            {{"Data/seq/inner.seq", SeqJson({ProbeJson("heard", 0, 600), ProbeJson("inner", 30, 600)})}}));
        Timeline tl;
        Json::Value root;
        std::istringstream text(SeqJson({NestedJson("part", "Data/seq/inner.seq", 60, 600)}));
        ASSERT_TRUE(rvJson::Parse(text, &root, nullptr));
        tl.seq.LoadItems(root, false);
        ASSERT_EQ(tl.seq._apEffects.size(), 1u);
        auto* part = static_cast<fxSequence*>(tl.seq._apEffects[0]);
        part->_fTimeScale = c.scale;
        part->_fTimeSeek = c.seek;
        part->SetState(State_DemoStarted);
        ASSERT_EQ(part->_Sequence._apEffects.size(), 2u);
        auto* heard = static_cast<fxProbe*>(part->_Sequence._apEffects[0]);
        auto* inner = static_cast<fxProbe*>(part->_Sequence._apEffects[1]);
        heard->_bSound = true;

        const rvRehearsal::Plan plan = rvRehearsal::MakePlan(tl.seq);
        ASSERT_EQ(plan.aFirstUses.size(), 2u) << "the inner effect's first use, fading in";
        for (size_t i = 0; i < 2; ++i)
        {
            std::vector<const fxBase*> expected{part, inner};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(plan.aFirstUses[i].apItems, expected) << "with the timeline effect it is nested in";
        }
        EXPECT_NEAR(plan.aFirstUses[0].fTime * 60.f, c.first, 1e-3f);
        EXPECT_NEAR(plan.aFirstUses[1].fTime * 60.f, c.settled, 1e-3f);
        EXPECT_TRUE(plan.aFollowUps.empty());

        rvRehearsal::Player player;
        player.pfnClock = [] { return 0.0; };
        EXPECT_EQ(rvRehearsal::Play(tl.seq, plan, player), 2u);
        EXPECT_EQ(inner->_nRenders, 2);
        EXPECT_NEAR(inner->_fRenderedAt, c.renderedAt, 1e-4f) << "the nested timeline at the planned time";
        EXPECT_EQ(heard->Count("FxStart"), 0) << "what is heard stays stopped";
        EXPECT_EQ(heard->_nRenders, 0);
        part->SetState(State_DemoStoped);
    }
}

// What a rehearsal's frames change besides the effects' states is put back: attribute values,
// published values (those still published: one let go meanwhile is left alone), rand()'s sequence.
TEST(Rehearsal, KeeperPutsBackValuesPublishedValuesAndRand)
{
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    Timeline tl;
    fxProbe* probe = AddOfKind(tl, "kindA", 0, 60, "a", 1.5f);
    rvVariable published("published");
    published._fValue = 1.f;
    auto* letGo = new rvVariable("let go");
    {
        rvRehearsal::Keeper keeper(tl.seq);
        probe->_fSize = 9.f; // as the frames' drivers write
        published._fValue = 5.f;
        delete letGo;
        for (int i = 0; i < 5; ++i)
            std::rand();
        keeper.PutBack();
    }
    EXPECT_EQ(probe->_fSize, 1.5f);
    EXPECT_EQ(published._fValue, 1.f);
    EXPECT_EQ(std::rand(), expected);
}

// Values an effect keeps apart and has not made (a circle's Array) are not kept: put back, what the
// frames made of them is let go, and those an effect had made come back as they were.
TEST(Rehearsal, KeeperLeavesUnmadeValuesApartUnmade)
{
    fxDescriptor* d = fxCircle::RegisterAttributes();
    Timeline tl;
    auto* plain = static_cast<fxCircle*>(fxCircle::Create(d));
    auto* filled = static_cast<fxCircle*>(fxCircle::Create(d));
    for (fxCircle* c : {plain, filled})
    {
        tl.seq.AddEffect(c);
        c->SetState(State_DemoStarted);
    }
    const AttribDesc* x = d->FindAttrib("Array[2].Pos.x");
    const AttribDesc* radius = d->FindAttrib("Radius");
    ASSERT_TRUE(x && radius);
    x->SetFloat(filled, 4.f);
    ASSERT_TRUE(filled->HoldsArray());
    ASSERT_FALSE(plain->HoldsArray());
    {
        rvRehearsal::Keeper keeper(tl.seq);
        for (fxCircle* c : {plain, filled})
        {
            x->SetFloat(c, 9.f); // as a driver of the element would
            radius->SetFloat(c, 3.f);
        }
        keeper.PutBack();
    }
    EXPECT_FALSE(plain->HoldsArray());
    EXPECT_EQ(x->GetFloat(plain), 0.f);
    EXPECT_EQ(x->GetFloat(filled), 4.f);
    EXPECT_EQ(radius->GetFloat(plain), 10.f);
    EXPECT_EQ(radius->GetFloat(filled), 10.f);
}
