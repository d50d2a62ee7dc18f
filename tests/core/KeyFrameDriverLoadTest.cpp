// A key-frame driver's keys as read from a file: a key whose time or value is not a finite number
// is named (key, what, the value as stored) and dropped; the keys kept give the driver's values.
#include "Factory/AttribDesc.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/rvJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
Json::Value Key(const Json::Value& x, const Json::Value& y)
{
    Json::Value key;
    key["x"] = x;
    key["y"] = y;
    return key;
}
} // namespace

TEST(KeyFrameDriverLoad, AKeyThatIsNotFiniteIsNamedAndDropped)
{
    std::unique_ptr<AttribDesc> pDesc{AttribDesc::Create(TYPE_FLOAT, "Value", 0)};
    const struct
    {
        Json::Value x, y;
        std::string sSaid; // what key 1 is named for
    } cases[] = {
        {1.0, "Infinity", "key 1: value \"Infinity\" is not a finite number; the key is dropped"},
        {1.0, "-Infinity", "key 1: value \"-Infinity\" is not a finite number; the key is dropped"},
        {1.0, "NaN", "key 1: value \"NaN\" is not a finite number; the key is dropped"},
        {1.0, 1e39, "key 1: value 9.9999999999999994e+38 is not a finite number; the key is dropped"},
        {1.0, -1e300, "key 1: value -1.0000000000000001e+300 is not a finite number; the key is dropped"},
        {"inf", 5.0, "key 1: time \"inf\" is not a finite number; the key is dropped"},
        {"soon", 5.0, "key 1 {\"x\":\"soon\",\"y\":5.0} has no finite time \"x\" and value \"y\"; dropped"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sSaid);
        Json::Value json;
        json["_eInterpolation"] = KeyFrameDriver::INTERPOLATION_LINEAR;
        json["_aKeys"].append(Key(0.0, 2.0));
        json["_aKeys"].append(Key(c.x, c.y));
        json["_aKeys"].append(Key(2.0, 4.0));
        KeyFrameDriver d(nullptr, pDesc.get());
        d.Load(json);
        EXPECT_EQ(d._asLoadProblems, std::vector<std::string>{c.sSaid});
        // The two finite keys drive the attribute on both sides of the one dropped, and between
        // them: no value that is not a number between two keys.
        ASSERT_EQ(d.GetKeyCount(), 2);
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f})
        {
            const float v = d.GetValue(t, false);
            EXPECT_FLOAT_EQ(v, 2.0f + std::min(std::max(t, 0.0f), 2.0f)) << t;
        }
    }
}
