#include "file_command_support.h"

#include <ostream>
#include <sys/stat.h>

std::optional<int32_t> ParseLevelOption(const CCliArgs& args, int32_t fallback)
{
    const auto value = args.Value("--level");
    if (!value)
        return fallback;
    if (*value == "moderate")
        return 0;
    if (*value == "high")
        return 1;
    return std::nullopt;
}

void PrintSummary(CCliStreams& io, const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        shown += text[i];
    }
    io.out << shown << "\n";
}

int BatchExitCode(int32_t attempted, int32_t succeeded, bool stopped)
{
    return (stopped || succeeded < attempted) ? kExitSomeFailed : kExitOk;
}

bool IsFolder(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
