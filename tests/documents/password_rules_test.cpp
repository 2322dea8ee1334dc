// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_rules.h"

#include "documents/strong_password_policy.h"
#include "platform/text_bytes.h"
#include "tests/support/password_test_doubles.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Every test starts as a fresh run of the program.
class PasswordEntryTest : public ::testing::Test
{
protected:
    // An OK pressed with the boxes holding what the dialog opened with.
    static CPasswordOkResult OkAsOpened(CPasswordEntry& entry, IUserInteraction& ui)
    {
        const std::string password = Cp1252ToUtf8(entry.Password().str());
        const std::string confirm = Cp1252ToUtf8(entry.Confirmation().str());
        return entry.OnOk(password, confirm, ui);
    }

    // A confirmed encryption dialog with `remember` as the state of the remember button, the
    // password typed in (which withdraws any remembered password the dialog offered).
    void ConfirmEncryption(const std::string& utf8Password, bool bRemember, IUserInteraction& ui)
    {
        CPasswordEntry entry(m_run, ELevel::High);
        (void)entry.Open();
        entry.WithdrawRememberedOffer();
        entry.SetRememberPassword(bRemember);
        ASSERT_TRUE(entry.OnOk(utf8Password, utf8Password, ui).bAccepted);
    }

    CTestHome m_home;
    CRecordingUi m_ui;
    CPasswordRunState m_run;
};

// --- OK: the checks in their order ---

struct COkCase
{
    const char* pszName;
    bool bDecrypt;
    std::string password; // UTF-8, as typed
    std::string confirm;
    bool bAccepted;
    const char* pszNotice;  // notice box, or null
    const char* pszMessage; // plain message box, or null
    bool bClearBoxes;
    bool bSelectText;
    EPasswordBox eFocus;
    std::string fieldAfter; // m_strPassword afterwards (Windows-1252 bytes, UTF-8 at Strong)
    ELevel eLevel = ELevel::High;
};

void PrintTo(const COkCase& c, std::ostream* os)
{
    *os << c.pszName;
}

const std::string kTwelve = "abcdefghijkl";
const std::string kEAcute = "\xC3\xA9";      // U+00E9, one Windows-1252 byte
const std::string kEuro = "\xE2\x82\xAC";    // U+20AC, byte 0x80
const std::string kKey = "\xF0\x9F\x94\x91"; // U+1F511, outside the code page

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// "пароль密码": Cyrillic and CJK, 18 UTF-8 bytes, no Windows-1252 byte for any of it.
const std::string kNonLatin = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"
                              "\xE5\xAF\x86\xE7\xA0\x81";
const std::string kCjk = "\xE5\xAF\x86"; // three UTF-8 bytes
// 85 three-byte characters and one ASCII letter: 256 bytes in 86 characters.
const std::string kStrong256 = Repeat(kCjk, 85) + "a";
const std::string kStrong257 = kStrong256 + "b";

const COkCase kOkCases[] = {
    {"EmptyRefused", false, "", "", false, kInvalidPasswordNotice, nullptr, true, false,
     EPasswordBox::Password, ""},
    {"OneCharRefused", false, "a", "a", false, kInvalidPasswordNotice, nullptr, true, false,
     EPasswordBox::Password, ""},
    {"EmptyRefusedWhenDecrypting", true, "", "", false, kInvalidPasswordNotice, nullptr, true,
     false, EPasswordBox::Password, ""},
    {"OneCharRefusedWhenDecrypting", true, "x", "", false, kInvalidPasswordNotice, nullptr, true,
     false, EPasswordBox::Password, ""},
    {"TwoCharsAccepted", false, "ab", "ab", true, nullptr, nullptr, false, false,
     EPasswordBox::Password, "ab"},
    {"TwoCharsAcceptedWhenDecrypting", true, "ab", "", true, nullptr, nullptr, false, false,
     EPasswordBox::Password, "ab"},
    {"TwelveCharsAccepted", false, kTwelve, kTwelve, true, nullptr, nullptr, false, false,
     EPasswordBox::Password, kTwelve},
    {"ThirteenthCharRefused", false, kTwelve + "m", kTwelve + "m", false, nullptr,
     kPasswordTooLongMessage, false, true, EPasswordBox::Password, kTwelve + "m"},
    {"ThirteenthCharInConfirmationRefused", false, kTwelve, kTwelve + "m", false, nullptr,
     kPasswordTooLongMessage, false, true, EPasswordBox::Confirm, kTwelve},
    // Twelve characters of two UTF-8 bytes each are twelve Windows-1252 bytes.
    {"TwelveAccentedCharsAccepted", false, Repeat(kEAcute, 12), Repeat(kEAcute, 12), true, nullptr,
     nullptr, false, false, EPasswordBox::Password, std::string(12, '\xE9')},
    {"EuroSignIsOneByte", false, kEuro + "uro", kEuro + "uro", true, nullptr, nullptr, false, false,
     EPasswordBox::Password, "\x80uro"},
    {"EmptyConfirmationKeepsText", false, "secret", "", false, kConfirmationMissingNotice, nullptr,
     false, false, EPasswordBox::Confirm, "secret"},
    {"CaseDifferenceIsDissimilar", false, "Secret", "secret", false, kPasswordsDissimilarNotice,
     nullptr, true, false, EPasswordBox::Password, ""},
    {"DifferentLengthIsDissimilar", false, "secret", "secrets", false, kPasswordsDissimilarNotice,
     nullptr, true, false, EPasswordBox::Password, ""},
    {"DecryptionIgnoresConfirmation", true, "secret", "other", true, nullptr, nullptr, false, false,
     EPasswordBox::Password, "secret"},
    // U+2713 CHECK MARK has no Windows-1252 byte.
    {"CharacterOutsideCodePageRefused", false, "ab\xE2\x9C\x93", "ab\xE2\x9C\x93", false,
     kPasswordCharacterNotice, nullptr, false, true, EPasswordBox::Password, ""},
    {"CharacterOutsideCodePageInConfirmationRefused", false, "abc", "ab\xE2\x9C\x93", false,
     kPasswordCharacterNotice, nullptr, false, true, EPasswordBox::Confirm, "abc"},
    {"CharacterOutsideCodePageRefusedWhenDecrypting", true, kKey + "ab", "", false,
     kPasswordCharacterNotice, nullptr, false, true, EPasswordBox::Password, ""},
    // Reading the boxes comes before every other check.
    {"UnreadableConfirmationBeforeLengthCheck", false, "a", "\xE2\x9C\x93", false,
     kPasswordCharacterNotice, nullptr, false, true, EPasswordBox::Confirm, "a"},

    // Strong: any text of 2 to 256 UTF-8 bytes, handed on as those bytes.
    {"StrongNonLatinAcceptedAsUtf8", false, kNonLatin, kNonLatin, true, nullptr, nullptr, false,
     false, EPasswordBox::Password, kNonLatin, ELevel::Strong},
    {"StrongWesternTextStaysUtf8", false, kEuro + "uro zone", kEuro + "uro zone", true, nullptr,
     nullptr, false, false, EPasswordBox::Password, kEuro + "uro zone", ELevel::Strong},
    {"Strong256BytesAccepted", false, kStrong256, kStrong256, true, nullptr, nullptr, false, false,
     EPasswordBox::Password, kStrong256, ELevel::Strong},
    {"Strong257BytesRefused", false, kStrong257, kStrong257, false, nullptr,
     kStrongPasswordTooLongMessage, false, true, EPasswordBox::Password, kStrong257,
     ELevel::Strong},
    {"Strong257BytesInConfirmationRefused", false, kStrong256, kStrong257, false, nullptr,
     kStrongPasswordTooLongMessage, false, true, EPasswordBox::Confirm, kStrong256, ELevel::Strong},
    {"Strong257BytesRefusedWhenDecrypting", true, kStrong257, "", false, nullptr,
     kStrongPasswordTooLongMessage, false, true, EPasswordBox::Password, kStrong257,
     ELevel::Strong},
    // Thirteen characters are fine at Strong.
    {"StrongThirteenCharsAccepted", false, kTwelve + "m", kTwelve + "m", true, nullptr, nullptr,
     false, false, EPasswordBox::Password, kTwelve + "m", ELevel::Strong},
    {"StrongOneByteRefused", false, "a", "a", false, kInvalidPasswordNotice, nullptr, true, false,
     EPasswordBox::Password, "", ELevel::Strong},
    {"StrongEmptyRefusedWhenDecrypting", true, "", "", false, kInvalidPasswordNotice, nullptr, true,
     false, EPasswordBox::Password, "", ELevel::Strong},
    // Decrypting, the limits are bytes: one character of two bytes is long enough.
    {"StrongTwoByteCharacterAcceptedWhenDecrypting", true, kEAcute, "", true, nullptr, nullptr,
     false, false, EPasswordBox::Password, kEAcute, ELevel::Strong},
    // A new password has at least 8 characters, however many bytes: refused, kept to be
    // corrected.
    {"StrongNewPasswordOfSevenCharactersRefused", false, Repeat(kCjk, 7), Repeat(kCjk, 7), false,
     kStrongPasswordTooShortNotice, nullptr, false, true, EPasswordBox::Password, Repeat(kCjk, 7),
     ELevel::Strong},
    {"StrongNewPasswordOfOneTwoByteCharacterRefused", false, kEAcute, kEAcute, false,
     kStrongPasswordTooShortNotice, nullptr, false, true, EPasswordBox::Password, kEAcute,
     ELevel::Strong},
    {"StrongEmptyConfirmationKeepsText", false, kNonLatin, "", false, kConfirmationMissingNotice,
     nullptr, false, false, EPasswordBox::Confirm, kNonLatin, ELevel::Strong},
    {"StrongDissimilar", false, kNonLatin, kNonLatin + "x", false, kPasswordsDissimilarNotice,
     nullptr, true, false, EPasswordBox::Password, "", ELevel::Strong},
    {"StrongDecryptionIgnoresConfirmation", true, kNonLatin, "other", true, nullptr, nullptr, false,
     false, EPasswordBox::Password, kNonLatin, ELevel::Strong},
    // Bytes that are not UTF-8 never become a password (the boxes cannot give them).
    {"StrongInvalidUtf8Refused", false, "ab\xC3", "ab\xC3", false, kPasswordCharacterNotice,
     nullptr, false, true, EPasswordBox::Password, "", ELevel::Strong},
};

class PasswordOkTest : public PasswordEntryTest, public ::testing::WithParamInterface<COkCase>
{
};

TEST_P(PasswordOkTest, ChecksInOrder)
{
    const COkCase& c = GetParam();
    CPasswordEntry entry(m_run, c.eLevel);
    if (c.bDecrypt)
        entry.SetDecryptMode();
    (void)entry.Open();
    // The rules of the boxes alone: a very weak password is taken as if the user insisted
    // (StrongPolicy below covers the question).
    m_ui.m_bAnswerYes = true;

    const CPasswordOkResult result = entry.OnOk(c.password, c.confirm, m_ui);

    EXPECT_EQ(result.bAccepted, c.bAccepted);
    const size_t nNotices = c.pszNotice != nullptr ? 1 : 0;
    const size_t nMessages = c.pszMessage != nullptr ? 1 : 0;
    ASSERT_EQ(m_ui.m_notices.size(), nNotices);
    ASSERT_EQ(m_ui.m_messages.size(), nMessages);
    if (nNotices != 0)
    {
        EXPECT_EQ(m_ui.m_notices[0], c.pszNotice);
    }
    if (nMessages != 0)
    {
        EXPECT_EQ(m_ui.m_messages[0], c.pszMessage);
    }
    EXPECT_EQ(entry.Password().str(), c.fieldAfter);
    if (!c.bAccepted)
    {
        EXPECT_EQ(result.bClearBoxes, c.bClearBoxes);
        EXPECT_EQ(result.bSelectText, c.bSelectText);
        EXPECT_EQ(result.eFocus, c.eFocus);
        if (c.bClearBoxes)
        {
            EXPECT_TRUE(entry.Confirmation().empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordOkTest, ::testing::ValuesIn(kOkCases),
                         [](const auto& testCase) { return std::string(testCase.param.pszName); });

TEST_F(PasswordEntryTest, DialogStaysUsableAfterRefusal)
{
    CPasswordEntry entry(m_run, ELevel::High);
    (void)entry.Open();
    ASSERT_FALSE(entry.OnOk("Secret", "secret", m_ui).bAccepted);
    const CPasswordOkResult retry = entry.OnOk("Secret", "Secret", m_ui);
    EXPECT_TRUE(retry.bAccepted);
    EXPECT_EQ(entry.Password().str(), "Secret");
}

// --- Opening ---

struct COpenCase
{
    const char* pszName;
    EPasswordCaller eCaller;
    int32_t nRecordLevel; // the document's level as its record stores it (Encrypt Text and Decrypt
                          // Text)
    CPasswordOpening expected;
    ELevel eLevel;
    bool bPrefilled; // opens with the remembered password in both boxes
};

void PrintTo(const COpenCase& c, std::ostream* os)
{
    *os << c.pszName;
}

const COpenCase kOpenCases[] = {
    // Encrypt Text opens at the level the text was decrypted from (High when it never was); the
    // password remembered at High is offered at High only.
    {"EncryptText",
     EPasswordCaller::EncryptText,
     1,
     {true, true, true, true, false},
     ELevel::High,
     true},
    {"EncryptTextDecryptedFromModerate",
     EPasswordCaller::EncryptText,
     0,
     {false, true, true, true, false},
     ELevel::Moderate,
     false},
    {"EncryptTextDecryptedFromStrong",
     EPasswordCaller::EncryptText,
     2,
     {false, true, true, true, false, true},
     ELevel::Strong,
     false},
    {"DecryptTextModerateRecord",
     EPasswordCaller::DecryptText,
     0,
     {false, false, false, false, false},
     ELevel::Moderate,
     false},
    {"DecryptTextHighRecord",
     EPasswordCaller::DecryptText,
     1,
     {true, false, false, false, false},
     ELevel::High,
     false},
    {"DecryptTextStrongRecord",
     EPasswordCaller::DecryptText,
     2,
     {false, false, false, false, false, true},
     ELevel::Strong,
     false},
    // Any non-zero level but Strong acts as High.
    {"DecryptTextOddRecordLevel",
     EPasswordCaller::DecryptText,
     7,
     {true, false, false, false, false},
     ELevel::High,
     false},
    {"GroupTextEncode",
     EPasswordCaller::GroupTextEncode,
     0,
     {true, true, true, true, false},
     ELevel::High,
     true},
    {"BinaryEncryptFiles",
     EPasswordCaller::BinaryEncryptFiles,
     1,
     {false, true, true, true, true},
     ELevel::Moderate,
     false},
    {"BinaryDecryptFiles",
     EPasswordCaller::BinaryDecryptFiles,
     0,
     {true, false, false, false, false},
     ELevel::High,
     false},
    {"BinaryEncryptFolder",
     EPasswordCaller::BinaryEncryptFolder,
     1,
     {false, true, true, true, true},
     ELevel::Moderate,
     false},
    {"BinaryDecryptFolder",
     EPasswordCaller::BinaryDecryptFolder,
     0,
     {true, false, false, false, false},
     ELevel::High,
     false},
};

class PasswordOpenTest : public PasswordEntryTest, public ::testing::WithParamInterface<COpenCase>
{
};

TEST_P(PasswordOpenTest, EachCallerSetUp)
{
    const COpenCase& c = GetParam();
    ConfirmEncryption("kept12", true, m_ui);

    CPasswordEntry entry(m_run, ELevel::High);
    entry.SetUpFor(c.eCaller, LevelFromValue(c.nRecordLevel));
    const CPasswordOpening opening = entry.Open();

    EXPECT_EQ(opening.bHighSelected, c.expected.bHighSelected);
    EXPECT_EQ(opening.bLevelEnabled, c.expected.bLevelEnabled);
    EXPECT_EQ(opening.bConfirmEnabled, c.expected.bConfirmEnabled);
    EXPECT_EQ(opening.bRememberVisible, c.expected.bRememberVisible);
    EXPECT_EQ(opening.bBinaryOptionsVisible, c.expected.bBinaryOptionsVisible);
    EXPECT_EQ(opening.bStrongSelected, c.expected.bStrongSelected);
    EXPECT_EQ(entry.Level(), c.eLevel);
    const std::string prefill = c.bPrefilled ? "kept12" : "";
    EXPECT_EQ(entry.Prefill().str(), prefill);
    EXPECT_EQ(entry.Password().str(), prefill);
    EXPECT_EQ(entry.Confirmation().str(), prefill);
}

INSTANTIATE_TEST_SUITE_P(Callers, PasswordOpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& testCase) { return std::string(testCase.param.pszName); });

// --- Binary decryption: the Strong rule under the High look ---

// The level of each .vbn is read from the file, and any of them may be Strong: the two binary
// decryption callers take any password of 2 to 256 UTF-8 bytes and hand it on as those bytes,
// with the Strong level as its form, while the dialog still shows High.
struct CBinaryDecryptCase
{
    const char* pszName;
    std::string password; // UTF-8, as typed
    const char* pszNotice;
    const char* pszMessage;
};

void PrintTo(const CBinaryDecryptCase& c, std::ostream* os)
{
    *os << c.pszName;
}

// "пароль-2026": 17 UTF-8 bytes, no Windows-1252 form.
const std::string kCyrillic = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-2026";

const CBinaryDecryptCase kBinaryDecryptCases[] = {
    {"CyrillicAccepted", kCyrillic, nullptr, nullptr},
    {"TwentyAsciiCharsAccepted", "twenty ascii chars!!", nullptr, nullptr},
    {"Bytes256Accepted", kStrong256, nullptr, nullptr},
    {"OneByteRefused", "a", kInvalidPasswordNotice, nullptr},
    {"Bytes257Refused", kStrong257, nullptr, kStrongPasswordTooLongMessage},
};

class BinaryDecryptRuleTest
    : public PasswordEntryTest,
      public ::testing::WithParamInterface<std::tuple<EPasswordCaller, CBinaryDecryptCase>>
{
};

TEST_P(BinaryDecryptRuleTest, TakesTheStrongRuleAndForm)
{
    const auto& [eCaller, c] = GetParam();
    CPasswordEntry entry(m_run, ELevel::High);
    entry.SetUpFor(eCaller);
    const CPasswordOpening opening = entry.Open();
    // The look stays: High shown, the level not to be chosen.
    EXPECT_TRUE(opening.bHighSelected);
    EXPECT_FALSE(opening.bStrongSelected);
    EXPECT_FALSE(opening.bLevelEnabled);
    EXPECT_EQ(entry.PasswordLevel(), ELevel::Strong);
    EXPECT_EQ(PasswordBoxLimit(entry.PasswordLevel()), kStrongPasswordMaxBytes);

    const bool bAccepted = c.pszNotice == nullptr && c.pszMessage == nullptr;
    EXPECT_EQ(entry.OnOk(c.password, "", m_ui).bAccepted, bAccepted);
    EXPECT_EQ(m_ui.m_notices, c.pszNotice != nullptr ? std::vector<std::string>{c.pszNotice}
                                                     : std::vector<std::string>{});
    EXPECT_EQ(m_ui.m_messages, c.pszMessage != nullptr ? std::vector<std::string>{c.pszMessage}
                                                       : std::vector<std::string>{});
    if (bAccepted)
    {
        EXPECT_EQ(entry.Password().str(), c.password);
        EXPECT_EQ(entry.Level(), ELevel::High);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BinaryDecryptRuleTest,
                         ::testing::Combine(::testing::Values(EPasswordCaller::BinaryDecryptFiles,
                                                              EPasswordCaller::BinaryDecryptFolder),
                                            ::testing::ValuesIn(kBinaryDecryptCases)),
                         [](const auto& testCase)
                         {
                             return std::string(std::get<0>(testCase.param) ==
                                                        EPasswordCaller::BinaryDecryptFiles
                                                    ? "Files"
                                                    : "Folder") +
                                    std::get<1>(testCase.param).pszName;
                         });

// The other callers keep their rules: a Decrypt Text of a High record still refuses what has no
// Windows-1252 form or is longer than 12 characters.
TEST_F(PasswordEntryTest, OtherDecryptionKeepsTheRuleOfItsLevel)
{
    for (const std::string& password : {kCyrillic, std::string("twenty ascii chars!!")})
    {
        CPasswordEntry entry(m_run, ELevel::High);
        entry.SetUpFor(EPasswordCaller::DecryptText, ELevel::High);
        (void)entry.Open();
        EXPECT_EQ(entry.PasswordLevel(), ELevel::High);
        EXPECT_FALSE(entry.OnOk(password, "", m_ui).bAccepted) << password;
    }
    EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{kPasswordCharacterNotice});
    EXPECT_EQ(m_ui.m_messages, std::vector<std::string>{kPasswordTooLongMessage});
}

// --- The remembered password ---

TEST_F(PasswordEntryTest, RememberedPasswordPrefillsEncryptionAndOkSucceedsAtOnce)
{
    CFakeStore store;
    m_run.SetPasswordStore(&store);
    // "€uro" typed: kept and stored as Windows-1252 bytes.
    ConfirmEncryption(kEuro + "uro", true, m_ui);
    ASSERT_EQ(store.m_saved, std::vector<std::string>{"\x80uro"});
    EXPECT_EQ(m_run.RememberedPassword().str(), "\x80uro");

    CPasswordEntry next(m_run, ELevel::High);
    (void)next.Open();
    EXPECT_EQ(next.Password().str(), "\x80uro");
    EXPECT_EQ(next.Confirmation().str(), "\x80uro");
    EXPECT_TRUE(OkAsOpened(next, m_ui).bAccepted);
    EXPECT_EQ(next.Password().str(), "\x80uro");
    EXPECT_TRUE(m_ui.m_notices.empty());

    CPasswordEntry decryption(m_run, ELevel::High);
    decryption.SetDecryptMode();
    (void)decryption.Open();
    EXPECT_TRUE(decryption.Password().empty());
    EXPECT_TRUE(decryption.Confirmation().empty());
}

TEST_F(PasswordEntryTest, NoRememberLeavesStoreAndRunUnchanged)
{
    CFakeStore store;
    m_run.SetPasswordStore(&store);
    ConfirmEncryption("first1", true, m_ui);
    ConfirmEncryption("second2", false, m_ui);
    EXPECT_EQ(store.m_saved, std::vector<std::string>{"first1"});
    EXPECT_EQ(m_run.RememberedPassword().str(), "first1");
}

TEST_F(PasswordEntryTest, RefusedOkStoresNothing)
{
    CFakeStore store;
    m_run.SetPasswordStore(&store);
    CPasswordEntry refused(m_run, ELevel::High);
    (void)refused.Open();
    refused.SetRememberPassword(true);
    ASSERT_FALSE(refused.OnOk("abc", "abd", m_ui).bAccepted);
    EXPECT_TRUE(store.m_saved.empty());
    EXPECT_TRUE(m_run.RememberedPassword().empty());
}

TEST_F(PasswordEntryTest, StartupPasswordTakenOnceWhileRunHasNone)
{
    CFakeStore store;
    store.m_strStartup = "fromdisk";
    m_run.SetPasswordStore(&store);
    {
        CPasswordEntry first(m_run, ELevel::High);
        (void)first.Open();
        EXPECT_EQ(first.Password().str(), "fromdisk");
    }
    ConfirmEncryption("newer1", true, m_ui);
    CPasswordEntry later(m_run, ELevel::High);
    (void)later.Open();
    EXPECT_EQ(later.Password().str(), "newer1");
}

TEST_F(PasswordEntryTest, StoreThatCannotSaveStillRemembersForTheRun)
{
    CFakeStore store;
    store.m_bSaveWorks = false;
    m_run.SetPasswordStore(&store);
    ConfirmEncryption("runonly", true, m_ui);
    EXPECT_EQ(store.m_saved.size(), 1u);
    EXPECT_EQ(m_run.RememberedPassword().str(), "runonly");
}

TEST_F(PasswordEntryTest, NoStoreAtAllStillRemembersForTheRun)
{
    ConfirmEncryption("nostore", true, m_ui);
    EXPECT_EQ(m_run.RememberedPassword().str(), "nostore");
}

// A password chosen at Strong is remembered in the form every level reads: Windows-1252 text of
// at most 12 characters. Any other is used but not remembered, and the user is told.
struct CStrongRememberCase
{
    const char* pszName;
    std::string typed;      // UTF-8
    std::string remembered; // Windows-1252 bytes, empty when not remembered
};

void PrintTo(const CStrongRememberCase& c, std::ostream* os)
{
    *os << c.pszName;
}

const CStrongRememberCase kStrongRememberCases[] = {
    {"Windows1252TextRemembered", "Gr\xC3\xBC\xC3\x9F" + kEuro + " 2026", "Gr\xFC\xDF\x80 2026"},
    {"NonLatinNotRemembered", kNonLatin, ""},
    {"ThirteenCharsNotRemembered", kTwelve + "m", ""},
};

class StrongRememberTest : public PasswordEntryTest,
                           public ::testing::WithParamInterface<CStrongRememberCase>
{
};

TEST_P(StrongRememberTest, OnlyWhatEveryLevelCanUse)
{
    const CStrongRememberCase& c = GetParam();
    CFakeStore store;
    m_run.SetPasswordStore(&store);
    ConfirmEncryption("before1", true, m_ui);
    store.m_saved.clear();

    CPasswordEntry strong(m_run, ELevel::High);
    strong.SetUpFor(EPasswordCaller::EncryptText);
    (void)strong.Open();
    strong.SetLevel(ELevel::Strong);
    strong.SetRememberPassword(true);
    // Remembering alone: a weak password is taken as if the user insisted.
    m_ui.m_bAnswerYes = true;
    ASSERT_TRUE(strong.OnOk(c.typed, c.typed, m_ui).bAccepted);
    // The password used is the UTF-8 text whether or not it is remembered.
    EXPECT_EQ(strong.Password().str(), c.typed);

    if (c.remembered.empty())
    {
        EXPECT_TRUE(store.m_saved.empty());
        EXPECT_EQ(m_run.RememberedPassword().str(), "before1");
        EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{kStrongPasswordNotRememberedNotice});
        return;
    }
    EXPECT_EQ(store.m_saved, std::vector<std::string>{c.remembered});
    EXPECT_EQ(m_run.RememberedPassword().str(), c.remembered);
    EXPECT_TRUE(m_ui.m_notices.empty());
    // The next dialog at Strong opens with it, and gives the text it was typed as.
    CPasswordEntry next(m_run, ELevel::Strong);
    (void)next.Open();
    EXPECT_EQ(next.Password().str(), c.remembered);
    EXPECT_TRUE(OkAsOpened(next, m_ui).bAccepted);
    EXPECT_EQ(next.Password().str(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrongRememberTest, ::testing::ValuesIn(kStrongRememberCases),
                         [](const auto& testCase) { return std::string(testCase.param.pszName); });

// The remembered password is offered only at the level it was remembered at; one kept by an
// earlier version without its level, at Moderate and High only.
struct COfferCase
{
    const char* pszName;
    std::optional<ELevel> rememberedAt;
    ELevel eOpenedAt;
    bool bOffered;
};

void PrintTo(const COfferCase& c, std::ostream* os)
{
    *os << c.pszName;
}

const COfferCase kOfferCases[] = {
    {"HighAtHigh", ELevel::High, ELevel::High, true},
    {"HighAtModerate", ELevel::High, ELevel::Moderate, false},
    {"HighAtStrong", ELevel::High, ELevel::Strong, false},
    {"StrongAtStrong", ELevel::Strong, ELevel::Strong, true},
    {"StrongAtHigh", ELevel::Strong, ELevel::High, false},
    {"ModerateAtModerate", ELevel::Moderate, ELevel::Moderate, true},
    {"UnknownAtHigh", std::nullopt, ELevel::High, true},
    {"UnknownAtModerate", std::nullopt, ELevel::Moderate, true},
    {"UnknownAtStrong", std::nullopt, ELevel::Strong, false},
};

class RememberedOfferTest : public PasswordEntryTest,
                            public ::testing::WithParamInterface<COfferCase>
{
};

TEST_P(RememberedOfferTest, OnlyAtItsOwnLevel)
{
    const COfferCase& c = GetParam();
    CFakeStore store;
    store.m_strStartup = "remem12";
    store.m_eStartupLevel = c.rememberedAt;
    m_run.SetPasswordStore(&store);
    CPasswordEntry entry(m_run, ELevel::High);
    entry.SetUpFor(EPasswordCaller::EncryptText, c.eOpenedAt);
    const CPasswordOpening opening = entry.Open();
    EXPECT_EQ(entry.Password().str(), c.bOffered ? "remem12" : "");
    EXPECT_EQ(entry.Confirmation().str(), c.bOffered ? "remem12" : "");
    EXPECT_EQ(opening.bRememberChecked, c.bOffered);
    EXPECT_EQ(entry.RemembersPassword(), c.bOffered);
    EXPECT_EQ(opening.bStrongSelected, c.eOpenedAt == ELevel::Strong);
    EXPECT_EQ(opening.bHighSelected, c.eOpenedAt == ELevel::High);
}

INSTANTIATE_TEST_SUITE_P(Cases, RememberedOfferTest, ::testing::ValuesIn(kOfferCases),
                         [](const auto& testCase) { return std::string(testCase.param.pszName); });

// Remember unticked while the remembered password is on offer forgets it, in the run and in the
// store; an offer withdrawn by typing or left as it was changes nothing; a new password is kept
// with the level it was confirmed at.
TEST_F(PasswordEntryTest, RememberTickDecidesWhatIsKept)
{
    CFakeStore store;
    store.m_strStartup = "remem12";
    store.m_eStartupLevel = ELevel::High;
    m_run.SetPasswordStore(&store);
    {
        // Offered and left ticked: nothing is written again.
        CPasswordEntry entry(m_run, ELevel::High);
        (void)entry.Open();
        EXPECT_TRUE(OkAsOpened(entry, m_ui).bAccepted);
    }
    {
        // Typed over: the offer is withdrawn, and nothing is forgotten or kept.
        CPasswordEntry entry(m_run, ELevel::High);
        (void)entry.Open();
        entry.WithdrawRememberedOffer();
        EXPECT_TRUE(entry.OnOk("other12", "other12", m_ui).bAccepted);
    }
    EXPECT_TRUE(store.m_saved.empty());
    EXPECT_EQ(store.m_nForgotten, 0);
    EXPECT_EQ(m_run.RememberedPassword().str(), "remem12");
    {
        // Unticked while offered: forgotten.
        CPasswordEntry entry(m_run, ELevel::High);
        (void)entry.Open();
        entry.SetRememberPassword(false);
        EXPECT_TRUE(OkAsOpened(entry, m_ui).bAccepted);
    }
    EXPECT_EQ(store.m_nForgotten, 1);
    EXPECT_TRUE(m_run.RememberedPassword().empty());
    CPasswordEntry empty(m_run, ELevel::High);
    EXPECT_FALSE(empty.Open().bRememberChecked);
    EXPECT_TRUE(empty.Password().empty());
    {
        // A new one, ticked at Moderate: kept with its level, offered there only.
        CPasswordEntry entry(m_run, ELevel::Moderate);
        (void)entry.Open();
        entry.SetRememberPassword(true);
        EXPECT_TRUE(entry.OnOk("newer12", "newer12", m_ui).bAccepted);
    }
    EXPECT_EQ(store.m_saved, std::vector<std::string>{"newer12"});
    EXPECT_EQ(store.m_savedLevels, std::vector<ELevel>{ELevel::Moderate});
    EXPECT_EQ(m_run.RememberedLevel(), std::optional<ELevel>(ELevel::Moderate));
    EXPECT_TRUE(m_run.IsRememberedAt(ELevel::Moderate));
    EXPECT_FALSE(m_run.IsRememberedAt(ELevel::High));
    EXPECT_TRUE(m_ui.m_notices.empty());
}

// --- Camouflage and wipe choices of the run ---

TEST_F(PasswordEntryTest, BinaryChoicesCarryOverWithinTheRun)
{
    {
        CPasswordEntry first(m_run, ELevel::High);
        EXPECT_EQ(first.GetCamouflage(), 0);
        EXPECT_EQ(first.GetWipe(), 0);
        first.SetUpFor(EPasswordCaller::BinaryEncryptFiles);
        (void)first.Open();
        first.SetCamouflage(1);
        first.SetWipe(1);
        ASSERT_TRUE(first.OnOk("pw", "pw", m_ui).bAccepted);
    }
    {
        // A dialog without the two boxes hands them back unchanged.
        CPasswordEntry text(m_run, ELevel::High);
        (void)text.Open();
        ASSERT_TRUE(text.OnOk("pw", "pw", m_ui).bAccepted);
    }
    {
        // Cancel: the choices made here are forgotten.
        CPasswordEntry cancelled(m_run, ELevel::High);
        cancelled.SetUpFor(EPasswordCaller::BinaryEncryptFolder);
        (void)cancelled.Open();
        cancelled.SetWipe(0);
    }
    {
        // A refused OK does not keep them either.
        CPasswordEntry refused(m_run, ELevel::High);
        refused.SetUpFor(EPasswordCaller::BinaryEncryptFolder);
        (void)refused.Open();
        refused.SetCamouflage(0);
        ASSERT_FALSE(refused.OnOk("p", "p", m_ui).bAccepted);
    }
    CPasswordEntry next(m_run, ELevel::High);
    next.SetUpFor(EPasswordCaller::BinaryEncryptFolder);
    EXPECT_EQ(next.GetCamouflage(), 1);
    EXPECT_EQ(next.GetWipe(), 1);
    next.SetWipe(0);
    ASSERT_TRUE(next.OnOk("pw", "pw", m_ui).bAccepted);
    EXPECT_EQ(m_run.LastCamouflage(), 1);
    EXPECT_EQ(m_run.LastWipe(), 0);

    // A new run starts with both off.
    CPasswordRunState restartedRun;
    CPasswordEntry restarted(restartedRun, ELevel::High);
    EXPECT_EQ(restarted.GetCamouflage(), 0);
    EXPECT_EQ(restarted.GetWipe(), 0);
}
} // namespace

// A new Strong password the estimate calls very weak is taken only when the user insists; the
// question carries the estimate's feedback. Legacy levels and decryption never ask.
TEST_F(PasswordEntryTest, StrongPolicyAsksBeforeAVeryWeakPassword)
{
    const struct
    {
        const char* pszName;
        ELevel eLevel;
        bool bDecrypt;
        const char* pszPassword;
        bool bAnswer;
        size_t nQuestions;
        bool bAccepted;
    } cases[] = {
        {"very weak, declined", ELevel::Strong, false, "password", false, 1, false},
        {"very weak, insisted", ELevel::Strong, false, "password", true, 1, true},
        {"strong", ELevel::Strong, false, "gravel orbit tulip sermon", false, 0, true},
        {"High never asks", ELevel::High, false, "password", false, 0, true},
        {"decrypting never asks", ELevel::Strong, true, "password", false, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_ui = CRecordingUi();
        m_ui.m_bAnswerYes = c.bAnswer;
        CPasswordEntry entry(m_run, c.eLevel);
        if (c.bDecrypt)
            entry.SetDecryptMode();
        (void)entry.Open();
        const CPasswordOkResult result = entry.OnOk(c.pszPassword, c.pszPassword, m_ui);
        EXPECT_EQ(result.bAccepted, c.bAccepted);
        ASSERT_EQ(m_ui.m_questions.size(), c.nQuestions);
        if (c.nQuestions != 0)
        {
            EXPECT_NE(m_ui.m_questions[0].find("Common words"), std::string::npos);
        }
        if (!c.bAccepted)
        {
            EXPECT_FALSE(result.bClearBoxes);
            EXPECT_TRUE(result.bSelectText);
            EXPECT_EQ(result.eFocus, EPasswordBox::Password);
        }
        EXPECT_TRUE(m_ui.m_notices.empty());
    }
}
