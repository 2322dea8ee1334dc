// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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
};
