// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <ostream>

namespace
{
// Exact, case-sensitive match in list order; nullptr when the name is not listed.
const CCliOption* Find(std::span<const CCliOption> options, std::string_view name)
{
    for (const CCliOption& o : options)
    {
        if (name == o.pszName)
            return &o;
    }
    return nullptr;
}
} // namespace

bool CCliArgs::Parse(const std::vector<std::string>& args, std::span<const CCliOption> options,
                     std::string& error)
{
    // Everything is cleared, so a second Parse starts from nothing.
    m_flags.clear();
    m_values.clear();
    m_positional.clear();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // After "--", and for a lone "-", an empty argument or one without a leading dash, the
        // argument is positional. "-5" is still looked up as an option.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-')
        {
            m_positional.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        const size_t eq = arg.find('=');
        // Only long options split at '=': "--level=high" gives name "--level" and value "high",
        // "--level=" gives an empty value, and "-o=x" is looked up whole.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos)
        {
            name = std::string_view(arg).substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const CCliOption* option = Find(options, name);
        if (option == nullptr)
        {
            error = "unknown option '" + std::string(name) + "'";
            return false;
        }
        // Both flags and valued options count, so "--level a --level=b" is refused.
        if (Has(name))
        {
            error = "option '" + std::string(name) + "' given more than once";
            return false;
        }
        if (!option->bTakesValue)
        {
            if (inlineValue)
            {
                error = "option '" + std::string(name) + "' takes no value";
                return false;
            }
            m_flags.emplace(name);
            continue;
        }
        if (!inlineValue)
        {
            if (i + 1 >= args.size())
            {
                error = "option '" + std::string(name) + "' needs a value";
                return false;
            }
            // The next argument is taken as the value whatever it is: "--output-dir --" gives the
            // value "--" and does not end the options.
            inlineValue = args[++i];
        }
        m_values.emplace(std::string(name), *inlineValue);
    }
    return true;
}

bool CCliArgs::Has(std::string_view name) const
{
    return m_flags.find(name) != m_flags.end() || m_values.find(name) != m_values.end();
}

std::optional<std::string> CCliArgs::Value(std::string_view name) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

int ReportUsageError(CCliStreams& io, std::string_view command, const std::string& message)
{
    io.err << "scrivel-cli " << command << ": " << message << "\n"
           << "Try 'scrivel-cli " << command << " --help'.\n";
    return kExitUsage;
}

// Only a '\r' directly before '\n' is dropped: "a\r\nb\r" gives "a\nb\r".
std::string UnixLineBreaks(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        shown += text[i];
    }
    return shown;
}

void PrintNotice(CCliStreams& io, const std::string& text)
{
    io.err << UnixLineBreaks(text) << "\n";
}

void PrintError(CCliStreams& io, const std::string& message)
{
    io.err << "scrivel-cli: " << message << "\n";
}
