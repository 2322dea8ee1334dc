// SPDX-License-Identifier: GPL-3.0-or-later
// The Strong .vbn flow: a header, the name record in the first sealed chunk, the data in sealed
// chunks (strong_format.h).
#include "cipher/vbn_flows.h"

#include "cipher/strong_pass.h"
#include "platform/secure_buffer.h"

#include <array>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace
{
constexpr size_t kStrongFront = strong::kHeaderSize + strong::kNameRecordSize + strong::kTagSize;
constexpr char kCamouflageAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kCamouflageLength = 16;

using CNameRecord = std::array<uint8_t, strong::kNameRecordSize>;

// Random camouflaged names carry nothing of the source's name.
bool ChooseRandomPath(const std::string& folder, std::string& result)
{
    for (int n = 0; n < kMaxOutputNameTries; ++n)
    {
        uint8_t random[kCamouflageLength];
        strong::SystemRandom(random);
        std::string candidate = folder;
        for (uint8_t r : random)
            candidate += kCamouflageAlphabet[r % (sizeof kCamouflageAlphabet - 1)];
        candidate += ".vbn";
        if (!FileExists(candidate))
        {
            result = candidate;
            return true;
        }
    }
    return false;
}

// Strong files are private to their owner, whatever the source's permissions were.
CFileStatus PrivateStatus(const CFileStatus& status)
{
    CFileStatus result = status;
    result.m_nMode = (status.m_nMode & ~mode_t{07777}) | 0600;
    return result;
}

// The keys of the batch when it has them, else `local` made for this file. A batch's keys hold
// the Strong form of its password (UTF-8), which differs from `password`, the form the other
// levels take (Windows-1252), as soon as the password has a character beyond ASCII.
strong::CKeys& KeysFor(const CFileCipherContext& ctx, std::string_view password,
                       std::unique_ptr<strong::CKeys>& local)
{
    if (ctx.m_pStrongKeys != nullptr)
        return *ctx.m_pStrongKeys;
    local = std::make_unique<strong::CKeys>(password);
    return *local;
}

EFileCode CodeOf(strong::EStatus status)
{
    switch (status)
    {
    case strong::EStatus::Ok:
        return EFileCode::Done;
    case strong::EStatus::Cancelled:
        return EFileCode::Cancelled;
    case strong::EStatus::NoMemory:
        return EFileCode::NoMemory;
    case strong::EStatus::ReadFailed:
        return EFileCode::ReadFailed;
    case strong::EStatus::WriteFailed:
        return EFileCode::WriteFailed;
    default:
        return EFileCode::StrongTampered;
    }
}

// Why the file's key could not be had.
CFileResult KeyRefused(const std::string& path, strong::EStatus status)
{
    if (status == strong::EStatus::NoMemory)
        return {EFileCode::NoMemory, path};
    if (status == strong::EStatus::WrongPassword)
        return {EFileCode::StrongWrongPassword, path};
    return {EFileCode::StrongUnreadable, path, {}, status};
}

// Zeroes the name record on every path out of a scope.
class CRecordWiper
{
public:
    explicit CRecordWiper(CNameRecord& record) : m_record(record) {}
    ~CRecordWiper() { SecureZero(m_record.data(), m_record.size()); }
    CRecordWiper(const CRecordWiper&) = delete;
    CRecordWiper& operator=(const CRecordWiper&) = delete;

private:
    CNameRecord& m_record;
};

// Only a name that decryption will take back is stored (file names are any bytes here, the
// stored name must be UTF-8): otherwise the file could never be decrypted, and wiping would
// lose it.
bool MakeStorableRecord(const std::string& fileName, CNameRecord& record)
{
    std::string readBack;
    return strong::MakeNameRecord(fileName, record).Ok() &&
           strong::ReadNameRecord(record, readBack) == strong::EStatus::Ok;
}

// Where the .vbn goes: its plain name, a random camouflaged one, or in an output folder a free
// one. The last two are chosen among names other sources may take too: `choose` gets the chooser,
// which the commit asks again when another run's file took the name chosen.
EFileCode ChooseOutputPath(const CNameParts& parts, bool camouflage, const CFileCipherContext& ctx,
                           std::string& outputPath, std::function<bool(std::string&)>& choose)
{
    const CNameParts outputParts = InOutputFolder(parts, ctx);
    outputPath = PlainEncryptedPath(outputParts);
    if (camouflage)
    {
        choose = [folder = outputParts.m_strFolder](std::string& chosen)
        { return ChooseRandomPath(folder, chosen); };
        return choose(outputPath) ? EFileCode::Done : EFileCode::NoCamouflageName;
    }
    if (ctx.m_strOutputFolder.empty())
        return EFileCode::Done;
    // A Strong file is never the same bytes twice: in an output folder an existing .vbn may be
    // another source's, and is never replaced.
    choose = [plainPath = outputPath](std::string& chosen)
    {
        auto found = ChooseOutputFolderPath(plainPath, [](const std::string&) { return false; });
        if (found)
            chosen = std::move(*found);
        return found.Ok();
    };
    return choose(outputPath) ? EFileCode::Done : EFileCode::NoFreeOutputName;
}

// The header and the sealed name record: the front of every Strong file.
void SealFront(const strong::CHeader& header, const strong::CKey& key, const CNameRecord& record,
               uint8_t (&front)[kStrongFront])
{
    const auto head = header.Serialize();
    std::memcpy(front, head.data(), head.size());
    strong::SealChunk(key, strong::ChunkNonce(header, 0, false), record, head,
                      {front + strong::kHeaderSize, record.size() + strong::kTagSize});
}

// Reads and checks the front of a Strong .vbn: its header, and the plain size its length gives.
CFileResult ReadFront(const std::string& path, const CFileDescriptor& source,
                      const CFileStatus& status, uint8_t (&front)[kStrongFront],
                      strong::CHeader& header, uint64_t& plainSize)
{
    const auto read = source.ReadFully(front, 0);
    if (!read)
        return {EFileCode::ReadFailed, path};
    const size_t got = *read;
    // The header says what the file is before its length is judged: a short text document is
    // named as one, not as a short file.
    strong::EStatus result = strong::CHeader::Parse({front, got}, header, strong::EKind::File);
    if (result == strong::EStatus::Ok)
    {
        const auto sized =
            status.m_nSize < kStrongFront
                ? CResult<uint64_t, strong::EStatus>(Fail(strong::EStatus::Malformed))
                : strong::PlainDataSize(status.m_nSize - kStrongFront);
        if (sized)
            plainSize = *sized;
        else
            result = sized.Error();
    }
    if (result == strong::EStatus::Tampered)
        return {EFileCode::StrongTampered, path};
    if (result != strong::EStatus::Ok)
        return {EFileCode::StrongUnreadable, path, {}, result};
    return {};
}

// Opens the name record with the file's key: the stored file name.
CFileResult OpenStoredName(const std::string& path, const uint8_t (&front)[kStrongFront],
                           const strong::CHeader& header, const strong::CKey& key,
                           std::string& fileName)
{
    CNameRecord record{};
    // The commitment said the password is right: a first chunk that fails now was changed.
    if (!strong::OpenChunk(
            key, strong::ChunkNonce(header, 0, false),
            {front + strong::kHeaderSize, strong::kNameRecordSize + strong::kTagSize},
            {front, strong::kHeaderSize}, record))
        return {EFileCode::StrongTampered, path};
    if (strong::ReadNameRecord(record, fileName) != strong::EStatus::Ok)
        return {EFileCode::DamagedName, path};
    return {};
}
} // namespace

CFileResult EncryptStrongVbn(const std::string& path, CFileDescriptor& source,
                             const CFileStatus& opened, const CEncryptOptions& options,
                             std::string_view password, const CFileCipherContext& ctx)
{
    const CNameParts parts = SplitPath(path);
    CNameRecord record{};
    const bool storable = MakeStorableRecord(path.substr(parts.m_strFolder.size()), record);
    const CRecordWiper wiper(record);
    if (!storable)
        return {EFileCode::UnstorableName, path};
    std::string outputPath;
    std::function<bool(std::string&)> choose;
    const EFileCode chosen =
        ChooseOutputPath(parts, options.m_bCamouflage, ctx, outputPath, choose);
    if (chosen != EFileCode::Done)
        return {chosen, path};

    std::unique_ptr<strong::CKeys> localKeys;
    strong::CKeys& keys = KeysFor(ctx, password, localKeys);
    strong::CHeader header;
    strong::CKey key;
    if (keys.NewFile(strong::EKind::File, header, key) != strong::EStatus::Ok)
        return {EFileCode::NoMemory, path};
    uint8_t front[kStrongFront];
    SealFront(header, key, record, front);

    std::unique_ptr<IOutputFile> output = MakeOutput(ctx);
    if (!output->Open(outputPath).Ok() || !output->Write(front).Ok())
        return DiscardFailedPass(*output, EFileCode::WriteFailed, path, path);
    CStrongPass pass(source, 0, *output, header, key, ctx);
    const EFileCode code = CodeOf(pass.Seal(opened.m_nSize));
    if (code != EFileCode::Done)
        return DiscardFailedPass(*output, EncryptingPassCode(code), path, path);
    return CommitAndWipe(*output, PrivateStatus(opened), path, outputPath, source, opened,
                         pass.PlainBytes(), options.m_bWipe, choose ? &choose : nullptr);
}

CFileResult DecryptStrongVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& status, std::string_view password,
                             const CFileCipherContext& ctx)
{
    uint8_t front[kStrongFront];
    strong::CHeader header;
    uint64_t plainSize = 0;
    CFileResult result = ReadFront(path, source, status, front, header, plainSize);
    if (!result.Ok())
        return result;

    std::unique_ptr<strong::CKeys> localKeys;
    strong::CKey key;
    // A commitment that is not the key's is a wrong password, before any chunk is opened.
    const strong::EStatus keyStatus =
        KeysFor(ctx, password, localKeys).KeyFor(header, key, ctx.m_askCostly);
    if (keyStatus != strong::EStatus::Ok)
        return KeyRefused(path, keyStatus);
    std::string fileName;
    result = OpenStoredName(path, front, header, key, fileName);
    if (!result.Ok())
        return result;
    // Nothing appears under the output's name unless every chunk verified.
    return DecryptInto(
        path, fileName, status, PrivateStatus(status), ctx,
        [&](IOutputFile& output) {
            return CodeOf(
                CStrongPass(source, kStrongFront, output, header, key, ctx).Open(plainSize));
        });
}
