// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/file_notices.h"
#include "documents/crypt_messages.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"

#include <gtest/gtest.h>

namespace
{
constexpr EFileCode kFirstCode = EFileCode::Done;
constexpr EFileCode kLastCode = EFileCode::ReadOnlyOutput;

// The codes with nothing for a notice: success, a stop, and the memory shortage (a message).
bool HasNoNotice(EFileCode code)
{
    return code == EFileCode::Done || code == EFileCode::Cancelled || code == EFileCode::NoMemory;
}
} // namespace

// Every code but those three is told as a notice naming its path (and the other path where it has
// one); the memory shortage is the one message; nothing else reaches the user.
TEST(FileNotices, EveryResultIsToldOnceAsItsNoticeOrTheMemoryMessage)
{
    const std::string path = "/work/notes.txt";
    const std::string other = "/work/notes (2).txt";
    for (int n = static_cast<int>(kFirstCode); n <= static_cast<int>(kLastCode); ++n)
    {
        const auto code = static_cast<EFileCode>(n);
        const CFileResult result{code, path, other, strong::EStatus::Malformed};
        const std::string text = FileResultMessage(result);
        CRecordingUi ui;
        EXPECT_EQ(ReportFileResult(ui, result), result.Outcome()) << n;
        if (HasNoNotice(code))
        {
            EXPECT_TRUE(text.empty()) << n;
            EXPECT_TRUE(ui.m_notices.empty()) << n;
        }
        else
        {
            EXPECT_NE(text.find(path), std::string::npos) << n << ": " << text;
            EXPECT_EQ(ui.m_notices, std::vector<std::string>{text}) << n;
        }
        if (code == EFileCode::DoneWrittenBeside || code == EFileCode::DoneOwnNameBeside)
        {
            EXPECT_NE(text.find(other), std::string::npos) << n << ": " << text;
        }
        EXPECT_EQ(ui.m_messages, code == EFileCode::NoMemory
                                     ? std::vector<std::string>{kMemoryShortageText}
                                     : std::vector<std::string>{})
            << n;
    }
}

TEST(FileNotices, AnUnreadableStrongFileSaysWhatIsWrongWithIt)
{
    const CFileResult result{
        EFileCode::StrongUnreadable, "/w/f.vbn", {}, strong::EStatus::OldVersion};
    EXPECT_EQ(FileResultMessage(result),
              "/w/f.vbn\r\n\r\nfailed to decrypt.\r\nThe file " +
                  std::string(strong::StatusText(strong::EStatus::OldVersion)) + ".");
}
