// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_line.h"

#include <QDir>

CCommandLineInfo CCommandLineInfo::Parse(const QStringList& arguments, const QString& currentFolder)
{
    CCommandLineInfo info;
    const QDir folder(currentFolder);
    QStringList plain;
    for (const QString& argument : arguments)
    {
        // Only the exact flags count: on this system "/name" is also an absolute path.
        const QString lower = argument.toLower();
        // Each flag overwrites the command, so the last flag wins: "/p x.vlt /pt" ends as
        // FilePrintTo.
        if (lower == "/p" || lower == "-p")
            info.m_eShellCommand = EShellCommand::FilePrint;
        else if (lower == "/pt" || lower == "-pt")
            info.m_eShellCommand = EShellCommand::FilePrintTo;
        else if (lower == "/dde" || lower == "-dde")
            info.m_eShellCommand = EShellCommand::FileDDE;
        else
            plain.append(argument);
    }
    // Only the first four plain arguments are used, in the order file, printer, driver, port;
    // missing ones stay empty and any beyond four are dropped.
    if (info.m_eShellCommand == EShellCommand::FilePrintTo)
    {
        // "/pt" file printer driver port.
        if (!plain.isEmpty())
            info.m_files.append(QDir::cleanPath(folder.absoluteFilePath(plain.takeFirst())));
        if (!plain.isEmpty())
            info.m_strPrinterName = plain.takeFirst();
        if (!plain.isEmpty())
            info.m_strDriverName = plain.takeFirst();
        if (!plain.isEmpty())
            info.m_strPortName = plain.takeFirst();
        return info;
    }
    // Example: "a/../b.vlt" started in "/home/u" becomes "/home/u/a/../b.vlt" and is cleaned to
    // "/home/u/b.vlt".
    for (const QString& name : plain)
        info.m_files.append(QDir::cleanPath(folder.absoluteFilePath(name)));
    // Files with no flag mean open; "/p" and "/dde" keep their command even when files follow.
    if (info.m_eShellCommand == EShellCommand::FileNew && !info.m_files.isEmpty())
        info.m_eShellCommand = EShellCommand::FileOpen;
    return info;
}
