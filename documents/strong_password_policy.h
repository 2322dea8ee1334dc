// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The password policy of new files at the Strong level: a length rule, and a strength estimate
// (zxcvbn) with feedback for the user. The password dialog shows it and scrivel-cli applies it;
// the rule and the thresholds live here only. Passwords are UTF-8 text.

// The fewest characters (Unicode code points) a new Strong password has.
inline constexpr int kStrongPasswordMinChars = 8;

// The estimate's verdict, from the estimated number of guesses an attacker needs.
enum class EPasswordStrength
{
    VeryWeak, // fewer than 10^6 guesses: refused unless the user insists
    Weak,     // fewer than 10^8
    Good,     // fewer than 10^10
    Strong,   // 10^10 or more
};

struct CStrongPasswordVerdict
{
    bool bLongEnough = false; // at least kStrongPasswordMinChars characters
    int nCharacters = 0;
    double dGuessesLog10 = 0; // log10 of the estimated guesses
    EPasswordStrength eStrength = EPasswordStrength::VeryWeak;
    // What makes it guessable and what would help; empty for a strong password. Sentences
    // separated by a space.
    std::string strFeedback;
};

[[nodiscard]] CStrongPasswordVerdict AssessStrongPassword(std::string_view utf8);
// "very weak", "weak", "good", "strong".
const char* StrengthName(EPasswordStrength strength);
// What the strength bar says: "too short" below the length rule, else the strength's name.
const char* VerdictName(const CStrongPasswordVerdict& verdict);
// The bar's fill, 0 to 4: 0 below the length rule, else 1 (very weak) to 4 (strong).
int VerdictBars(const CStrongPasswordVerdict& verdict);
// The bar's colour: red below the length rule and for a very weak password, orange for a weak
// one, green for a good or a strong one.
enum class EStrengthColour
{
    Red,
    Orange,
    Green,
};
EStrengthColour VerdictColour(const CStrongPasswordVerdict& verdict);
// The strength from log10 of the guesses (the thresholds above).
EPasswordStrength StrengthOfGuesses(double dGuessesLog10);
// The number of code points of UTF-8 text.
int CountCharacters(std::string_view utf8);

// The texts the front ends show.
inline constexpr const char* kStrongPasswordTooShortNotice =
    "At the Strong level a password has at least 8 characters.    Longer is better: a few "
    "unrelated words make a strong password that is easy to remember.";
// The limits label of the password dialog at the Strong level.
inline constexpr const char* kStrongLimitsLabel = "(8 characters min. / 256 bytes max.)";
// The limits label when decrypting files or documents of any level (any password of 2 to 256
// bytes may be one of them).
inline constexpr const char* kDecryptLimitsLabel = "(2 characters min. / 256 bytes max.)";
// The question asked before a very weak password is used.
std::string VeryWeakPasswordQuestion(const CStrongPasswordVerdict& verdict);
