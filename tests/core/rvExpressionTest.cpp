/*
 * Tests for rvExpression, which binds named variables to caller-owned doubles with DefineVar,
 * compiles text with Compile and computes the result with Evaluate. GetError reports why a compile
 * failed. CollectVariables lists the names an expression uses that are neither bound nor
 * constants. Each test binds its variables before compiling.
 */
#include "Factory/Drivers/rvExpression.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
// One expression and the value it must evaluate to.
struct Case
{
    const char* text;
    double expected;
};
} // namespace

TEST(rvExpression, StandardFunctionsAndConstants)
{
    // 2.5 separates the rounding functions: floor gives 2, ceil 3, round 3 and round(-2.5) -3
    // (halves go away from zero), while trunc(-2.5) gives -2.
    double x = 2.5;
    rvExpression e;
    ASSERT_TRUE(e.DefineVar("x", &x));
    // Some worked values: fmod(7, 2.5) = 7 - 2 * 2.5 = 2. step(3, x) is 0 because x is below 3.
    // epsilon is the float epsilon, not the double one.
    const Case cases[] = {
        {"x * 2", 5.0},
        {"floor(x)", 2.0},
        {"ceil(x)", 3.0},
        {"round(x)", 3.0},
        {"round(-x)", -3.0},
        {"trunc(-x)", -2.0},
        {"fract(x)", 0.5},
        {"pow(2, 10)", 1024.0},
        {"2^3", 8.0},
        {"fmod(7, x)", 2.0},
        {"clamp(x, 0, 1)", 1.0},
        {"clamp(-x, 0, 1)", 0.0},
        {"min(x, 1, 4)", 1.0},
        {"max(x, 1, 4)", 4.0},
        {"abs(-x)", 2.5},
        {"if(x > 2, 10, 20)", 10.0},
        {"x < 2 ? 10 : 20", 20.0},
        {"lerp(0, 10, 0.25)", 2.5},
        {"smoothstep(0, 1, 0.5)", 0.5},
        {"step(3, x)", 0.0},
        {"sin(pi / 2)", 1.0},
        {"epsilon", double(FLT_EPSILON)},
        {"-inf", -INFINITY},
        {"x == 2.5 && x != 3", 1.0},
    };
    for (const Case& c : cases)
    {
        // ASSERT ends the loop at the first text that fails to compile, and the message shows the
        // parser's error.
        ASSERT_TRUE(e.Compile(c.text)) << c.text << ": " << e.GetError();
        // EXPECT_DOUBLE_EQ allows a few units of rounding, so sin(pi / 2) can match 1.
        EXPECT_DOUBLE_EQ(e.Evaluate(), c.expected) << c.text;
    }
}

TEST(rvExpression, EveryFunctionOfTheSyntaxNotesCompiles)
{
    // With 0.5 every argument stays in its function's domain: acosh gets 1.5, atanh gets 0.5, and
    // the logarithms get a positive value.
    double x = 0.5;
    rvExpression e;
    e.DefineVar("x", &x);
    for (const char* text : {"sin(x)",       "cos(x)",
                             "tan(x)",       "asin(x)",
                             "acos(x)",      "atan(x)",
                             "sinh(x)",      "cosh(x)",
                             "tanh(x)",      "asinh(x)",
                             "acosh(x + 1)", "atanh(x)",
                             "atan2(x, 1)",  "sqrt(x)",
                             "exp(x)",       "ln(x)",
                             "log(x)",       "log2(x)",
                             "log10(x)",     "abs(x)",
                             "sign(x)",      "floor(x)",
                             "ceil(x)",      "trunc(x)",
                             "round(x)",     "rint(x)",
                             "fract(x)",     "pow(x, 2)",
                             "fmod(x, 2)",   "min(x, 1)",
                             "max(x, 1, 2)", "sum(x, 1)",
                             "avg(x, 1)",    "clamp(x, 0, 1)",
                             "if(x, 1, 2)",  "lerp(0, 1, x)",
                             "step(0, x)",   "smoothstep(0, 1, x)",
                             "_pi + _e"})
    {
        EXPECT_TRUE(e.Compile(text)) << text << ": " << e.GetError();
        EXPECT_TRUE(std::isfinite(e.Evaluate())) << text;
    }
}

TEST(rvExpression, BoundVariablesAreReadAtEvaluation)
{
    // a * x + 1 gives 3 * 1 + 1 = 4 here and 10 * 0.5 + 1 = 6 after the assignments, so Evaluate
    // reads through the pointers each time rather than using values captured at compile.
    double x = 1.0, a = 3.0;
    rvExpression e;
    e.DefineVar("x", &x);
    e.DefineVar("a", &a);
    ASSERT_TRUE(e.Compile("a * x + 1"));
    EXPECT_EQ(e.Evaluate(), 4.0);
    a = 10.0;
    x = 0.5;
    EXPECT_EQ(e.Evaluate(), 6.0);
}

TEST(rvExpression, CollectsFreeVariablesInOrderOfAppearance)
{
    double x = 0.0;
    rvExpression e;
    e.DefineVar("x", &x);
    std::vector<std::string> names;
    // x is bound and pi, epsilon and inf are constants, so none of them is listed. zeta is listed
    // once, at its first place.
    ASSERT_TRUE(e.CollectVariables("zeta * x + alpha - pi * beta2 + zeta + epsilon * inf", names));
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha", "beta2"}));
    // Without an expression, against the names given as bound.
    std::vector<std::string> unbound;
    // This overload takes the bound names as a list, so x counts as unbound here.
    ASSERT_TRUE(rvExpression::CollectVariables("zeta * x + alpha - beta2", {"zeta", "beta2"}, unbound));
    EXPECT_EQ(unbound, (std::vector<std::string>{"x", "alpha"}));
    // Each in the order it first appears whole, not inside a longer name.
    ASSERT_TRUE(rvExpression::CollectVariables("betagamma + gamma2 * beta + gamma + gamma2", {}, unbound));
    // The expected list holds only the new names, so each call replaces the vector's contents
    // rather than appending.
    EXPECT_EQ(unbound, (std::vector<std::string>{"betagamma", "gamma2", "beta", "gamma"}));
    // A text that does not parse leaves the list alone.
    EXPECT_FALSE(e.CollectVariables("a + * (", names));
    // The three names from the earlier call remain.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_TRUE(rvExpression::IsConstantName("pi"));
    EXPECT_FALSE(rvExpression::IsConstantName("x"));
}

TEST(rvExpression, ErrorsGiveFalseAndNaNNeverAnException)
{
    double x = 0.0;
    rvExpression e;
    e.DefineVar("x", &x);
    // The bad inputs are empty text, a trailing operator, an unclosed call, an unknown name,
    // assignment to a constant, clamp with too few arguments, a ternary without its else part, and
    // reversed parentheses.
    for (const char* bad : {"", "1 +", "sin(", "unknown_name * 2", "pi = 3", "clamp(1, 2)", "x ? 1", ")("})
    {
        EXPECT_FALSE(e.Compile(bad)) << bad;
        EXPECT_FALSE(e.GetError().empty()) << bad;
        // After a failed compile, Evaluate gives NaN instead of an earlier result.
        EXPECT_TRUE(std::isnan(e.Evaluate())) << bad;
    }
    // DefineVar rejects a constant's name, a name starting with a digit, and a null pointer.
    EXPECT_FALSE(e.DefineVar("pi", &x));
    EXPECT_FALSE(e.DefineVar("3abc", &x));
    EXPECT_FALSE(e.DefineVar("y", nullptr));
    // Still usable after errors.
    EXPECT_TRUE(e.Compile("x + 1"));
    // x is still bound to 0 after the failures, so x + 1 is 1.
    EXPECT_EQ(e.Evaluate(), 1.0);
}
