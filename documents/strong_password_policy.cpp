// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/strong_password_policy.h"

#include <zxcvbn.h>

#include <cmath>
#include <vector>

namespace
{
// One remark per kind of weakness, in the order they are told.
struct CRemark
{
    // The zxcvbn match type a remark answers; FoundWeaknesses yields these same values with the
    // repeat bit masked off.
    ZxcTypeMatch_t eType;
    const char* pszText;
};

// The order here, not the order of the matches, decides which remarks are told, since Feedback
// walks this table and tells at most two. For example, found {SPATIAL, DICTIONARY, DATE} gives the
// dictionary and the spatial remarks, and the date remark is dropped.
constexpr CRemark kRemarks[] = {
    {DICTIONARY_MATCH, "Common words, names and passwords are easy to guess."},
    {DICT_LEET_MATCH, "Predictable substitutions like '@' for 'a' do not help much."},
    {SPATIAL_MATCH, "Rows and patterns of keys are easy to guess."},
    {REPEATS_MATCH, "Repeats like \"aaa\" or \"abcabc\" are easy to guess."},
    {SEQUENCE_MATCH, "Sequences like \"abc\" or \"6543\" are easy to guess."},
    {DATE_MATCH, "Dates are easy to guess."},
    {YEAR_MATCH, "Years are easy to guess."},
};

// The weaknesses the estimate found: matches of at least 3 characters.
std::vector<ZxcTypeMatch_t> FoundWeaknesses(const ZxcMatch_t* info)
{
    std::vector<ZxcTypeMatch_t> found;
    for (const ZxcMatch_t* m = info; m != nullptr; m = m->Next)
    {
        // Masking off MULTIPLE_MATCH leaves the base kind, so a repeated dictionary word still
        // compares equal to DICTIONARY_MATCH in kRemarks.
        const auto type = static_cast<ZxcTypeMatch_t>(m->Type & ~MULTIPLE_MATCH);
        if (m->Length < 3)
            continue;
        // Duplicates are kept; Feedback breaks after the first hit per remark, so each remark is
        // told once at most.
        found.push_back(type);
        // A part that repeats an earlier one ("aaaa", "19871987") is a repeat as well.
        if ((m->Type & MULTIPLE_MATCH) != 0)
            found.push_back(REPEATS_MATCH);
    }
    return found;
}

std::string Feedback(const CStrongPasswordVerdict& verdict,
                     const std::vector<ZxcTypeMatch_t>& found)
{
    std::string text;
    auto add = [&text](const char* sentence)
    {
        if (!text.empty())
            text += ' ';
        text += sentence;
    };
    // The length sentence comes before the Strong check, so a short but strong password still gets
    // it, and nothing more.
    if (!verdict.bLongEnough)
        add("Use at least 8 characters.");
    if (verdict.eStrength == EPasswordStrength::Strong)
        return text;
    // Counts remarks told so far; the limit of two keeps the feedback to a few sentences whatever
    // was found.
    int told = 0;
    for (const CRemark& remark : kRemarks)
    {
        for (ZxcTypeMatch_t type : found)
        {
            if (type == remark.eType && told < 2)
            {
                add(remark.pszText);
                ++told;
                break;
            }
        }
    }
    // Every verdict below Strong ends with this advice, even when no weakness of 3 or more
    // characters was found.
    add("Add another word or two; uncommon words are better.");
    return text;
}
} // namespace

int CountCharacters(std::string_view utf8)
{
    int n = 0;
    for (const char c : utf8)
    {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each code point
        // counts once. For example, "é" (0xC3 0xA9) counts 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

EPasswordStrength StrengthOfGuesses(double dGuessesLog10)
{
    if (dGuessesLog10 < 6)
        return EPasswordStrength::VeryWeak;
    if (dGuessesLog10 < 8)
        return EPasswordStrength::Weak;
    if (dGuessesLog10 < 10)
        return EPasswordStrength::Good;
    return EPasswordStrength::Strong;
}

const char* StrengthName(EPasswordStrength strength)
{
    // After the switch, the return covers values outside the four enumerators.
    switch (strength)
    {
    case EPasswordStrength::VeryWeak:
        return "very weak";
    case EPasswordStrength::Weak:
        return "weak";
    case EPasswordStrength::Good:
        return "good";
    case EPasswordStrength::Strong:
        return "strong";
    }
    return "very weak";
}

const char* VerdictName(const CStrongPasswordVerdict& verdict)
{
    return verdict.bLongEnough ? StrengthName(verdict.eStrength) : "too short";
}

int VerdictBars(const CStrongPasswordVerdict& verdict)
{
    // The enumerators run 0 to 3, so +1 gives 1 to 4. For example, Good is 3 bars.
    return verdict.bLongEnough ? static_cast<int>(verdict.eStrength) + 1 : 0;
}

EStrengthColour VerdictColour(const CStrongPasswordVerdict& verdict)
{
    if (!verdict.bLongEnough)
        return EStrengthColour::Red;
    switch (verdict.eStrength)
    {
    case EPasswordStrength::VeryWeak:
        return EStrengthColour::Red;
    case EPasswordStrength::Weak:
        return EStrengthColour::Orange;
    case EPasswordStrength::Good:
    case EPasswordStrength::Strong:
        break;
    }
    return EStrengthColour::Green;
}

CStrongPasswordVerdict AssessStrongPassword(std::string_view utf8)
{
    CStrongPasswordVerdict verdict;
    verdict.nCharacters = CountCharacters(utf8);
    verdict.bLongEnough = verdict.nCharacters >= kStrongPasswordMinChars;
    // The estimator reads a C string: a copy that is wiped, up to any zero byte.
    std::string copy(utf8);
    ZxcMatch_t* info = nullptr;
    // No estimate is asked for empty text: 0 bits leads to VeryWeak, and info stays null.
    const double dBits = utf8.empty() ? 0.0 : ZxcvbnMatch(copy.c_str(), nullptr, &info);
    // The writes go through a volatile pointer so that they are not dropped as dead stores before
    // the copy is freed.
    volatile char* p = copy.data();
    for (size_t i = 0; i < copy.size(); ++i)
        p[i] = 0;
    // The estimate comes in bits (log2 of guesses); multiplying by log10(2) gives log10. For
    // example, 20 bits gives about 6.02, which is Weak, and 40 bits gives about 12.04, which is
    // Strong.
    verdict.dGuessesLog10 = dBits * std::log10(2.0);
    verdict.eStrength = StrengthOfGuesses(verdict.dGuessesLog10);
    verdict.strFeedback = Feedback(verdict, FoundWeaknesses(info));
    // Freed only after FoundWeaknesses has walked the match list.
    ZxcvbnFreeInfo(info);
    return verdict;
}

std::string VeryWeakPasswordQuestion(const CStrongPasswordVerdict& verdict)
{
    std::string text = "This password is very weak: it could be guessed quickly.";
    // "\r\n\r\n" puts a blank line between parts; each IUserInteraction shows these breaks in its
    // own way.
    if (!verdict.strFeedback.empty())
        text += "\r\n\r\n" + verdict.strFeedback;
    return text + "\r\n\r\nUse it anyway?";
}
