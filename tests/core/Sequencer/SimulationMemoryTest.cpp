// The bound on what the simulations hold together (rvSimulationMemory): elements served in the
// order they ask, the first unchanged and the last past the bound given what is left; what is
// given back fits again; an item past the bound named once, where it is; snapshots kept only
// within the bound and dropped for elements that need their room, a clock's among them.
#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "Sequencer/rvSequence.h"
#include "Sequencer/rvSimulationMemory.h"
#include "Sequencer/rvSimulationTicks.h"
#include "rvMessage.h"
#include "rvPlaySchedule.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
class SimulationMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nWas = rvSimulationMemory::Bound();
        rvSimulationMemory::Bound() = 1000;
        rvForgetFirstTimes();
    }
    void TearDown() override
    {
        rvSimulationMemory::Bound() = nWas;
        EXPECT_EQ(rvSimulationMemory::Held(), 0u) << "an account outlived its test";
    }
    // The account drops all its snapshots when the ledger needs their room, counting the times.
    static void DropsItsSnapshots(rvSimulationMemory::Account& account, int& nShed)
    {
        account.OnShed(
            [&account, &nShed]
            {
                ++nShed;
                account.GiveSnapshot(account.Snapshots());
            });
    }
    uint64_t nWas = 0;
};

TEST_F(SimulationMemoryTest, ElementsAreServedInTheOrderAskedWhatIsLeftToTheLast)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> aWanted; // asked in turn, each by an account of its own
        std::vector<uint64_t> aGot;
    };
    const Case aCases[] = {
        {"all fit", {300, 300, 400}, {300, 300, 400}},
        {"the last gets what is left", {400, 400, 400}, {400, 400, 200}},
        {"none left: nothing", {600, 400, 10}, {600, 400, 0}},
        {"one past the bound alone", {1001, 5}, {1000, 0}},
    };
    for (const Case& c : aCases)
    {
        std::vector<std::unique_ptr<rvSimulationMemory::Account>> accounts;
        std::vector<uint64_t> aGot;
        for (uint64_t nWanted : c.aWanted)
        {
            accounts.push_back(std::make_unique<rvSimulationMemory::Account>());
            aGot.push_back(accounts.back()->Reserve(nWanted));
        }
        EXPECT_EQ(aGot, c.aGot) << c.name;
        EXPECT_LE(rvSimulationMemory::Held(), rvSimulationMemory::Bound()) << c.name;
    }
}

TEST_F(SimulationMemoryTest, WhatIsGivenBackFitsAgain)
{
    rvSimulationMemory::Account first, second;
    EXPECT_EQ(first.Reserve(700), 700u);
    EXPECT_EQ(second.Reserve(700), 300u);
    // Asking for less gives the rest back; the other, asking again, grows into it.
    EXPECT_EQ(first.Reserve(200), 200u);
    EXPECT_EQ(second.Reserve(700), 700u);
    EXPECT_EQ(rvSimulationMemory::Held(), 900u);
    // Released (an item stopped or killed): the room is there for a restart.
    second.Release();
    EXPECT_EQ(rvSimulationMemory::Held(), 200u);
    {
        rvSimulationMemory::Account third;
        EXPECT_EQ(third.Reserve(800), 800u);
    }
    // Gone with its account.
    EXPECT_EQ(rvSimulationMemory::Held(), 200u);
}

TEST_F(SimulationMemoryTest, SnapshotsFitBesideAllThatIsHeldAndGiveWayToElements)
{
    rvSimulationMemory::Account cache, other, elements;
    int nShed = 0;
    DropsItsSnapshots(cache, nShed);
    EXPECT_TRUE(cache.TakeSnapshot(300));
    EXPECT_TRUE(other.TakeSnapshot(300)); // holds snapshots it cannot drop (no OnShed)
    EXPECT_EQ(elements.Reserve(300), 300u);
    // Full: a snapshot more is not taken.
    EXPECT_FALSE(cache.TakeSnapshot(200));
    EXPECT_EQ(rvSimulationMemory::SnapshotBytes(), 600u);
    // Elements need the room: the snapshots that can go, go; those that cannot still count.
    EXPECT_EQ(elements.Reserve(700), 700u);
    EXPECT_EQ(nShed, 1);
    EXPECT_EQ(cache.Snapshots(), 0u);
    EXPECT_EQ(elements.Reserve(1000), 700u);
    other.GiveSnapshot(300);
    EXPECT_EQ(elements.Reserve(1000), 1000u);
}

TEST_F(SimulationMemoryTest, AClocksSnapshotsCountAndGoWhenElementsNeedTheirRoom)
{
    rvSimulationMemory::Bound() = 100000;
    rvSimulationTicks clock;
    uint64_t nState = 0;
    rvSimulationTicks::Steps steps;
    steps.restart = [&](long) { nState = 0; };
    steps.tick = [&](long n) { nState = nState * 31 + uint64_t(n); };
    steps.save = [&](size_t& nBytes)
    {
        nBytes = 10000;
        return std::make_shared<const rvSnapshotOf<uint64_t>>(nState);
    };
    steps.restore = [&](const rvSimulationSnapshot& s) { nState = rvSnapshotOf<uint64_t>::Of(s); };
    // A minute from the start: a snapshot every 5 s, as many as fit in the bound.
    clock.Run(60.0, steps);
    EXPECT_EQ(clock.Snapshots(), 10u);
    EXPECT_EQ(rvSimulationMemory::SnapshotBytes(), clock.SnapshotBytes());
    EXPECT_EQ(clock.SnapshotBytes(), 100000u);
    // Another simulation's elements take their room.
    {
        rvSimulationMemory::Account elements;
        EXPECT_EQ(elements.Reserve(95000), 95000u);
        EXPECT_EQ(clock.Snapshots(), 0u);
        EXPECT_EQ(rvSimulationMemory::SnapshotBytes(), 0u);
        // A move back runs from the start, as exact as before.
        const uint64_t nAtMinute = nState;
        clock.Run(10.0, steps);
        clock.Run(60.0, steps);
        EXPECT_EQ(nState, nAtMinute);
    }
    // A reset gives the clock's snapshots back.
    clock.Run(120.0, steps);
    EXPECT_GT(rvSimulationMemory::SnapshotBytes(), 0u);
    clock.Reset();
    EXPECT_EQ(rvSimulationMemory::SnapshotBytes(), 0u);
}

// A request saturated to the largest count (elements times their size past what a count holds)
// asks for all the room: the snapshots go and it gets every byte the others leave, its sum with
// what is held not wrapping to a small one that fits.
TEST_F(SimulationMemoryTest, ARequestForTheLargestCountTakesAllTheRoomLeft)
{
    rvSimulationMemory::Account cache, other, greedy;
    int nShed = 0;
    DropsItsSnapshots(cache, nShed);
    ASSERT_TRUE(cache.TakeSnapshot(300));
    ASSERT_EQ(other.Reserve(200), 200u);
    EXPECT_FALSE(rvSimulationMemory::Fits(UINT64_MAX));
    EXPECT_EQ(greedy.Reserve(UINT64_MAX), 800u);
    EXPECT_EQ(nShed, 1);
    EXPECT_EQ(rvSimulationMemory::Held(), 1000u);
    EXPECT_FALSE(cache.TakeSnapshot(UINT64_MAX));
    greedy.Release();
    // Through HoldElements: elements whose bytes pass what a count holds, beside a fixed part.
    std::unique_ptr<fxBase> pItem(fxBase::Create(fxBase::GetDescriptor()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(greedy.HoldElements(*pItem, "boids", UINT64_MAX / 2, 4, 100), 175u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rvSimulationMemory::Held(), 1000u);
}

// Elements that need a part of a fixed size beside them (a flock's grid) hold it with the first
// element, and hold nothing when the room left does not reach one element beside it.
TEST_F(SimulationMemoryTest, ElementsHoldWhatTheyNeedBesideThem)
{
    std::unique_ptr<fxBase> pItem(fxBase::Create(fxBase::GetDescriptor()));
    rvSimulationMemory::Account first, second, none;
    EXPECT_EQ(first.HoldElements(*pItem, "boids", 10, 50, 200), 10u);
    EXPECT_EQ(first.Elements(), 700u);
    EXPECT_EQ(none.HoldElements(*pItem, "boids", 0, 50, 200), 0u);
    EXPECT_EQ(none.Elements(), 0u);
    testing::internal::CaptureStderr();
    // 300 left: the fixed part and two elements.
    EXPECT_EQ(second.HoldElements(*pItem, "boids", 10, 50, 200), 2u);
    second.Release();
    ASSERT_EQ(first.Reserve(850), 850u);
    // 150 left: less than the fixed part and one element, so nothing is held.
    EXPECT_EQ(second.HoldElements(*pItem, "boids", 10, 50, 120), 0u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.Elements(), 0u);
    EXPECT_EQ(rvSimulationMemory::Held(), 850u);
}

TEST_F(SimulationMemoryTest, AnItemPastTheBoundIsNamedOnceWithTheNestedTimelinesThatHoldIt)
{
    // An item in a nested timeline, played by an item named "Part".
    std::unique_ptr<fxBase> pPart(fxBase::Create(fxBase::GetDescriptor()));
    std::unique_ptr<fxBase> pLate(fxBase::Create(fxBase::GetDescriptor()));
    pPart->_sName = "Part";
    pLate->_sName = "Late";
    rvSequence nested(false);
    nested._pParentEffect = pPart.get();
    pLate->_pSequence = &nested;
    rvSimulationMemory::Account first, second;
    first.Reserve(900);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        second.Refused(*pLate, "particles", 50, 10);
    const std::string sSaid = testing::internal::GetCapturedStderr();
    const std::string sClass = fxBase::GetDescriptor()->_sClassName;
    EXPECT_EQ(sSaid, "morvane: warning: " + sClass + " \"Late\" in " + sClass +
                         " \"Part\" runs with 10 of its 50 particles: the simulations of the timeline hold 1000 "
                         "bytes at most together, and the items before it hold the rest\n");
    pLate->_pSequence = nullptr;
}
// Lines that name an item past the bound.
size_t SmallerLines(const std::string& sText)
{
    size_t nLines = 0;
    for (size_t at = sText.find(" than asked"); at != std::string::npos; at = sText.find(" than asked", at + 1))
        ++nLines;
    for (size_t at = sText.find(" runs with "); at != std::string::npos; at = sText.find(" runs with ", at + 1))
        ++nLines;
    return nLines;
}

TEST_F(SimulationMemoryTest, ItemsThatComeAndGoPastTheBoundAreSaidInTwoLines)
{
    // Play of 30 s at ten frames a second in which an item that asks for more than the bound leaves
    // starts every tenth of a second and lives a second (one that holds most of the room lives
    // throughout): each runs smaller, play says the first at once and the count of the others at its
    // end, not a line a second.
    const int nFrames = 300, nLife = 10;
    std::unique_ptr<fxBase> pBig(fxBase::Create(fxBase::GetDescriptor()));
    rvSimulationMemory::Account big;
    ASSERT_EQ(big.HoldElements(*pBig, "boids", 90, 10), 90u);
    struct Item
    {
        std::unique_ptr<fxBase> pItem;
        rvSimulationMemory::Account account;
    };
    std::deque<std::unique_ptr<Item>> live;
    testing::internal::CaptureStderr();
    std::string sWhilePlaying;
    {
        rvPlayScope play;
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            rvPlayFrame(nFrame * 0.1);
            if (live.size() == size_t(nLife)) live.pop_front();
            live.push_back(std::make_unique<Item>());
            live.back()->pItem.reset(fxBase::Create(fxBase::GetDescriptor()));
            live.back()->pItem->_sName = "flock " + std::to_string(nFrame);
            live.back()->account.HoldElements(*live.back()->pItem, "boids", 20, 10);
        }
        live.clear();
        sWhilePlaying = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
    }
    const std::string sEnd = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SmallerLines(sWhilePlaying), 1u) << sWhilePlaying;
    EXPECT_NE(sWhilePlaying.find("\"flock 0\" runs with 10 of its 20 boids"), std::string::npos) << sWhilePlaying;
    // The end counts every other one, naming the first of them and some others.
    EXPECT_EQ(SmallerLines(sEnd), 1u) << sEnd;
    EXPECT_NE(sEnd.find(std::to_string(nFrames - 1) + " simulations run smaller than asked (the first: " +
                        std::string(fxBase::GetDescriptor()->_sClassName) + " \"flock 1\")"),
              std::string::npos)
        << sEnd;
    rvForgetFirstTimes();
}
} // namespace
