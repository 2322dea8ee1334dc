// SPDX-License-Identifier: GPL-3.0-or-later
// The .vlt reader: the record is loaded from a file and, when it loads, decrypted with the seed
// files' password of its level. Checked: reading writes nothing, a failed read has a message,
// and a loaded record decrypts into exactly the room it claims.
#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "cipher/vlt_file.h"
#include "documents/crypt_messages.h"
#include "tests/fuzz/fuzz_support.h"

#include <memory>
#include <span>
#include <vector>

namespace
{
const std::string kLegacy = "Zq";
// Texts longer than this are not decrypted: the room would be the fuzzer's memory limit.
constexpr uint32_t kMaxDecrypted = 1u << 24;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (AsksDearerKeyDerivation(data, size))
        return 0;
    const std::string path = PutInput("input.vlt", data, size);
    CCodeString record;
    const CVltFileResult result = ReadVltFile(path, record);
    CheckNothingOutside();
    if (NamesIn(FuzzWork()) != std::vector<std::string>{"input.vlt"})
        FuzzFail("reading a .vlt wrote a file");
    if (!result.Ok())
    {
        if (VltFileMessage(path, result).empty())
            FuzzFail("a failed read has no message");
        return 0;
    }
    if (record.GetCount() > kMaxDecrypted)
        return 0;
    static std::unique_ptr<strong::CKeys> keys;
    static int uses = 0;
    if (!keys || ++uses % 512 == 0)
        keys = std::make_unique<strong::CKeys>(kSeedStrongPassword);
    // One byte more than the count, and a guard after it that must stay.
    std::vector<char> out(record.GetCount() + 2, '\x5A');
    const ECodeStringStatus status =
        record.Decrypt(record.IsStrong() ? kSeedStrongPassword : kLegacy,
                       std::span<char>(out).first(out.size() - 1), keys.get());
    if (out.back() != '\x5A')
        FuzzFail("decryption wrote past its room");
    if (status != ECodeStringStatus::Ok && CodeStringMessage(status).empty())
        FuzzFail("a failed decryption has no message");
    return 0;
}
