// SPDX-License-Identifier: GPL-3.0-or-later
// The result type every fallible function of the core returns: a value or its layer's code,
// never both, and a failure of one code converts to a result of any value type.
#include "platform/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
enum class [[nodiscard]] ETestCode{
    First,
    Second,
};

CResult<std::string, ETestCode> Named(int which)
{
    if (which == 1)
        return Fail(ETestCode::First);
    if (which == 2)
        return Fail(ETestCode::Second);
    return std::string("value ") + std::to_string(which);
}

constexpr CStatus<ETestCode> Checked(int which)
{
    if (which == 1)
        return Fail(ETestCode::First);
    if (which == 2)
        return Fail(ETestCode::Second);
    return Success();
}

// A failure passed up unchanged keeps its code.
CStatus<ETestCode> PassedUp(int which)
{
    if (auto named = Named(which); !named)
        return Fail(named.Error());
    return Success();
}
} // namespace

TEST(Result, HoldsEitherTheValueOrTheCode)
{
    struct CCase
    {
        int which;
        bool bOk;
        ETestCode code; // when not Ok
    };
    const CCase cases[] = {
        {0, true, ETestCode::First},
        {1, false, ETestCode::First},
        {2, false, ETestCode::Second},
        {7, true, ETestCode::First},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.which);
        const auto named = Named(c.which);
        const auto checked = Checked(c.which);
        const auto passed = PassedUp(c.which);
        EXPECT_EQ(named.Ok(), c.bOk);
        EXPECT_EQ(static_cast<bool>(named), c.bOk);
        EXPECT_EQ(checked.Ok(), c.which != 1 && c.which != 2);
        EXPECT_EQ(passed.Ok(), c.bOk);
        if (c.bOk)
        {
            EXPECT_EQ(*named, "value " + std::to_string(c.which));
            EXPECT_EQ(named->size(), named.Value().size());
            EXPECT_EQ(named.ValueOr("fallback"), *named);
        }
        else
        {
            EXPECT_EQ(named.Error(), c.code);
            EXPECT_EQ(passed.Error(), c.code);
            EXPECT_EQ(named.ValueOr("fallback"), "fallback");
        }
        if (!checked.Ok())
        {
            EXPECT_EQ(checked.Error(), c.code);
        }
    }
}

TEST(Result, MovesAValueThatCannotBeCopied)
{
    CResult<std::unique_ptr<int>, ETestCode> made(std::make_unique<int>(5));
    ASSERT_TRUE(made);
    const std::unique_ptr<int> taken = std::move(made).Value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);

    const CResult<std::unique_ptr<int>, ETestCode> failed = Fail(ETestCode::Second);
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(failed.Error(), ETestCode::Second);
}

// Usable where the compiler evaluates it: no hidden state.
static_assert(Checked(0).Ok());
static_assert(!Checked(2).Ok() && Checked(2).Error() == ETestCode::Second);
