// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_command_support.h"

#include <ostream>
#include <sys/stat.h>

// Exact, case-sensitive names only: "Strong" yields nullopt, as does any unknown value; absent
// gives `fallback`.
std::optional<ELevel> ParseLevelOption(const CCliArgs& args, ELevel fallback)
{
    const auto value = args.Value("--level");
    if (!value)
        return fallback;
    if (*value == "moderate")
        return ELevel::Moderate;
    if (*value == "high")
        return ELevel::High;
    if (*value == "strong")
        return ELevel::Strong;
    return std::nullopt;
}

// Strong maps to NewStrong; Moderate and High share Legacy.
EPasswordForm PasswordFormOf(ELevel level)
{
    return level == ELevel::Strong ? EPasswordForm::NewStrong : EPasswordForm::Legacy;
}

// Prints the reason on failure, so callers return an exit code only.
bool ReadCommandPassword(CCliStreams& io, const CCliArgs& args, bool bConfirm, EPasswordForm form,
                         CSecretString& password)
{
    std::string error;
    if (ReadCliPassword(io, {args.Value("--password-file"), bConfirm, form}, password, error))
        return true;
    PrintError(io, error);
    return false;
}

std::optional<std::string> FolderArgument(const CCliArgs& args, std::string& error)
{
    if (args.Positional().size() != 1)
    {
        error = "give exactly one folder";
        return std::nullopt;
    }
    const std::string& folder = args.Positional().front();
    if (!IsFolder(folder))
    {
        error = "not a folder: " + folder;
        return std::nullopt;
    }
    return folder;
}

// stat follows symbolic links, so a link to a folder counts; a missing path is not a folder.
bool IsFolder(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Absent gives an empty string, read by callers as no output folder; a given but empty or
// non-folder value is an error.
std::optional<std::string> OutputDirArgument(const CCliArgs& args, std::string& error)
{
    const auto folder = args.Value("--output-dir");
    if (!folder)
        return std::string();
    if (folder->empty() || !IsFolder(*folder))
    {
        error = "--output-dir: not a folder: " + *folder;
        return std::nullopt;
    }
    return folder;
}

// Progress is drawn only when standard error is a terminal and quiet is off.
CCliFileBatch::CCliFileBatch(CCliStreams& io)
    : m_io(io), m_progress(io.err, io.errIsTerminal && !io.quiet),
      m_ui(io, &m_progress), m_context{m_ui, &m_progress, {}}
{
}

// m_bAllowCostlyKdf must be set before this call, as it is copied into the keys here; a second
// call replaces the keys and repoints the context.
void CCliFileBatch::ShareStrongKeys(std::string_view strongForm)
{
    m_pStrongKeys = std::make_unique<strong::CKeys>(strongForm);
    m_pStrongKeys->AllowCostly(m_bAllowCostlyKdf);
    m_context.m_pStrongKeys = m_pStrongKeys.get();
}

// The Strong keys take the password as given; other levels get it converted, or unchanged with
// m_bLegacyPassword false when conversion fails.
CSecretString CCliFileBatch::PrepareDecryption(const CSecretString& strongForm)
{
    ShareStrongKeys(strongForm.str());
    CSecretString legacy;
    std::string unused;
    m_context.m_bLegacyPassword = ConvertCliPassword(strongForm.str(), legacy, unused);
    if (!m_context.m_bLegacyPassword)
        legacy = strongForm;
    return legacy;
}

int CCliFileBatch::Finish(const std::string& summary, int32_t attempted, int32_t succeeded,
                          bool stopped)
{
    m_progress.Clear();
    if (!m_io.quiet)
        m_io.out << UnixLineBreaks(summary) << "\n";
    // Any stop, or fewer successes than attempts, fails: 5 attempted and 4 succeeded gives
    // kExitSomeFailed.
    return (stopped || succeeded < attempted) ? kExitSomeFailed : kExitOk;
}
