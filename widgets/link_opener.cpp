// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/link_opener.h"

#include "settings/registry.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <cstdint>
#include <string>

bool CLinkOpener::Open(const QString& target)
{
    // AssumeLocalFile makes fromUserInput read the text as a local file. The registry fallback is
    // tried only when the desktop handler reports failure.
    if (OpenUrl(QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile)))
        return true;
    // The fallback follows the type registered for ".htm" to that type's open command; a missing
    // link in this chain returns false.
    const QString typeName = ReadClassesRootDefault(QStringLiteral(".htm"));
    if (typeName.isEmpty())
        return false;
    const QString command =
        ReadClassesRootDefault(typeName + QStringLiteral("\\shell\\open\\command"));
    if (command.isEmpty())
        return false;
    const QStringList words = ComposeFallbackCommand(command, target);
    if (words.isEmpty())
        return false;
    return StartProgram(words.front(), words.mid(1));
}

QStringList CLinkOpener::ComposeFallbackCommand(const QString& commandLine, const QString& target)
{
    QString head = commandLine;
    // The quoted form is searched first so that its opening quote is cut too. For example,
    // `"browser.exe" -new "%1"` leaves the head `"browser.exe" -new `, which splits into two words
    // before the target.
    qsizetype placeholder = head.indexOf(QStringLiteral("\"%1\""));
    if (placeholder < 0)
        placeholder = head.indexOf(QStringLiteral("%1"));
    if (placeholder >= 0)
        head.truncate(placeholder);
    QStringList words = QProcess::splitCommand(head);
    // Both an empty command and an empty program name give an empty list, which Open treats as
    // failure.
    if (words.isEmpty() || words.front().isEmpty())
        return {};
    words.append(target);
    return words;
}

bool CLinkOpener::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QString CLinkOpener::ReadClassesRootDefault(const QString& key)
{
    CRegKey hKey;
    const std::string path = key.toStdString();
    if (RegOpenKey(kHKeyClassesRoot, path, kKeyQueryValue, hKey.Receive()) != kErrorSuccess)
        return {};
    // A buffer of 260 characters, as the command line was always read.
    std::uint8_t buffer[260] = {};
    std::uint32_t nType = 0;
    std::uint32_t nSize = sizeof(buffer);
    if (RegQueryValue(hKey.Get(), "", &nType, buffer, &nSize) != kErrorSuccess ||
        (nType != kRegSz && nType != kRegExpandSz))
        return {};
    const auto* pszText = reinterpret_cast<const char*>(buffer);
    // The text ends at the first zero byte or after nSize bytes, whichever comes first, so a value
    // stored without a terminator still stops at the data that was read.
    return QString::fromUtf8(pszText, static_cast<qsizetype>(qstrnlen(pszText, nSize)));
}

bool CLinkOpener::StartProgram(const QString& program, const QStringList& arguments)
{
    // startDetached runs the program apart from this process and returns whether it started.
    return QProcess::startDetached(program, arguments);
}
