// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The command line in the forms the editor understands: nothing (a new document), file names
// to open, "/p" files to print, "/pt" file printer driver port, and "/dde" (start without a
// document; the files come through the running editor's channel). Flags may start with '/'
// or '-' and ignore case.
class CCommandLineInfo
{
public:
    enum class EShellCommand
    {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
    };

    // `arguments` without the program's path. File names are made absolute against
    // `currentFolder`, the folder the program was started in: start-up changes the current
    // folder afterwards, and a relative name must still name the file the user meant.
    static CCommandLineInfo Parse(const QStringList& arguments, const QString& currentFolder);

    [[nodiscard]] EShellCommand ShellCommand() const { return m_eShellCommand; }
    // The files named, absolute.
    [[nodiscard]] const QStringList& Files() const { return m_files; }
    // "/pt": the printer, its driver and port.
    [[nodiscard]] const QString& PrinterName() const { return m_strPrinterName; }
    [[nodiscard]] const QString& DriverName() const { return m_strDriverName; }
    [[nodiscard]] const QString& PortName() const { return m_strPortName; }

private:
    EShellCommand m_eShellCommand = EShellCommand::FileNew;
    QStringList m_files;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
};
