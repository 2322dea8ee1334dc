// SPDX-License-Identifier: GPL-3.0-or-later
// The .vbn reader at every level: header, stored name and data. The input is a .vbn in a private
// folder, decrypted with the password of the level its first bytes name. Checked: the only file
// written is the decrypted one in that folder, no temporary file is left, and a failure always
// tells the user why.
#include "batch/file_notices.h"
#include "cipher/strong_format.h"
#include "tests/fuzz/fuzz_support.h"

#include <memory>

namespace
{
// The passwords of the seed files (tests/data).
const std::string kModerate = "Zq";
const std::string kHigh = "p\xE4ss w0rd";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (AsksDearerKeyDerivation(data, size))
        return 0;
    const std::string path = PutInput("input.vbn", data, size);
    // Keys are kept for a while, as a batch keeps them, and then made afresh.
    static std::unique_ptr<strong::CKeys> keys;
    static int uses = 0;
    if (!keys || ++uses % 512 == 0)
        keys = std::make_unique<strong::CKeys>(kSeedStrongPassword);

    const bool high = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
    CFuzzUi ui;
    CFileJobContext ctx(ui);
    ctx.m_pStrongKeys = keys.get();
    const bool ok = DecryptFileAndReport(path, high ? kHigh : kModerate, ctx);

    CheckNothingOutside();
    const std::vector<std::string> names = NamesIn(FuzzWork());
    for (const std::string& name : names)
    {
        if (name.rfind(".scrivel-", 0) == 0)
            FuzzFail("a temporary file was left: " + name);
    }
    if (ok && names.size() != 2)
        FuzzFail("a decryption that succeeded wrote no file, or more than one");
    if (!ok && (names != std::vector<std::string>{"input.vbn"} || ui.m_nSaid == 0))
        FuzzFail("a decryption that failed wrote a file or said nothing");
    return 0;
}
