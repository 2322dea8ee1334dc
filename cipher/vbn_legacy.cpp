// SPDX-License-Identifier: GPL-3.0-or-later
// The legacy .vbn flow (Moderate and High): the stored name enciphered into the header's fields,
// the data XOR the key table.
#include "cipher/vbn_flows.h"

#include "cipher/data_pass.h"
#include "cipher/key_cursor.h"
#include "cipher/name_scrambler.h"
#include "platform/byte_order.h"

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
const char kForbiddenInName[] = "/\\*|?<>:\"";

bool InRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

bool IsForbiddenChar(char c)
{
    return std::strchr(kForbiddenInName, c) != nullptr && c != '\0';
}

// The characters decryption accepts: a name of 0x20..0x7E, an extension of 0x21..0x7E, neither
// holding one of the nine forbidden characters.
bool IsStorableName(const std::string& name, const std::string& extension)
{
    for (char c : name)
    {
        if (!InRange(static_cast<unsigned char>(c), 0x20, 0x7E) || IsForbiddenChar(c))
            return false;
    }
    for (char c : extension)
    {
        if (!InRange(static_cast<unsigned char>(c), 0x21, 0x7E) || IsForbiddenChar(c))
            return false;
    }
    return true;
}

// Reads the 56 bytes of name fields after the level: false when a field has no zero byte.
bool SplitNameFields(const uint8_t* header, std::string& name, std::string& extension)
{
    const uint8_t* nameField = header + 4;
    const uint8_t* extField = header + 4 + kVbnNameField;
    const void* nameEnd = std::memchr(nameField, 0, kVbnNameField);
    const void* extEnd = std::memchr(extField, 0, kVbnExtensionField);
    if (nameEnd == nullptr || extEnd == nullptr)
        return false;
    name.assign(reinterpret_cast<const char*>(nameField),
                static_cast<const uint8_t*>(nameEnd) - nameField);
    extension.assign(reinterpret_cast<const char*>(extField),
                     static_cast<const uint8_t*>(extEnd) - extField);
    return true;
}

// The keystream level of a header's level field: any non-zero value deciphers as High.
ELevel KeyLevelOf(const uint8_t* header)
{
    return LevelFromValue(static_cast<int32_t>(LoadLe32(header)));
}

void Decipher(std::string& text, CKeyCursor& cursor)
{
    for (char& c : text)
        c = static_cast<char>(static_cast<uint8_t>(c) ^ (cursor.Next() & 0xFF));
}

// True when `path` is an encrypted file whose stored name, deciphered with this password at its
// own level, is `name` + `extension`.
bool HoldsStoredName(const std::string& path, const std::string& name, const std::string& extension,
                     std::string_view password)
{
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    uint8_t header[kVbnHeaderSize];
    if (const auto got = fd.ReadFully(header); !got || *got != sizeof header)
        return false;
    std::string storedName, storedExt;
    if (!SplitNameFields(header, storedName, storedExt))
        return false;
    CKeyCursor cursor(password, KeyLevelOf(header));
    Decipher(storedName, cursor);
    Decipher(storedExt, cursor);
    return storedName == name && storedExt == extension;
}

// Compares what a data pass writes with an existing file, from the end of its header on.
class CComparingOutput : public IOutputFile
{
public:
    explicit CComparingOutput(const CFileDescriptor& file) : m_file(file) {}
    CStatus<ESysError> Open(const std::string&) override { return Success(); }
    // Bytes that differ fail like a read that failed: either only says the file is not the same.
    CStatus<ESysError> Write(std::span<const uint8_t> data) override
    {
        m_buffer.resize(data.size());
        const auto got = m_file.ReadFully(m_buffer, m_nOffset);
        if (!got || *got != data.size() ||
            std::memcmp(m_buffer.data(), data.data(), data.size()) != 0)
            return Fail(ESysError{EIO});
        m_nOffset += static_cast<int64_t>(data.size());
        return Success();
    }
    CStatus<ESysError> ApplyStatus(const CFileStatus&) override { return Success(); }
    ECommit CommitAs(const std::string&) override { return ECommit::Done; }
    void Discard() override {}

private:
    const CFileDescriptor& m_file;
    int64_t m_nOffset = static_cast<int64_t>(kVbnHeaderSize);
    std::vector<uint8_t> m_buffer;
};

// The header of a legacy .vbn with the source's stored name, and the key cursor that goes on
// from there into the data.
struct CLegacyHeader
{
    uint8_t m_bytes[kVbnHeaderSize] = {};
    ELevel m_eLevel = ELevel::Moderate;
    std::string m_strName;      // the source's base name, cut to its field
    std::string m_strExtension; // its extension, cut to its field
    bool m_bNameWhole = false;  // nothing was cut
};

// Fills the header and moves the cursor past the stored name: UnstorableName or ZeroKeyName when
// the name cannot be stored.
EFileCode BuildHeader(const CNameParts& parts, ELevel level, CKeyCursor& cursor,
                      CLegacyHeader& header)
{
    header.m_eLevel = level;
    header.m_strName = parts.m_strBase.substr(0, kVbnMaxName);
    header.m_strExtension = parts.m_strExtension.substr(0, kVbnMaxExtension);
    header.m_bNameWhole = header.m_strName.size() == parts.m_strBase.size() &&
                          header.m_strExtension.size() == parts.m_strExtension.size();
    if (!IsStorableName(header.m_strName, header.m_strExtension))
        return EFileCode::UnstorableName;
    StoreLe32(header.m_bytes, static_cast<uint32_t>(LevelValue(level)));
    auto encipherInto = [&cursor](const std::string& text, uint8_t* field)
    {
        for (size_t i = 0; i < text.size(); ++i)
        {
            field[i] = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ (cursor.Next() & 0xFF));
            if (field[i] == 0)
                return false; // would end the stored name early
        }
        return true;
    };
    if (!encipherInto(header.m_strName, header.m_bytes + 4) ||
        !encipherInto(header.m_strExtension, header.m_bytes + 4 + kVbnNameField))
        return EFileCode::ZeroKeyName;
    return EFileCode::Done;
}

// True when `path` is already the encrypted file this source gives with this password and
// level, byte for byte: an earlier run's encryption of this very source. Compared by content,
// not by the stored name, which is cut short and may be another source's.
bool HoldsEncryptionOf(const std::string& path, const CLegacyHeader& header,
                       const CFileDescriptor& source, uint64_t sourceSize,
                       std::string_view password)
{
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    const auto status = GetFileStatusOfDescriptor(fd.Get(), path);
    if (!status || !S_ISREG(status->m_nMode) || status->m_nSize != kVbnHeaderSize + sourceSize)
        return false;
    uint8_t existing[kVbnHeaderSize];
    if (const auto got = fd.ReadFully(existing, 0);
        !got || *got != sizeof existing ||
        std::memcmp(existing, header.m_bytes, sizeof existing) != 0)
        return false;
    CComparingOutput compare(fd);
    const size_t nameKeys = header.m_strName.size() + header.m_strExtension.size();
    CKeyCursor cursor(password, header.m_eLevel, nameKeys);
    // No progress and no stop: a look, not the file's pass.
    const CFileCipherContext quiet{};
    CDataPass pass(source, compare, cursor, quiet);
    const bool same =
        pass.Run(sourceSize, kVbnHeaderSize) == EDataPass::Done && pass.BytesDone() == sourceSize;
    // The real pass reads the source from its start.
    return ::lseek(source.Get(), 0, SEEK_SET) == 0 && same;
}

// The camouflaged path for this source. When the scrambled name is taken by a file that is not
// this source's own earlier encryption (camouflaged names are not unique: acg.txt and acs.txt
// both scramble to 46F2^GKG, and names cut to the stored length may be equal too), the next of
// scrambled + "~2", "~3", ... that is free or holds this source's own earlier encryption is
// taken instead; every one still ends in ".vbn". UnstorableName when a name above 0x7F
// scrambled into '/' or began with a zero byte, NoCamouflageName when no name was free.
EFileCode ChooseCamouflagedPath(const CNameParts& parts,
                                const std::function<bool(const std::string&)>& isOwn,
                                std::string& result)
{
    const std::string scrambled =
        CNameScrambler().Scramble(parts.m_strBase + "_" + parts.m_strExtension);
    if (scrambled.empty() || scrambled.find('/') != std::string::npos)
        return EFileCode::UnstorableName;
    for (int n = 1; n <= kMaxOutputNameTries; ++n)
    {
        std::string candidate = parts.m_strFolder;
        candidate += scrambled;
        if (n > 1)
        {
            candidate += '~';
            candidate += std::to_string(n);
        }
        candidate += ".vbn";
        if (!FileExists(candidate) || isOwn(candidate))
        {
            result = candidate;
            return EFileCode::Done;
        }
    }
    return EFileCode::NoCamouflageName;
}

// Where the .vbn goes: its plain name beside the source, or in the output folder a name that is
// free or this source's own, or a camouflaged one. The last two are chosen among names that other
// sources may take too: `choose` gets the chooser, which the commit asks again when another run's
// file took the name chosen.
EFileCode ChooseOutputPath(const CNameParts& parts, const CLegacyHeader& header,
                           const CFileDescriptor& source, const CFileStatus& opened,
                           bool camouflage, std::string_view password,
                           const CFileCipherContext& ctx, std::string& outputPath,
                           std::function<bool(std::string&)>& choose)
{
    const CNameParts outputParts = InOutputFolder(parts, ctx);
    outputPath = PlainEncryptedPath(outputParts);
    if (!camouflage && ctx.m_strOutputFolder.empty())
        return EFileCode::Done;
    // A whole stored name names this source in its own folder: its earlier encryption is taken,
    // whatever it held (committing moves one with other bytes to the Trash). A name cut to the
    // fields' length may be another source's, and so may any name in an output folder, which takes
    // files of many folders: only the same bytes make it this one's.
    const bool nameIsSource = header.m_bNameWhole && ctx.m_strOutputFolder.empty();
    auto isOwn = [&header, &source, &opened, password, nameIsSource](const std::string& candidate)
    {
        if (nameIsSource)
            return HoldsStoredName(candidate, header.m_strName, header.m_strExtension, password);
        return HoldsEncryptionOf(candidate, header, source, opened.m_nSize, password);
    };
    const std::string plainPath = outputPath;
    choose = [outputParts, plainPath, camouflage, isOwn](std::string& chosen)
    {
        if (camouflage)
            return ChooseCamouflagedPath(outputParts, isOwn, chosen) == EFileCode::Done;
        auto found = ChooseOutputFolderPath(plainPath, isOwn);
        if (found)
            chosen = std::move(*found);
        return found.Ok();
    };
    if (camouflage)
        return ChooseCamouflagedPath(outputParts, isOwn, outputPath);
    auto found = ChooseOutputFolderPath(plainPath, isOwn);
    if (!found)
        return found.Error();
    outputPath = std::move(*found);
    return EFileCode::Done;
}

EFileCode CodeOf(EDataPass pass)
{
    switch (pass)
    {
    case EDataPass::Done:
        return EFileCode::Done;
    case EDataPass::Cancelled:
        return EFileCode::Cancelled;
    case EDataPass::NoMemory:
        return EFileCode::NoMemory;
    case EDataPass::ReadFailed:
        return EFileCode::ReadFailed;
    case EDataPass::WriteFailed:
        break;
    }
    return EFileCode::WriteFailed;
}

// Reads a legacy header and deciphers its stored name into `fileName`.
CFileResult ReadStoredName(const std::string& path, const CFileDescriptor& source,
                           std::string_view password, const CFileCipherContext& ctx,
                           std::optional<CKeyCursor>& cursor, std::string& fileName)
{
    uint8_t header[kVbnHeaderSize];
    const auto got = source.ReadFully(header);
    if (!got)
        return {EFileCode::ReadFailed, path};
    if (*got < sizeof header)
        return {EFileCode::TooShort, path};
    std::string name, extension;
    if (!SplitNameFields(header, name, extension))
        return {EFileCode::DamagedName, path};
    // The name test below lets a wrong password through now and then; one that no file of this
    // level can have been made with is refused outright.
    if (!ctx.m_bLegacyPassword)
        return {EFileCode::WrongPassword, path};
    cursor.emplace(password, KeyLevelOf(header));
    Decipher(name, *cursor);
    Decipher(extension, *cursor);
    // The deciphered name is the only test of the password. An empty name, "." and ".." can
    // never have been stored either; they would point at a folder.
    fileName = name + extension;
    if (!IsStorableName(name, extension) || fileName.empty() || fileName == "." || fileName == "..")
        return {EFileCode::WrongPassword, path};
    return {};
}

// At most 0600: the owner's read bit always, the owner's write bit as it was, nothing else.
CFileStatus OwnerOnlyStatus(const CFileStatus& status)
{
    CFileStatus result = status;
    result.m_nMode = (status.m_nMode & ~mode_t{07777}) | (status.m_nMode & 0200) | 0400;
    return result;
}
} // namespace

CFileResult EncryptLegacyVbn(const std::string& path, CFileDescriptor& source,
                             const CFileStatus& opened, const CEncryptOptions& options,
                             std::string_view password, const CFileCipherContext& ctx)
{
    const CNameParts parts = SplitPath(path);
    const ELevel level = options.m_eLevel;
    CKeyCursor cursor(password, level);
    CLegacyHeader header;
    EFileCode code = BuildHeader(parts, level, cursor, header);
    std::string outputPath;
    std::function<bool(std::string&)> choose;
    if (code == EFileCode::Done)
        code = ChooseOutputPath(parts, header, source, opened, options.m_bCamouflage, password, ctx,
                                outputPath, choose);
    if (code != EFileCode::Done)
        return {code, path};

    std::unique_ptr<IOutputFile> output = MakeOutput(ctx);
    // Said, not silent: from the command line a silent failure would leave no trace.
    if (!output->Open(outputPath).Ok())
        return {EFileCode::WriteFailed, path};
    if (!output->Write(header.m_bytes).Ok())
        return DiscardFailedPass(*output, EFileCode::WriteFailed, path, path);
    CDataPass dataPass(source, *output, cursor, ctx);
    code = CodeOf(dataPass.Run(opened.m_nSize, kVbnHeaderSize));
    if (code != EFileCode::Done)
        return DiscardFailedPass(*output, EncryptingPassCode(code), path, path);
    // The output carries the source's status from before anything was read or wiped.
    return CommitAndWipe(*output, opened, path, outputPath, source, opened, dataPass.BytesDone(),
                         options.m_bWipe, choose ? &choose : nullptr);
}

CFileResult DecryptLegacyVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& status, std::string_view password,
                             const CFileCipherContext& ctx)
{
    std::optional<CKeyCursor> cursor;
    std::string fileName;
    CFileResult result = ReadStoredName(path, source, password, ctx, cursor, fileName);
    if (!result.Ok())
        return result;
    const uint64_t total = status.m_nSize > kVbnHeaderSize ? status.m_nSize - kVbnHeaderSize : 0;
    // Decrypted data is its owner's alone, at every level; a read-only file stays read-only.
    return DecryptInto(
        path, fileName, status, OwnerOnlyStatus(status), ctx,
        [&](IOutputFile& output)
        { return CodeOf(CDataPass(source, output, *cursor, ctx).Run(total, kVbnHeaderSize)); });
}
