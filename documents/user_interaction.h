// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/progress.h"

#include <string>

// How the core reaches the user. The GUI implements it with dialogs and the status bar, the
// command-line tool with standard error, tests with a recorder. Texts keep their "\r\n" line
// breaks; each implementation shows them as its medium expects.
class IUserInteraction
{
public:
    virtual ~IUserInteraction() = default;

    // The modal notice box ("Scrivel Notice"); returns when the user has closed it.
    virtual void ShowNotice(const std::string& text) = 0;
    // A message box with an OK button (the memory messages and the like).
    virtual void ShowMessage(const std::string& text) = 0;
    // Text of the main window's first status-bar pane.
    virtual void SetStatusText(const std::string& text) = 0;
    // The wait cursor; calls nest.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // A question with Yes and No; false (No) where nobody can answer it.
    virtual bool AskYesNo(const std::string& /*text*/) { return false; }
    // A notice about one file of a batch, offering `choice` (not to show more of them during the
    // batch); true when the user took it. Where nobody can take it, the plain notice.
    virtual bool ShowNoticeOffering(const std::string& text, const std::string& /*choice*/)
    {
        ShowNotice(text);
        return false;
    }
};

// Shows the wait cursor for its own lifetime, on every path out of a scope.
class CWaitCursor
{
public:
    explicit CWaitCursor(IUserInteraction& ui) : m_ui(ui) { m_ui.BeginWaitCursor(); }
    ~CWaitCursor() { m_ui.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    IUserInteraction& m_ui;
};

// The notice shown when a buffer could not be allocated.
inline constexpr const char* kMemoryShortageText =
    "Sorry, you have a shortage of available memory.    Please close down some other "
    "applications.   You may find your most recent action unreliable.";
