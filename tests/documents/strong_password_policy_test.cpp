// SPDX-License-Identifier: GPL-3.0-or-later
// The password policy of new Strong files: the length rule, the estimate's thresholds and the
// feedback the user reads.

#include "documents/strong_password_policy.h"

#include <gtest/gtest.h>

namespace
{
// StrengthOfGuesses maps log10 of the estimated guesses to a band, with thresholds at 6, 8 and 10.
// A value just under a threshold stays in the lower band: 7.99 is Weak and 8 is Good.
TEST(StrongPasswordPolicy, StrengthThresholds)
{
    const struct
    {
        double dLog10;
        EPasswordStrength eStrength;
    } cases[] = {
        {0, EPasswordStrength::VeryWeak}, {5.99, EPasswordStrength::VeryWeak},
        {6, EPasswordStrength::Weak},     {7.99, EPasswordStrength::Weak},
        {8, EPasswordStrength::Good},     {9.99, EPasswordStrength::Good},
        {10, EPasswordStrength::Strong},  {40, EPasswordStrength::Strong},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrengthOfGuesses(c.dLog10), c.eStrength) << c.dLog10;
}

// Each password is checked for its character count, the length rule, a range of strength bands and
// a sentence in the feedback.
TEST(StrongPasswordPolicy, VerdictsOfTypicalPasswords)
{
    const struct
    {
        const char* pszPassword;
        // Characters as the policy counts them, not UTF-8 bytes.
        int nCharacters;
        bool bLongEnough;
        EPasswordStrength eAtMost;  // the estimate is no better than this
        EPasswordStrength eAtLeast; // and no worse than this
        const char* pszFeedback;    // a sentence the feedback holds ("" for none at all)
    } cases[] = {
        {"ab", 2, false, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Use at least 8 characters."},
        {"password", 8, true, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Common words, names and passwords are easy to guess."},
        {"p@ssw0rd", 8, true, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Predictable substitutions"},
        {"zxcvbnm,./", 10, true, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Rows and patterns of keys are easy to guess."},
        {"aaaaaaaaaaaa", 12, true, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Repeats like"},
        {"abcdefghijkl", 12, true, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Sequences like"},
        {"01011990", 8, true, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Dates are easy to guess."},
        {"12345678", 8, true, EPasswordStrength::VeryWeak, EPasswordStrength::VeryWeak,
         "Add another word or two"},
        // Counted in characters, not bytes: 7 characters of 2 or 3 bytes each.
        {"\xD0\xBF\xD0\xB0\xD1\x80\xE5\xAF\x86\xE7\xA0\x81!", 6, false, EPasswordStrength::Strong,
         EPasswordStrength::VeryWeak, "Use at least 8 characters."},
        {"gravel orbit tulip sermon", 25, true, EPasswordStrength::Strong,
         EPasswordStrength::Strong, ""},
        {"Kx7#qPz9!mW2vL", 14, true, EPasswordStrength::Strong, EPasswordStrength::Strong, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszPassword);
        const CStrongPasswordVerdict v = AssessStrongPassword(c.pszPassword);
        EXPECT_EQ(v.nCharacters, c.nCharacters);
        EXPECT_EQ(v.bLongEnough, c.bLongEnough);
        // The strength band must lie between eAtLeast and eAtMost. Where both are the same, the
        // band must match exactly; the comparison relies on the enum's order.
        EXPECT_LE(static_cast<int>(v.eStrength), static_cast<int>(c.eAtMost)) << v.dGuessesLog10;
        EXPECT_GE(static_cast<int>(v.eStrength), static_cast<int>(c.eAtLeast)) << v.dGuessesLog10;
        // An empty expectation demands no feedback at all; otherwise the expected sentence need
        // only appear somewhere in the feedback.
        if (*c.pszFeedback == '\0')
            EXPECT_EQ(v.strFeedback, "");
        else
            EXPECT_NE(v.strFeedback.find(c.pszFeedback), std::string::npos) << v.strFeedback;
        // A password that is too short is named "too short" whatever its strength; otherwise the
        // verdict takes the strength's own name.
        EXPECT_STREQ(VerdictName(v), c.bLongEnough ? StrengthName(v.eStrength) : "too short");
    }
}

TEST(StrongPasswordPolicy, TheQuestionCarriesTheFeedback)
{
    const CStrongPasswordVerdict v = AssessStrongPassword("password");
    const std::string question = VeryWeakPasswordQuestion(v);
    EXPECT_NE(question.find("very weak"), std::string::npos);
    EXPECT_NE(question.find(v.strFeedback), std::string::npos);
    // "Use it anyway?" is 14 characters long, so the question must end with exactly that text.
    EXPECT_EQ(question.substr(question.size() - 14), "Use it anyway?");
}
} // namespace
