// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "platform/secure_buffer.h"

#include <QString>

#include <optional>

// The questions a document asks while it is saved or closed. The editor answers them with its
// file dialog and message box; tests answer them from a script.
class IDocumentPrompts
{
public:
    enum class ESaveChanges
    {
        Yes,
        No,
        Cancel,
    };

    virtual ~IDocumentPrompts() = default;

    // The Save As dialog, started at `suggestedPath`; an empty result is Cancel.
    virtual QString AskSaveAsPath(const QString& suggestedPath) = 0;
    // "Save changes to <title>?" with Yes, No and Cancel.
    virtual ESaveChanges AskSaveChanges(const QString& title) = 0;

    // A new password and its level for a text that may only be written encrypted (one restored
    // from a recovery file of an encrypted document), asked for with the encryption dialog
    // starting at `level`. nullopt: Cancel.
    struct SNewPassword
    {
        CSecretString password;
        ELevel eLevel = ELevel::High;
    };
    virtual std::optional<SNewPassword> AskNewPassword(ELevel /*level*/) { return std::nullopt; }
};
