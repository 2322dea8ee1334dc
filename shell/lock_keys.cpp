#include "lock_keys.h"

#include <filesystem>
#include <fstream>
#include <string>

bool IsLockKeyOn(ELockKey key)
{
    const char* suffix = key == ELockKey::Caps  ? "::capslock"
                         : key == ELockKey::Num ? "::numlock"
                                                : "::scrolllock";
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/sys/class/leds", ec), end; !ec && it != end;
         it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (name.size() < std::char_traits<char>::length(suffix) ||
            name.compare(name.size() - std::char_traits<char>::length(suffix), std::string::npos,
                         suffix) != 0)
            continue;
        std::ifstream in(it->path() / "brightness");
        int nBrightness = 0;
        if (in >> nBrightness && nBrightness > 0)
            return true;
    }
    return false;
}
