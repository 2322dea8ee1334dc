// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// Opens a link's target (a web address, a "mailto:" address, a file): through the desktop's
// handler first and, if that fails, with the browser command registered for ".htm" files, which
// is started as a program with an argument list, never through a shell.
class CLinkOpener
{
public:
    virtual ~CLinkOpener() = default;

    [[nodiscard]] bool Open(const QString& target);

    // Program and arguments for the browser command line `commandLine` with `target` appended.
    // The command is cut where its placeholder ("%1" in double quotes, or a bare %1) begins; the
    // rest is split into words (double quotes group) and the target follows as one argument of
    // its own, whatever it contains. Empty when no program remains.
    static QStringList ComposeFallbackCommand(const QString& commandLine, const QString& target);

protected:
    virtual bool OpenUrl(const QUrl& url);
    // The default value of the classes-root key `key`; empty if it cannot be read.
    virtual QString ReadClassesRootDefault(const QString& key);
    virtual bool StartProgram(const QString& program, const QStringList& arguments);
};
