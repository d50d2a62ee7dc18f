/*
 * Tests ExpressionDriver, which turns the formula text in _sExpression into a value of the time x
 * when GetValue is called. Each test sets the text, calls GetValue so the text is compiled, and
 * then checks the result, the free names gathered into _aUserVars, the per-driver compile count
 * and the static count of shared compiled forms. Drivers whose text and variable names match share
 * one form, each binding its own variable values, and a form is freed with its last user. The
 * shared-form count lives across tests, so every check on it is taken relative to a baseline read
 * in the same test.
 */
#include "Factory/AttribDesc.h"
#include "Factory/Drivers/ExpressionDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>

namespace
{
struct ExpressionDriverTest : ::testing::Test
{
    // pDesc is declared before d so it is constructed first, since d's initializer reads
    // pDesc.get().
    std::unique_ptr<AttribDesc> pDesc{AttribDesc::Create(TYPE_FLOAT, "Group/Value", 0)};
    ExpressionDriver d{nullptr, pDesc.get()};

    // The names come back in list order, which the comparisons below depend on.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& v : d._aUserVars)
            names.push_back(v._sName);
        return names;
    }
};
} // namespace

TEST_F(ExpressionDriverTest, CompilesOnceAndReadsTheTime)
{
    d._sExpression = "x * 2 + 1";
    // 1.5 * 2 + 1 = 4; the next call keeps the same text, so the compile count stays at 1.
    EXPECT_EQ(d.GetValue(1.5f, false), 4.f);
    EXPECT_EQ(d.GetValue(0.f, true), 1.f);
    EXPECT_EQ(d.GetCompileCount(), 1);
    EXPECT_TRUE(d._aUserVars.empty()); // "x" is not a user variable
    // pi, epsilon and inf are constants, not user variables: sin(pi / 2) + 0 + 1 = 2.
    d._sExpression = "sin(x * pi / 2) + epsilon * 0 + (inf > 0)";
    EXPECT_FLOAT_EQ(d.GetValue(1.f, false), 2.f);
    EXPECT_EQ(d.GetCompileCount(), 2);
    EXPECT_TRUE(d._aUserVars.empty());
}

TEST_F(ExpressionDriverTest, FreeVariablesAreBoundWithoutRecompiling)
{
    d._sExpression = "amp * x + offset";
    // Newly found variables start at 0, so amp * 2 + offset gives 0.
    EXPECT_EQ(d.GetValue(2.f, false), 0.f);
    ASSERT_EQ(Names(), (std::vector<std::string>{"amp", "offset"}));
    d._aUserVars[0]._fValue = 3.f; // the sliders
    d._aUserVars[1]._fValue = -1.f;
    // 3 * 2 + (-1) = 5, with the values bound and no second compile.
    EXPECT_EQ(d.GetValue(2.f, false), 5.f);
    EXPECT_EQ(d.GetCompileCount(), 1);

    // A new text keeps the variables that stay (with their values), appends new ones at
    // 0 and drops vanished ones.
    d._sExpression = "offset + freq * x";
    // offset keeps its -1 and freq is new at 0, so -1 + 0 * 2 = -1.
    EXPECT_EQ(d.GetValue(2.f, false), -1.f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"offset", "freq"}));
    EXPECT_EQ(d._aUserVars[0]._fValue, -1.f);
    EXPECT_EQ(d._aUserVars[1]._fValue, 0.f);
    EXPECT_EQ(d.GetCompileCount(), 2);
}

TEST_F(ExpressionDriverTest, BadFormulasGiveNoValue)
{
    d._sExpression = "k * x";
    d.GetValue(0.f, false);
    d._aUserVars[0]._fValue = 2.f;
    // A text that cannot be read gives no value and keeps the variables as they were.
    d._sExpression = "k * x + (";
    // INFINITY is how GetValue reports that there is no value.
    EXPECT_EQ(d.GetValue(1.f, false), INFINITY);
    EXPECT_EQ(Names(), std::vector<std::string>{"k"});
    d._sExpression = "k * x";
    // k kept its value of 2 through the failed text, so 2 * 1 = 2.
    EXPECT_EQ(d.GetValue(1.f, false), 2.f);

    // These cover an empty text, syntax errors, sqrt(-1), division by zero, an out-of-range
    // product, an unknown function and a wrong argument count; each one gives INFINITY.
    const char* bad[] = {"", "x +", "(x", "sqrt(-1)", "1 / 0", "1e300 * x", "undefined_fn(x)", "clamp(x)"};
    for (const char* text : bad)
    {
        d._sExpression = text;
        EXPECT_EQ(d.GetValue(1.f, false), INFINITY) << text;
    }
}

TEST_F(ExpressionDriverTest, SavesAndLoadsItsVariables)
{
    d._sExpression = "a * x + b";
    d.GetValue(0.f, false);
    d._aUserVars[0]._fValue = 0.5f;
    d._aUserVars[1]._fValue = 0.25f;
    Json::Value json;
    d.Save(json);
    EXPECT_EQ(json["_sExpression"].asString(), "a * x + b");
    EXPECT_EQ(json["nVarCount"].asInt(), 2);
    EXPECT_EQ(json["Vars"][1]["name"].asString(), "b");
    EXPECT_EQ(json["Vars"][1]["value"].asFloat(), 0.25f);

    ExpressionDriver back(nullptr, pDesc.get());
    back.Load(json);
    ASSERT_EQ(back._aUserVars.size(), 2u);
    EXPECT_EQ(back._aUserVars[0]._sName, "a");
    // 0.5 * 2 + 0.25 = 1.25 after the round trip through Save and Load.
    EXPECT_EQ(back.GetValue(2.f, false), 1.25f);
}

TEST_F(ExpressionDriverTest, LoadSurvivesHostileFiles)
{
    Json::Value json;
    json["_sExpression"] = "x + a";
    // Only the Vars entries that are present get read, and a value that is not a number becomes 0.
    json["nVarCount"] = 2000000000; // more than the list holds
    json["Vars"][0]["name"] = "a";
    json["Vars"][0]["value"] = "not a number";
    d.Load(json);
    ASSERT_EQ(d._aUserVars.size(), 1u);
    EXPECT_EQ(d._aUserVars[0]._fValue, 0.f);

    // Names the formula cannot take as variables never rebind "x" or a constant.
    Json::Value odd;
    odd["_sExpression"] = "x + pi + (";
    odd["nVarCount"] = 3;
    odd["Vars"][0]["name"] = "x";
    odd["Vars"][0]["value"] = 100;
    odd["Vars"][1]["name"] = "pi";
    odd["Vars"][2] = "junk";
    odd["Vars"][1]["value"] = 7;
    // x and pi are dropped as variable names, and the string entry in Vars[2] is skipped.
    d.Load(odd);
    EXPECT_EQ(d.GetValue(1.f, false), INFINITY); // does not compile
    d._sExpression = "x + pi";
    // With no user variables, x and pi keep their own meanings: 1 + pi.
    EXPECT_FLOAT_EQ(d.GetValue(1.f, false), 1.f + 3.14159265f);
    EXPECT_TRUE(d._aUserVars.empty());

    Json::Value notArray;
    notArray["nVarCount"] = 1;
    notArray["Vars"] = 5;
    d.Load(notArray);
    EXPECT_TRUE(d._aUserVars.empty());
}

TEST_F(ExpressionDriverTest, DriversOfOneTextAndNamesShareOneFormEachWithItsOwnValues)
{
    // The count is static and carries over from earlier tests, so it is measured from here.
    const size_t nBase = ExpressionDriver::GetSharedFormCount();
    ExpressionDriver e{nullptr, pDesc.get()};
    ExpressionDriver f{nullptr, pDesc.get()};
    // This name order is kept, and it gives f a second form for the same text.
    f._aUserVars = {{"b", 0.f}, {"a", 0.f}}; // the same names in another order, as a file may store them
    for (ExpressionDriver* p : {&d, &e, &f})
        p->_sExpression = "a * x - b";
    d.GetValue(0.f, false);
    e.GetValue(0.f, false);
    EXPECT_EQ(ExpressionDriver::GetSharedFormCount(), nBase + 1);
    EXPECT_EQ(e.GetCompileCount(), 1); // served by d's form, and still counted
    f.GetValue(0.f, false);
    EXPECT_EQ(ExpressionDriver::GetSharedFormCount(), nBase + 2);
    ASSERT_EQ(f._aUserVars[0]._sName, "b");

    d._aUserVars[0]._fValue = 2.f, d._aUserVars[1]._fValue = 1.f;    // a, b
    e._aUserVars[0]._fValue = -3.f, e._aUserVars[1]._fValue = 0.5f;  // a, b
    f._aUserVars[0]._fValue = 4.f, f._aUserVars[1]._fValue = 10.f;   // b, a
    struct Turn
    {
        ExpressionDriver* p;
        float x, expected;
    };
    // Each turn alternates drivers that share a form: d gives 2*1-1 = 1 and 2*3-1 = 5, e gives
    // -3*2-0.5 = -6.5 and -0.5, and f (b=4, a=10) gives 10*0.5-4 = 1 and 10*2-4 = 16.
    const Turn turns[] = {{&d, 1.f, 1.f}, {&e, 2.f, -6.5f}, {&f, 0.5f, 1.f},
                          {&d, 3.f, 5.f}, {&f, 2.f, 16.f},  {&e, 0.f, -0.5f}};
    for (size_t i = 0; i < std::size(turns); ++i)
        EXPECT_EQ(turns[i].p->GetValue(turns[i].x, false), turns[i].expected) << "turn " << i;
}

TEST_F(ExpressionDriverTest, EditingOneDriverLeavesTheOthersOfItsForm)
{
    ExpressionDriver e{nullptr, pDesc.get()};
    d._sExpression = e._sExpression = "k * x";
    d.GetValue(0.f, false);
    e.GetValue(0.f, false);
    d._aUserVars[0]._fValue = 2.f;
    e._aUserVars[0]._fValue = 3.f;
    const size_t nShared = ExpressionDriver::GetSharedFormCount();

    d._sExpression = "k * x + ("; // stops compiling
    EXPECT_EQ(d.GetValue(3.f, false), INFINITY);
    EXPECT_EQ(e.GetValue(3.f, false), 9.f);
    // k keeps its 2, so 2 + 3 = 5 on d's new form, while e's k * x form stays as it was: 3 * 3 =
    // 9.
    d._sExpression = "k + x";
    EXPECT_EQ(d.GetValue(3.f, false), 5.f);
    EXPECT_EQ(e.GetValue(3.f, false), 9.f);
    EXPECT_EQ(e.GetCompileCount(), 1);
    EXPECT_EQ(ExpressionDriver::GetSharedFormCount(), nShared + 1); // the failed form went with its user
}

TEST_F(ExpressionDriverTest, TheLastUserOfAFormFreesIt)
{
    const size_t nBase = ExpressionDriver::GetSharedFormCount();
    {
        auto p1 = std::make_unique<ExpressionDriver>(nullptr, pDesc.get());
        auto p2 = std::make_unique<ExpressionDriver>(nullptr, pDesc.get());
        p1->_sExpression = p2->_sExpression = "x / 4 + 0.125";
        p1->GetValue(0.f, false);
        p2->GetValue(0.f, false);
        EXPECT_EQ(ExpressionDriver::GetSharedFormCount(), nBase + 1);
        p1.reset();
        // 1 / 4 + 0.125 = 0.375.
        EXPECT_EQ(p2->GetValue(1.f, false), 0.375f); // the form stays with its other user
        p2->_sExpression = "x";
        p2->GetValue(1.f, false);
        // The count is unchanged because p2's new "x" form takes the place of the form it left.
        EXPECT_EQ(ExpressionDriver::GetSharedFormCount(), nBase + 1); // the old form went
    }
    // Destroying p2 frees the "x" form, which brings the count back to the baseline.
    EXPECT_EQ(ExpressionDriver::GetSharedFormCount(), nBase);
}
