/*
 * Unit tests for fxBase, run through an fxRecorder that logs the names of the hooks it runs, the
 * arguments Seek received and the effect that was current during Render. The tests cover
 * construction defaults, the step-by-step state machine, time stepping and seeking in Update,
 * driver application and type conversion, driver creation and replacement, key navigation and
 * fades, and they end with assertion-death cases. Attr and Keys resolve attributes by path and
 * attach key-frame drivers. Each test owns its own recorder; the EvaluateAt test swaps the static
 * scene-update hook and puts it back before it returns.
 */
#include "EffectTestSupport.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/Drivers/NoneDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using rvTest::fxRecorder;
using rvTest::NewRecorder;

namespace
{
// Hook names in the order the recorder logged them; the whole vector is compared, so the order
// counts.
typedef std::vector<std::string> Log;

// The check does not stop the test, so a missing path is reported by name and the test goes on
// with a null descriptor.
AttribDesc* Attr(fxBase* e, const char* name)
{
    AttribDesc* p = e->_pDescriptor->FindAttrib(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// The dynamic_cast gives null when SetDriver returns null (an attribute that cannot be driven) or
// a driver that is not key-frame.
KeyFrameDriver* Keys(fxBase* e, const char* name)
{
    return dynamic_cast<KeyFrameDriver*>(e->SetDriver(Attr(e, name), NoneDriver::DRIVER_KEYFRAME));
}
} // namespace

// An end of 600 matches the time of 10 that Update clamps to and GetFade fades out toward in the
// later tests, and a seek time of -1 means no seek is pending.
TEST(fxBase, ConstructionDefaults)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    EXPECT_EQ(e->_eState, State_DemoStoped);
    EXPECT_EQ(e->_sName, "fxRecorder");
    EXPECT_EQ(e->_nStart, 0);
    EXPECT_EQ(e->_nEnd, 600);
    EXPECT_EQ(e->fxBase::_fFadeIn, 1.0f);
    EXPECT_EQ(e->_fFadeOut, 1.0f);
    EXPECT_EQ(e->_fTimeScale, 1.0f);
    EXPECT_EQ(e->_fSeekTime, -1.0f);
    EXPECT_EQ(e->_pfnReInit, &fxBase::OnReInitButton);
}

// SetState passes through each state between the current one and the target and runs one hook per
// step: Init, OnSequenceStart and OnEffectStart going up, and their inverses going down.
TEST(fxBase, SetStateWalksOneStepAtATime)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    e->SetState(State_EffectStarted);
    EXPECT_EQ(e->_log, (Log{"Init", "OnSequenceStart", "OnEffectStart"}));
    e->_log.clear();
    // Asking for the state the effect is already in runs no hook.
    e->SetState(State_EffectStarted);
    EXPECT_TRUE(e->_log.empty());
    e->SetState(State_DemoStoped);
    EXPECT_EQ(e->_log, (Log{"OnEffectStop", "OnSequenceStop", "Kill"}));
    e->_log.clear();
    // Going from stopped to SequenceStarted runs two steps up, and dropping back to DemoStarted
    // runs just the one inverse step, OnSequenceStop.
    e->SetState(State_SequenceStarted);
    e->SetState(State_DemoStarted);
    EXPECT_EQ(e->_log, (Log{"Init", "OnSequenceStart", "OnSequenceStop"}));
}

// With keys (0,3) and (1,1) and a stale time of 4, the values captured at OnEffectStart (time 0,
// speed 3) show that time is reset and drivers are applied before the hook runs, and that any
// pending delta is dropped.
TEST(fxBase, EffectStartResetsTimeAndAppliesDriversFirst)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    KeyFrameDriver* k = Keys(e.get(), "Motion/Speed");
    k->AddKey(0.0f, 3.0f);
    k->AddKey(1.0f, 1.0f);
    e->SetState(State_SequenceStarted);
    e->_fTime = 4.0f;
    e->_fPendingDelta = 0.5f;
    e->SetState(State_EffectStarted);
    EXPECT_EQ(e->_fTimeAtStart, 0.0f);
    EXPECT_EQ(e->_fSpeedAtStart, 3.0f);
    EXPECT_EQ(e->_fPendingDelta, 0.0f);
}

// Examples: scale 2 × pending 0.1 gives delta 0.2, so time goes 1 to 1.2. A seek to 5 from 2 gives
// delta 3 and ignores the scale. 9.9+0.5 clamps to 10 but keeps delta 0.5. A seek to 12 lands on
// 10 with delta 11, measured to the requested target. A seek to 0 is a real seek, because only -1
// means none.
TEST(fxBase, UpdateTimeSteps)
{
    struct Case
    {
        const char* what;
        float scale, startTime, pending, seek;
        // Values Update must produce: the new time and the delta passed on for the step.
        float time, delta; // expected
        bool seekCalled;
    } cases[] = {
        {"scaled step", 2.0f, 1.0f, 0.1f, -1.0f, 1.2f, 0.2f, false},
        {"seek ignores the scale", 2.0f, 2.0f, 0.1f, 5.0f, 5.0f, 3.0f, true},
        {"clamped at the end", 1.0f, 9.9f, 0.5f, -1.0f, 10.0f, 0.5f, false},
        {"clamped at zero", 1.0f, 0.2f, -1.0f, -1.0f, 0.0f, -1.0f, false},
        {"seek beyond the end", 1.0f, 1.0f, 0.0f, 12.0f, 10.0f, 11.0f, true},
        {"seek to zero", 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, -3.0f, true},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<fxRecorder> e(NewRecorder());
        e->SetState(State_EffectStarted);
        e->_log.clear();
        e->_fTimeScale = c.scale;
        e->_fTime = c.startTime;
        e->_fPendingDelta = c.pending;
        e->_fSeekTime = c.seek;
        e->Update();
        EXPECT_FLOAT_EQ(e->_fTime, c.time) << c.what;
        EXPECT_FLOAT_EQ(e->_fDeltaTime, c.delta) << c.what;
        // Every Update consumes the seek request, whether or not there was one.
        EXPECT_EQ(e->_fSeekTime, -1.0f) << c.what;
        EXPECT_EQ(e->_log, c.seekCalled ? (Log{"Seek", "Render"}) : (Log{"Render"})) << c.what;
        if (c.seekCalled)
        {
            // Seek receives, in order, the delta, the clamped time and the unclamped target.
            EXPECT_FLOAT_EQ(e->_aSeek[0], c.delta) << c.what;
            EXPECT_EQ(e->_aSeek[1], c.time) << c.what;
            EXPECT_EQ(e->_aSeek[2], c.seek) << c.what;
        }
        // Render ran with this effect as the current one, and once Update returns no effect is
        // current.
        EXPECT_EQ(e->_pRenderedAs, e.get());
        EXPECT_EQ(fxBase::_pCurrentEffect, nullptr);
    }
}

TEST(fxBase, NestedUpdateHandsTheCurrentEffectBack)
{
    // An effect whose Render updates another one (a timeline inside an effect) before it
    // renders itself: its own Render still sees itself as the current effect.
    struct fxNesting : fxRecorder
    {
        using fxRecorder::fxRecorder;
        // The inner Update sets and then clears the current effect before the outer Render runs,
        // so Update must put back the effect that was current before it, not just null.
        void Render() override
        {
            _pInner->Update();
            fxRecorder::Render();
        }
        fxBase* _pInner = nullptr;
    };
    std::unique_ptr<fxRecorder> inner(NewRecorder());
    // Built from the recorder's descriptor, so the nesting effect has the same attributes.
    std::unique_ptr<fxNesting> outer(new fxNesting(fxRecorder::GetDescriptor()));
    inner->SetState(State_EffectStarted);
    outer->SetState(State_EffectStarted);
    outer->_pInner = inner.get();
    outer->Update();
    EXPECT_EQ(inner->_pRenderedAs, inner.get());
    EXPECT_EQ(outer->_pRenderedAs, outer.get());
    EXPECT_EQ(fxBase::_pCurrentEffect, nullptr);
}

// volatile makes each intermediate be stored as a float, so the compiler can neither fold the sum
// nor keep extra precision. The pair found proves that Update assigns the target itself rather
// than adding the delta to the old time.
TEST(fxBase, SeekLandsExactlyOnTheTarget)
{
    // Find a start and target whose float sum start + (target - start) misses the target.
    float start = 0, target = 0;
    bool found = false;
    for (int i = 1; i < 2000 && !found; ++i)
    {
        start = 0.37f * i / 7.0f;
        target = 0.013f * i;
        volatile float delta = target - start;
        volatile float sum = start + delta;
        found = sum != target && target <= 10.0f;
    }
    // If no pair misses in this range, the test cannot show anything, so it stops here.
    ASSERT_TRUE(found);
    std::unique_ptr<fxRecorder> e(NewRecorder());
    e->SetState(State_EffectStarted);
    e->_fTime = start;
    e->_fSeekTime = target;
    e->Update();
    EXPECT_EQ(e->_fTime, target);
}

// Linear keys (0,0) and (1,10): a 0.5 step gives speed 5. A zero step applies no driver, so the
// manual 1.25 remains. A seek applies drivers again even though the time does not change.
TEST(fxBase, DriversApplyOnlyWhenTimeMovesOrSeeks)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    KeyFrameDriver* k = Keys(e.get(), "Motion/Speed");
    k->_eInterpolation = KeyFrameDriver::INTERPOLATION_LINEAR;
    k->AddKey(0.0f, 0.0f);
    k->AddKey(1.0f, 10.0f);
    e->SetState(State_EffectStarted);
    e->_fPendingDelta = 0.5f;
    e->Update();
    EXPECT_FLOAT_EQ(e->_fSpeed, 5.0f);

    e->_fSpeed = 1.25f; // an edit while paused stays
    e->_fPendingDelta = 0.0f;
    e->Update();
    EXPECT_EQ(e->_fSpeed, 1.25f);

    e->_fSeekTime = 0.5f; // a seek to the same time still applies
    e->Update();
    EXPECT_FLOAT_EQ(e->_fSpeed, 5.0f);
}

// LoadDrivers on a started effect only raises the flag. The next Update brings the effect down to
// stopped and back up to EffectStarted before it renders, then clears the flag. A stopped effect
// is never flagged.
TEST(fxBase, ReInitRunsKillAndInitAndReturns)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    e->SetState(State_EffectStarted);
    Json::Value props(Json::objectValue);
    e->LoadDrivers(props);
    EXPECT_TRUE(e->_bReInit);
    e->_log.clear();
    e->Update();
    EXPECT_EQ(e->_log, (Log{"OnEffectStop", "OnSequenceStop", "Kill", "Init", "OnSequenceStart",
                            "OnEffectStart", "Render"}));
    EXPECT_FALSE(e->_bReInit);
    EXPECT_EQ(e->_eState, State_EffectStarted);

    std::unique_ptr<fxRecorder> stopped(NewRecorder());
    stopped->LoadDrivers(props);
    EXPECT_FALSE(stopped->_bReInit);
}

// Fade-in runs from time 0, and fade-out ends at time 10. Example: fade-out 20 at time 0 leaves
// 10/20 = 0.5, and a zero-length fade counts as fully shown.
TEST(fxBase, GetFade)
{
    struct Case
    {
        float fadeIn, fadeOut, time, fade;
    } cases[] = {
        {1, 1, 0.5f, 0.5f}, {1, 1, 5, 1},     {1, 1, 9.5f, 0.5f}, {0, 1, 0, 1},
        {2, 0, 9.99f, 1},   {0, 2, 10, 0.0f}, {0, 20, 0, 0.5f},
        // A fade of infinity (a driver at an extreme) makes infinity over infinity: nothing shown.
        {0, std::numeric_limits<float>::infinity(), 5, 0.0f},
    };
    std::unique_ptr<fxRecorder> e(NewRecorder());
    for (const Case& c : cases)
    {
        e->fxBase::_fFadeIn = c.fadeIn;
        e->_fFadeOut = c.fadeOut;
        e->_fTime = c.time;
        EXPECT_FLOAT_EQ(e->GetFade(), c.fade) << c.fadeIn << " " << c.fadeOut << " " << c.time;
    }
    e->_nEnd = -60; // End before Start: never negative
    e->_fTime = 0;
    e->fxBase::_fFadeIn = 0;
    EXPECT_GE(e->GetFade(), 0.0f);
}

namespace
{
// Counts calls made through fxBase::_pfnUpdateVectorScene while CountSceneUpdate is installed
// there.
int g_sceneUpdates = 0;
void CountSceneUpdate(VectorScene*)
{
    ++g_sceneUpdates;
}
} // namespace

// Without a vector scene EvaluateAt returns null. A negative time, NaN or the current time returns
// the scene without applying drivers or calling the hook. Any other time applies drivers at that
// time, refreshes the scene once and restores the effect's own time.
TEST(fxBase, EvaluateAt)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    EXPECT_EQ(e->EvaluateAt(2.0f), nullptr);
    KeyFrameDriver* k = Keys(e.get(), "Motion/Speed");
    k->_eInterpolation = KeyFrameDriver::INTERPOLATION_LINEAR;
    k->AddKey(0.0f, 0.0f);
    k->AddKey(4.0f, 8.0f);
    VectorScene* scene = reinterpret_cast<VectorScene*>(e.get()); // only compared, never used
    e->_pVectorScene = scene;
    // The hook is static and shared by all effects, so it is saved here and restored before the
    // test ends.
    auto previousHook = fxBase::_pfnUpdateVectorScene;
    fxBase::_pfnUpdateVectorScene = &CountSceneUpdate;
    g_sceneUpdates = 0;
    e->_fTime = 1.0f;

    EXPECT_EQ(e->EvaluateAt(-1.0f), scene);
    EXPECT_EQ(e->EvaluateAt(std::nanf("")), scene);
    EXPECT_EQ(e->EvaluateAt(1.0f), scene);
    // At time 1 the keys would give 2, so the unchanged speed shows that evaluating at the current
    // time applies nothing.
    EXPECT_EQ(e->_fSpeed, 0.5f);
    EXPECT_EQ(g_sceneUpdates, 0);

    EXPECT_EQ(e->EvaluateAt(2.0f), scene);
    // Linear from (0,0) to (4,8): 2 × 8 / 4 = 4.
    EXPECT_FLOAT_EQ(e->_fSpeed, 4.0f);
    EXPECT_EQ(e->_fTime, 1.0f);
    EXPECT_EQ(g_sceneUpdates, 1);

    e->SetState(State_EffectStarted); // Update refreshes the scene too
    e->Update();
    EXPECT_EQ(g_sceneUpdates, 2);
    fxBase::_pfnUpdateVectorScene = previousHook;
    e->_pVectorScene = nullptr;
}

// Apply converts by attribute kind. Ints round half away from zero (2.5 to 3, -2.5 to -3) and
// saturate at INT_MAX. Bools are true when the magnitude is above 0.5. NaN and infinity leave the
// previous value in place for ints, bools and floats alike.
TEST(fxBase, DriverApplyConvertsByKind)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* attr;
        float value;
        double expected; // value read back; the previous value when not written
    } cases[] = {
        {"Count", 2.5f, 3},
        {"Count", -2.5f, -3},
        {"Count", 1e20f, 2147483647},
        {"Count", -inf, 7},
        {"Count", NAN, 7},
        {"Mode", 1.49f, 1},
        {"On", 0.6f, 1},
        {"On", -0.6f, 1},
        {"On", 0.5f, 0},
        {"On", NAN, 1},
        {"Motion/Speed", -1.5f, -1.5},
        {"Motion/Speed", NAN, 0.25},
        {"Motion/Speed", inf, 0.25},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<fxRecorder> e(NewRecorder());
        e->_nCount = 7;
        e->_eMode = 0;
        e->_bOn = true;
        e->_fSpeed = 0.25f;
        KeyFrameDriver* k = Keys(e.get(), c.attr);
        k->_aKeys.push_back({0.0f, c.value, 1});
        k->Apply();
        AttribDesc* a = Attr(e.get(), c.attr);
        // Reads the value back through the getter matching the attribute's kind, widened to double
        // so one expected column serves all three kinds.
        const double got = a->IsFloat() ? double(a->GetFloat(e.get()))
                           : a->IsInt() ? double(a->GetInt(e.get()))
                                        : double(a->GetBool(e.get()));
        EXPECT_EQ(got, c.expected) << c.attr << " " << c.value;
    }
}

// A new driver takes its range from the attribute (-2..4 for speed, 1..9 for count, 0..1 for a
// bool, which also gets no interpolation). Asking again for the same type returns the same driver.
// A new type replaces the driver, copies range, period, phase and visibility, and moves it to the
// end of the list.
TEST(fxBase, SetDriverCreatesReplacesAndDeletes)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    AttribDesc* speed = Attr(e.get(), "Motion/Speed");
    AttribDesc* count = Attr(e.get(), "Count");
    AttribDesc* on = Attr(e.get(), "On");

    NoneDriver* a = e->SetDriver(speed, NoneDriver::DRIVER_KEYFRAME);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->_eType, NoneDriver::DRIVER_KEYFRAME);
    EXPECT_EQ(a->_eRequestedType, NoneDriver::DRIVER_KEYFRAME);
    EXPECT_EQ(a->_fMin, -2.0f);
    EXPECT_EQ(a->_fMax, 4.0f);
    EXPECT_EQ(a->_attribName, "Motion/Speed");
    EXPECT_EQ(a->_sName, "Motion/Speed");
    EXPECT_EQ(e->SetDriver(speed, NoneDriver::DRIVER_KEYFRAME), a);

    NoneDriver* c = e->SetDriver(count, NoneDriver::DRIVER_KEYFRAME);
    EXPECT_EQ(c->_fMin, 1.0f);
    EXPECT_EQ(c->_fMax, 9.0f);
    KeyFrameDriver* b = dynamic_cast<KeyFrameDriver*>(e->SetDriver(on, NoneDriver::DRIVER_KEYFRAME));
    EXPECT_EQ(b->_eInterpolation, KeyFrameDriver::INTERPOLATION_NONE);
    EXPECT_EQ(b->_fMin, 0.0f);
    EXPECT_EQ(b->_fMax, 1.0f);

    a->_fMin = 0.5f;
    a->_fMax = 3.0f;
    a->_fPeriod = 7.0f;
    a->_fPhase = 0.25f;
    a->_bWindowOpen = false;
    a->_bVisible = false;
    NoneDriver* s = e->SetDriver(speed, NoneDriver::DRIVER_SINUS);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->_eType, NoneDriver::DRIVER_SINUS);
    EXPECT_EQ(s->_fMin, 0.5f);
    EXPECT_EQ(s->_fMax, 3.0f);
    EXPECT_EQ(s->_fPeriod, 7.0f);
    EXPECT_EQ(s->_fPhase, 0.25f);
    EXPECT_FALSE(s->_bVisible);
    EXPECT_EQ(e->_apAttribDrivers, (std::vector<NoneDriver*>{c, b, s})); // the successor goes last
    Json::Value saved(Json::objectValue);
    s->Save(saved); // the successor persists its own members, not the key-frame driver's
    EXPECT_TRUE(saved.isMember("_Count"));
    EXPECT_FALSE(saved.isMember("_aKeys"));
    EXPECT_EQ(saved["_eType"].asInt(), NoneDriver::DRIVER_SINUS);
    EXPECT_EQ(saved["_fPeriod"].asFloat(), 7.0f);

    // DRIVER_NONE deletes the driver and returns null, and repeating it does nothing. Undrivable
    // attributes, a null attribute and out-of-range type codes also give null.
    EXPECT_EQ(e->SetDriver(speed, NoneDriver::DRIVER_NONE), nullptr);
    EXPECT_EQ(e->_apAttribDrivers, (std::vector<NoneDriver*>{c, b}));
    EXPECT_EQ(e->SetDriver(speed, NoneDriver::DRIVER_NONE), nullptr);
    EXPECT_EQ(e->SetDriver(Attr(e.get(), "Color"), NoneDriver::DRIVER_KEYFRAME), nullptr);
    EXPECT_EQ(e->SetDriver(Attr(e.get(), "File"), NoneDriver::DRIVER_SINUS), nullptr);
    EXPECT_EQ(e->SetDriver(nullptr, NoneDriver::DRIVER_SINUS), nullptr);
    EXPECT_EQ(fxBase::CreateDriver(e.get(), 0, speed), nullptr);
    EXPECT_EQ(fxBase::CreateDriver(e.get(), 8, speed), nullptr);
    EXPECT_EQ(fxBase::CreateDriver(e.get(), -1, speed), nullptr);

    // A driver that was never listed is ignored by DeleteDriver; the clear button then empties the
    // list.
    NoneDriver stranger(e.get(), speed);
    e->DeleteDriver(&stranger); // not in the list: ignored
    EXPECT_EQ(e->_apAttribDrivers.size(), 2u);
    fxBase::OnClearDriversButton(e.get());
    EXPECT_TRUE(e->_apAttribDrivers.empty());
}

// ApplyDriverTypeChanges replaces and removes entries while walking the list. Here a becomes a
// noise driver appended after c, b is removed, and c is neither skipped nor handled twice.
TEST(fxBase, ApplyDriverTypeChangesSurvivesReplacementsDuringTheWalk)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    NoneDriver* a = e->SetDriver(Attr(e.get(), "Motion/Speed"), NoneDriver::DRIVER_KEYFRAME);
    NoneDriver* b = e->SetDriver(Attr(e.get(), "Count"), NoneDriver::DRIVER_KEYFRAME);
    NoneDriver* c = e->SetDriver(Attr(e.get(), "Mode"), NoneDriver::DRIVER_KEYFRAME);
    a->_eRequestedType = NoneDriver::DRIVER_NOISE;
    b->_eRequestedType = NoneDriver::DRIVER_NONE;
    (void)c;
    e->ApplyDriverTypeChanges();
    ASSERT_EQ(e->_apAttribDrivers.size(), 2u);
    EXPECT_EQ(e->_apAttribDrivers[0], c);
    EXPECT_EQ(e->_apAttribDrivers[1]->_eType, NoneDriver::DRIVER_NOISE);
    EXPECT_EQ(e->_apAttribDrivers[1]->_pAttribDesc, Attr(e.get(), "Motion/Speed"));
}

// Only key-frame drivers count. Next gives the nearest key after the time, or 10 with found false.
// Prev gives the nearest key before it, or 0 with found false. At 1.004 the key at 1 still counts
// as the current one, not as a previous one.
TEST(fxBase, KeyNavigationAndOffset)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    KeyFrameDriver* k1 = Keys(e.get(), "Motion/Speed");
    KeyFrameDriver* k2 = Keys(e.get(), "Count");
    k1->AddKey(1.0f, 0);
    k1->AddKey(3.0f, 0);
    k2->AddKey(2.0f, 0);
    e->SetDriver(Attr(e.get(), "Mode"), NoneDriver::DRIVER_SINUS); // not a key-frame driver

    struct Case
    {
        float time, next;
        bool nextFound;
        float prev;
        bool prevFound;
    } cases[] = {
        {0.0f, 1.0f, true, 0.0f, false},  {1.0f, 2.0f, true, 0.0f, false}, {1.004f, 2.0f, true, 0.0f, false},
        {1.5f, 2.0f, true, 1.0f, true},   {2.0f, 3.0f, true, 1.0f, true},  {3.0f, 10.0f, false, 2.0f, true},
        {9.0f, 10.0f, false, 3.0f, true},
    };
    for (const Case& c : cases)
    {
        e->_fTime = c.time;
        // Starting found at the opposite of the expected value proves that each call writes it.
        bool found = !c.nextFound;
        EXPECT_EQ(fxBase::NextKeyTime(e.get(), &found), c.next) << c.time;
        EXPECT_EQ(found, c.nextFound) << c.time;
        found = !c.prevFound;
        EXPECT_EQ(fxBase::PrevKeyTime(e.get(), &found), c.prev) << c.time;
        EXPECT_EQ(found, c.prevFound) << c.time;
    }
    EXPECT_EQ(fxBase::NextKeyTime(e.get(), nullptr), 10.0f);

    // OffsetKeys shifts the keys of every key-frame driver by the same amount.
    e->OffsetKeys(0.5f);
    EXPECT_EQ(k1->_aKeys[0]._fTime, 1.5f);
    EXPECT_EQ(k2->_aKeys[0]._fTime, 2.5f);
}

// One press keys every key-frame driver at the current time with its attribute's present value, so
// true is stored as 1.
TEST(fxBase, CreateKeyButtonKeysEveryKeyFrameDriver)
{
    std::unique_ptr<fxRecorder> e(NewRecorder());
    KeyFrameDriver* k1 = Keys(e.get(), "Motion/Speed");
    KeyFrameDriver* k2 = Keys(e.get(), "On");
    e->_fTime = 0.5f;
    e->_bOn = true;
    e->_pfnCreateKey(e.get());
    ASSERT_EQ(k1->GetKeyCount(), 1);
    EXPECT_EQ(k1->_aKeys[0]._fValue, 0.5f);
    ASSERT_EQ(k2->GetKeyCount(), 1);
    EXPECT_EQ(k2->_aKeys[0]._fValue, 1.0f);
    fxBase::OnReInitButton(e.get());
    EXPECT_TRUE(e->_bReInit);
}

// Assertions fire when an effect is destroyed while not stopped, when Update runs below
// SequenceStarted, and when SetState gets a value outside 0..3. The first case calls the
// destructor by hand on a raw pointer because the process dies inside the block.
TEST(fxBaseDeathTest, ProgrammingErrors)
{
    EXPECT_DEATH(
        {
            fxRecorder* e = rvTest::NewRecorder();
            e->SetState(State_DemoStarted);
            e->fxBase::~fxBase();
        },
        "_eState == State_DemoStoped");
    EXPECT_DEATH(
        {
            std::unique_ptr<fxRecorder> e(NewRecorder());
            e->SetState(State_DemoStarted);
            e->Update();
        },
        "_eState == State_EffectStarted \\|\\| _eState == State_SequenceStarted");
    EXPECT_DEATH(
        {
            std::unique_ptr<fxRecorder> e(NewRecorder());
            e->SetState(4);
        },
        "Assertion failed: false");
    EXPECT_DEATH(
        {
            std::unique_ptr<fxRecorder> e(NewRecorder());
            e->SetState(-1);
        },
        "Assertion failed: false");
}
