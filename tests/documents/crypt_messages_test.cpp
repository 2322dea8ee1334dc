// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/crypt_messages.h"

#include <gtest/gtest.h>

#include <string>

// Every failure the text record or a .vlt file can report has words for the user; success has
// none. The shortage texts are the ones users of earlier versions know.
TEST(CryptMessages, EveryFailureOfTheRecordHasItsWords)
{
    const ECodeStringStatus failures[] = {
        ECodeStringStatus::NoMemoryToEncrypt, ECodeStringStatus::NoMemoryToLoad,
        ECodeStringStatus::TextTooLong,       ECodeStringStatus::Truncated,
        ECodeStringStatus::WrongPassword,     ECodeStringStatus::Tampered,
        ECodeStringStatus::Unsupported,       ECodeStringStatus::NoMemoryForKey,
        ECodeStringStatus::OldStrongVersion,  ECodeStringStatus::NotATextDocument,
        ECodeStringStatus::TooCostly,         ECodeStringStatus::CostlyRefused,
        ECodeStringStatus::BadCost,
    };
    for (const ECodeStringStatus status : failures)
    {
        SCOPED_TRACE(static_cast<int>(status));
        EXPECT_FALSE(CodeStringMessage(status).empty());
        // A failed read of a .vlt whose record failed says so, naming the file.
        const CVltFileResult result{EVltFileError::Record, 0, status};
        EXPECT_NE(VltFileMessage("/tmp/May.vlt", result).find("May.vlt"), std::string::npos);
    }
    EXPECT_TRUE(CodeStringMessage(ECodeStringStatus::Ok).empty());
    for (const EVltFileError error : {EVltFileError::Open, EVltFileError::Write})
        EXPECT_FALSE(VltFileMessage("/tmp/May.vlt", {error, 2, ECodeStringStatus::Ok}).empty());

    EXPECT_EQ(CodeStringMessage(ECodeStringStatus::NoMemoryToEncrypt),
              "Sorry, you have a shortage of available memory.    Please close down some other "
              "applications.   This encryption failed.");
    EXPECT_EQ(CodeStringMessage(ECodeStringStatus::NoMemoryToLoad),
              "Sorry, you have a shortage of available memory.    Please close down some other "
              "applications, and try this opening again.");
}
