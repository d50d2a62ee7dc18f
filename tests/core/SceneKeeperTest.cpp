// The keeper of held scenes: past its bound, taking a hold lets go of the scenes not in use, the
// longest held first; a scene drawn now or read by another effect (a reading kept) is in use, and
// only while it is.
#include "VectorScene/rvSceneKeeper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A holder of a scene of 40 bytes: drawn or not as the test says, counting its scene's losses.
struct Holder
{
    explicit Holder(rvSceneKeeper& keeper)
        : hold(
              keeper, [this] { return bDrawn; }, [this] { ++nLetGo; })
    {
    }
    bool bDrawn = false;
    int nLetGo = 0;
    rvSceneKeeper::Hold hold;
};
constexpr size_t kScene = 40;
} // namespace

// Three scenes fit. A read scene is kept past the bound though its holder is not drawn, the
// others going first; once no reading is kept it is the first let go (it was held longest), and
// made again as it is read again, in place of the longest held then.
TEST(SceneKeeper, AReadSceneIsKeptOnlyWhileItIsRead)
{
    rvSceneKeeper keeper(3 * kScene);
    std::vector<std::unique_ptr<Holder>> h;
    for (int i = 0; i < 4; ++i)
        h.push_back(std::make_unique<Holder>(keeper));
    for (int i = 0; i < 3; ++i)
        h[size_t(i)]->hold.Take(kScene);
    std::shared_ptr<const void> reading = h[0]->hold.Reading();
    EXPECT_TRUE(h[0]->hold.Read());

    h[3]->hold.Take(kScene); // room made past the read one
    EXPECT_TRUE(h[0]->hold.Held());
    EXPECT_EQ(h[0]->nLetGo, 0);
    EXPECT_FALSE(h[1]->hold.Held());
    EXPECT_EQ(h[1]->nLetGo, 1);
    EXPECT_EQ(keeper.HeldBytes(), 3 * kScene);

    // The reader stops: the scene set aside as in use is the first let go again.
    reading.reset();
    EXPECT_FALSE(h[0]->hold.Read());
    h[1]->hold.Take(kScene);
    EXPECT_FALSE(h[0]->hold.Held());
    EXPECT_EQ(h[0]->nLetGo, 1);
    EXPECT_TRUE(h[2]->hold.Held());

    // Read again: made again, and the longest held not in use goes.
    reading = h[0]->hold.Reading();
    h[0]->hold.Take(kScene);
    EXPECT_TRUE(h[0]->hold.Held());
    EXPECT_FALSE(h[2]->hold.Held());
    EXPECT_EQ(keeper.HeldBytes(), 3 * kScene);

    // Every reading counts: with one of two let go the scene stays in use, the others going
    // past it; a reading outlives its hold.
    std::shared_ptr<const void> other = h[0]->hold.Reading();
    reading.reset();
    h[2]->hold.Take(3 * kScene);
    EXPECT_TRUE(h[0]->hold.Held());
    EXPECT_FALSE(h[1]->hold.Held());
    EXPECT_FALSE(h[3]->hold.Held());
    EXPECT_EQ(keeper.HeldBytes(), 4 * kScene);
    h[0].reset();
    EXPECT_EQ(keeper.HeldBytes(), 3 * kScene);
    other.reset();
}

// Scenes in use, drawn or read, pass the bound together; none is let go, and each goes back in
// its place once no longer in use.
TEST(SceneKeeper, ScenesInUsePassTheBoundAndGoBackInTheirPlace)
{
    rvSceneKeeper keeper(2 * kScene);
    Holder drawn(keeper), idle(keeper), read(keeper), late(keeper);
    drawn.bDrawn = true;
    drawn.hold.Take(kScene);
    idle.hold.Take(kScene);
    read.hold.Take(kScene); // room made by the idle one alone
    EXPECT_FALSE(idle.hold.Held());
    EXPECT_EQ(idle.nLetGo, 1);
    EXPECT_EQ(drawn.nLetGo, 0);
    std::shared_ptr<const void> reading = read.hold.Reading();
    late.hold.Take(kScene);
    EXPECT_EQ(keeper.HeldBytes(), 3 * kScene); // past the bound: nothing may go
    EXPECT_EQ(drawn.nLetGo + read.nLetGo, 0);

    drawn.bDrawn = false;
    reading.reset();
    idle.hold.Take(kScene); // the two held longest go, in their order
    EXPECT_FALSE(drawn.hold.Held());
    EXPECT_FALSE(read.hold.Held());
    EXPECT_TRUE(late.hold.Held());
    EXPECT_EQ(keeper.HeldBytes(), 2 * kScene);
}
