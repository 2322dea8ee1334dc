#include "cipher/binary_cipher.h"

#include "cipher/data_pass.h"
#include "cipher/disk_output_file.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "cipher/key_cursor.h"
#include "platform/leftovers.h"
#include "cipher/name_scrambler.h"
#include "platform/secure_buffer.h"
#include "cipher/strong_pass.h"
#include "platform/trash.h"
#include "platform/wipe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Alternative camouflaged names tried when the first one belongs to another source.
constexpr int kMaxCamouflageTries = 1000;

const char kForbiddenInName[] = "/\\*|?<>:\"";

// --- notice texts --------------------------------------------------------------------------

std::string MissingOrHiddenText(const std::string& path)
{
    return path + "\r\n\r\nfailed to encrypt.\r\nFile properties may be restricting access.    No "
                  "encryption provided for hidden or system files.";
}

std::string CannotOpenText(const std::string& path)
{
    return path + "\r\nfailed to wipe. \r\nFile properties may be restricting wipe facility.    "
                  "eg. read only.";
}

std::string WriteFailedText(const std::string& path)
{
    return path + " failed to write.";
}

std::string WipeFailedText(const std::string& path)
{
    return "\r\nCould not remove and wipe \r\n\r\n" + path;
}

std::string HardLinkedText(const std::string& path)
{
    return path + "\r\n\r\nfailed to encrypt.\r\nThe file has other names (hard links) that wiping "
                  "would destroy too.    Nothing was done; encrypt it without wiping.";
}

std::string NotMovableText(const std::string& path)
{
    return path + "\r\n\r\nwas encrypted but not wiped: it may not be removed from its folder.    "
                  "The source file is kept as it was.";
}

std::string WipeUnfinishedText(const std::string& path)
{
    return path + "\r\n\r\nwas encrypted and removed from its folder, but could not be wiped "
                  "completely.    The next run in this folder finishes the wipe.";
}

std::string TrashedText(const std::string& output)
{
    return "The older file\r\n\r\n" + output +
           "\r\n\r\nhad other contents and was moved to the Trash.";
}

std::string WrittenBesideText(const std::string& output, const std::string& beside)
{
    return output +
           "\r\n\r\nwas kept: it has other contents and there is no Trash to move it "
           "to.    The decrypted file was written as\r\n\r\n" +
           beside;
}

std::string OwnNameText(const std::string& path, const std::string& beside)
{
    return path +
           "\r\n\r\nstores its own name; it is kept, and the decrypted file was written "
           "as\r\n\r\n" +
           beside;
}

std::string WrongPasswordText(const std::string& path)
{
    return path + "\r\n\r\nfailed to decrypt.";
}

std::string NewerFileText(const std::string& output)
{
    return "Will not overwrite.\r\n\r\n" + output +
           "\r\n\r\nalready exists and is more current than the decrypted version.";
}

std::string ReadOnlyOutputText(const std::string& output)
{
    return "Will not overwrite.\r\n\r\n" + output + "\r\n\r\nis read-only.";
}

std::string UnstorableNameText(const std::string& path)
{
    return path + "\r\n\r\nfailed to encrypt.\r\nThe file's name holds characters that an "
                  "encrypted file cannot store.    Rename the file using letters, digits and "
                  "plain punctuation only.";
}

std::string ZeroKeyNameText(const std::string& path)
{
    return path + "\r\n\r\nfailed to encrypt.\r\nThis password cannot store the file's name.    "
                  "Rename the file or use another password.";
}

std::string NoFreeOutputNameText(const std::string& path)
{
    return path +
           "\r\n\r\nfailed to encrypt.\r\nNo free name for its encrypted file could be found "
           "in the output folder.";
}

std::string NoCamouflageNameText(const std::string& path)
{
    return path + "\r\n\r\nfailed to encrypt.\r\nNo free camouflaged name could be found in its "
                  "folder.";
}

std::string DecryptReadFailedText(const std::string& path)
{
    return path + "\r\n\r\nfailed to decrypt.\r\nThe file could not be read.";
}

std::string TooShortText(const std::string& path)
{
    return path + "\r\n\r\nfailed to decrypt.\r\nThe file is too short to be an encrypted file.";
}

std::string DamagedNameText(const std::string& path)
{
    return path + "\r\n\r\nfailed to decrypt.\r\nThe stored name of the file is damaged.";
}

std::string StrongWrongPasswordText(const std::string& path)
{
    return path + "\r\n\r\nfailed to decrypt.\r\nThe password is wrong, or the file was changed "
                  "after it was encrypted.";
}

std::string StrongTamperedText(const std::string& path)
{
    return path + "\r\n\r\nfailed to decrypt.\r\nThe file was changed or cut short after it was "
                  "encrypted.    Nothing was written.";
}

std::string StrongUnreadableText(const std::string& path, strong::EStatus status)
{
    return path + "\r\n\r\nfailed to decrypt.\r\nThe file " + strong::StatusText(status) + ".";
}

// --- helpers -------------------------------------------------------------------------------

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

std::unique_ptr<IOutputFile> MakeOutput(const CFileCipherContext& ctx)
{
    if (ctx.m_makeOutput)
        return ctx.m_makeOutput();
    return std::make_unique<CDiskOutputFile>();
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

int32_t LevelOf(const uint8_t* header)
{
    const uint32_t v = static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
                       (static_cast<uint32_t>(header[2]) << 16) |
                       (static_cast<uint32_t>(header[3]) << 24);
    return static_cast<int32_t>(v);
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
    if (fd.ReadFully(header, sizeof header) != static_cast<ssize_t>(sizeof header))
        return false;
    std::string storedName, storedExt;
    if (!SplitNameFields(header, storedName, storedExt))
        return false;
    CKeyCursor cursor(password, LevelOf(header));
    Decipher(storedName, cursor);
    Decipher(storedExt, cursor);
    return storedName == name && storedExt == extension;
}

// The source's name parts with the folder the output goes into: the context's output folder,
// else the source's own.
CNameParts InOutputFolder(CNameParts parts, const CFileCipherContext& ctx)
{
    if (!ctx.m_strOutputFolder.empty())
    {
        parts.m_strFolder = ctx.m_strOutputFolder;
        if (parts.m_strFolder.back() != '/')
            parts.m_strFolder += '/';
    }
    return parts;
}

// Compares what a data pass writes with an existing file, from the end of its header on.
class CComparingOutput : public IOutputFile
{
public:
    explicit CComparingOutput(const CFileDescriptor& file) : m_file(file) {}
    bool Open(const std::string&) override { return true; }
    bool Write(const void* data, size_t size) override
    {
        m_buffer.resize(size);
        if (m_file.ReadFully(m_buffer.data(), size, m_nOffset) != static_cast<ssize_t>(size) ||
            std::memcmp(m_buffer.data(), data, size) != 0)
            return false;
        m_nOffset += static_cast<int64_t>(size);
        return true;
    }
    bool ApplyStatus(const CFileStatus&) override { return true; }
    bool Commit() override { return true; }
    void Discard() override {}

private:
    const CFileDescriptor& m_file;
    int64_t m_nOffset = static_cast<int64_t>(kVbnHeaderSize);
    std::vector<uint8_t> m_buffer;
};

// True when `path` is already the encrypted file this source gives with this password and
// level, byte for byte: an earlier run's encryption of this very source. Compared by content,
// not by the stored name, which is cut short and may be another source's.
bool HoldsEncryptionOf(const std::string& path, const uint8_t* header, size_t nameKeys,
                       const CFileDescriptor& source, uint64_t sourceSize,
                       std::string_view password, int32_t level, const CFileCipherContext& ctx)
{
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    CFileStatus status;
    if (!fd.IsOpen() || !GetFileStatusOfDescriptor(fd.Get(), path, status) ||
        !S_ISREG(status.m_nMode) || status.m_nSize != kVbnHeaderSize + sourceSize)
        return false;
    uint8_t existing[kVbnHeaderSize];
    if (fd.ReadFully(existing, sizeof existing, 0) != static_cast<ssize_t>(sizeof existing) ||
        std::memcmp(existing, header, sizeof existing) != 0)
        return false;
    CComparingOutput compare(fd);
    CKeyCursor cursor(password, level, nameKeys);
    const CFileCipherContext quiet{ctx.m_ui, nullptr, {}};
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
// taken instead; every one still ends in ".vbn".
enum class ECamouflage
{
    Chosen,
    NotAName, // a name above 0x7F scrambled into '/' or began with a zero byte
    NoFreeName,
};

ECamouflage ChooseCamouflagedPath(const CNameParts& parts,
                                  const std::function<bool(const std::string&)>& isOwn,
                                  std::string& result)
{
    const std::string scrambled =
        CNameScrambler().Scramble(parts.m_strBase + "_" + parts.m_strExtension);
    if (scrambled.empty() || scrambled.find('/') != std::string::npos)
        return ECamouflage::NotAName;
    for (int n = 1; n <= kMaxCamouflageTries; ++n)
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
            return ECamouflage::Chosen;
        }
    }
    return ECamouflage::NoFreeName;
}

// The plain output name in an output folder, where files of different folders may have the
// same name: a .vbn already under it is replaced only when `isOwn` says it is this source's own
// earlier encryption; otherwise the next of "NAME~2.vbn", "NAME~3.vbn", ... that is free or this
// source's own is taken. False when none is.
bool ChooseOutputFolderPath(const std::string& plainPath,
                            const std::function<bool(const std::string&)>& isOwn,
                            std::string& result)
{
    constexpr std::string_view kVbn = ".vbn";
    const std::string stem = plainPath.substr(0, plainPath.size() - kVbn.size());
    for (int n = 1; n <= kMaxCamouflageTries; ++n)
    {
        const std::string candidate =
            n == 1 ? plainPath : stem + "~" + std::to_string(n) + std::string(kVbn);
        if (!FileExists(candidate) || isOwn(candidate))
        {
            result = candidate;
            return true;
        }
    }
    return false;
}

// Wipes the source of a complete encrypted file if it is still what was read, and tells what
// was not done.
EFileResult WipeAfterEncryption(const std::string& path, const CFileDescriptor& source,
                                const CFileStatus& before, uint64_t enciphered,
                                IUserInteraction& ui)
{
    struct stat st = {};
    // A source that changed while it was read is not what the .vbn holds: it is kept.
    if (::fstat(source.Get(), &st) != 0 || static_cast<uint64_t>(st.st_size) != enciphered ||
        st.st_mtim.tv_sec != before.m_lastWrite.tv_sec ||
        st.st_mtim.tv_nsec != before.m_lastWrite.tv_nsec)
    {
        ui.ShowNotice(WipeFailedText(path));
        return EFileResult::SourceKept;
    }
    switch (WipeFile(path, source.Get()))
    {
    case EWipe::Done:
        return EFileResult::Done;
    case EWipe::Linked:
        ui.ShowNotice(HardLinkedText(path));
        return EFileResult::SourceKept;
    case EWipe::NotMovable:
        ui.ShowNotice(NotMovableText(path));
        return EFileResult::SourceKept;
    case EWipe::Moved:
        ui.ShowNotice(WipeUnfinishedText(path));
        return EFileResult::SourceKept;
    case EWipe::Failed:
        break;
    }
    ui.ShowNotice(WipeFailedText(path));
    return EFileResult::SourceKept;
}

void WriteLevel(uint8_t* out, int32_t level)
{
    const auto v = static_cast<uint32_t>(level);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// --- the Strong level ----------------------------------------------------------------------

constexpr size_t kStrongFront = strong::kHeaderSize + strong::kNameRecordSize + strong::kTagSize;
constexpr char kCamouflageAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kCamouflageLength = 16;

// Random camouflaged names carry nothing of the source's name.
bool ChooseRandomPath(const std::string& folder, std::string& result)
{
    for (int n = 0; n < kMaxCamouflageTries; ++n)
    {
        uint8_t random[kCamouflageLength];
        strong::SystemRandom(random, sizeof random);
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

// At most 0600: the owner's read bit always, the owner's write bit as it was, nothing else.
CFileStatus OwnerOnlyStatus(const CFileStatus& status)
{
    CFileStatus result = status;
    result.m_nMode = (status.m_nMode & ~mode_t{07777}) | (status.m_nMode & 0200) | 0400;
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

EFileResult EncryptStrongFile(const std::string& path, const CFileDescriptor& source,
                              const CFileStatus& opened, bool camouflage, bool wipe,
                              std::string_view password, const CFileCipherContext& ctx)
{
    IUserInteraction& ui = ctx.m_ui;
    const CNameParts parts = SplitPath(path);
    const std::string fileName = path.substr(parts.m_strFolder.size());
    // Only a name that decryption will take back is stored (file names are any bytes here, the
    // stored name must be UTF-8): otherwise the file could never be decrypted, and wiping would
    // lose it.
    std::array<uint8_t, strong::kNameRecordSize> record{};
    std::string readBack;
    if (!strong::MakeNameRecord(fileName, record) ||
        strong::ReadNameRecord(record, readBack) != strong::EStatus::Ok)
    {
        SecureZero(record.data(), record.size());
        ui.ShowNotice(UnstorableNameText(path));
        return EFileResult::Failed;
    }
    const CNameParts outputParts = InOutputFolder(parts, ctx);
    std::string outputPath = PlainEncryptedPath(outputParts);
    if (camouflage && !ChooseRandomPath(outputParts.m_strFolder, outputPath))
    {
        ui.ShowNotice(NoCamouflageNameText(path));
        return EFileResult::Failed;
    }
    // A Strong file is never the same bytes twice: in an output folder an existing .vbn may be
    // another source's, and is never replaced.
    if (!camouflage && !ctx.m_strOutputFolder.empty() &&
        !ChooseOutputFolderPath(
            outputPath, [](const std::string&) { return false; }, outputPath))
    {
        ui.ShowNotice(NoFreeOutputNameText(path));
        return EFileResult::Failed;
    }

    std::unique_ptr<strong::CKeys> localKeys;
    strong::CKeys& keys = KeysFor(ctx, password, localKeys);
    strong::CHeader header;
    strong::CKey key;
    if (keys.NewFile(strong::EKind::File, header, key) != strong::EStatus::Ok)
    {
        SecureZero(record.data(), record.size());
        ui.ShowMessage(kMemoryShortageText);
        return EFileResult::Failed;
    }
    uint8_t front[kStrongFront];
    const auto head = header.Serialize();
    std::memcpy(front, head.data(), head.size());
    strong::SealChunk(key, strong::ChunkNonce(header, 0, false), record.data(), record.size(),
                      head.data(), head.size(), front + strong::kHeaderSize);
    SecureZero(record.data(), record.size());

    std::unique_ptr<IOutputFile> output = MakeOutput(ctx);
    if (!output->Open(outputPath) || !output->Write(front, sizeof front))
    {
        output->Discard();
        ui.ShowNotice(WriteFailedText(path));
        return EFileResult::Failed;
    }
    CStrongPass pass(source, 0, *output, header, key, ctx);
    const strong::EStatus status = pass.Seal(opened.m_nSize);
    if (status == strong::EStatus::Cancelled || status == strong::EStatus::NoMemory)
    {
        output->Discard();
        if (status == strong::EStatus::NoMemory)
            ui.ShowMessage(kMemoryShortageText);
        return EFileResult::Failed;
    }
    if (status != strong::EStatus::Ok || !output->ApplyStatus(PrivateStatus(opened)) ||
        !output->Commit())
    {
        output->Discard();
        ui.ShowNotice(WriteFailedText(path));
        return EFileResult::Failed;
    }
    if (!wipe)
        return EFileResult::Done;
    return WipeAfterEncryption(path, source, opened, pass.PlainBytes(), ui);
}

// Refuses to replace a file that is newer than the encrypted one or read-only.
bool MayReplace(const std::string& outputPath, const CFileStatus& encrypted, IUserInteraction& ui)
{
    CFileStatus existing;
    if (!GetFileStatus(outputPath, existing))
        return true;
    if (encrypted.m_lastWrite.tv_sec < existing.m_lastWrite.tv_sec)
    {
        ui.ShowNotice(NewerFileText(outputPath));
        return false;
    }
    // Decryption never clears the attribute, so a read-only file stays as it is.
    if (existing.m_bReadOnly && !existing.m_bSymlink)
    {
        ui.ShowNotice(ReadOnlyOutputText(outputPath));
        return false;
    }
    return true;
}

// A free name beside `path`: "name (2).ext", "name (3).ext", ...
std::string FreeNameBeside(const std::string& path)
{
    const CNameParts parts = SplitPath(path);
    for (int n = 2;; ++n)
    {
        std::string candidate = parts.m_strFolder + parts.m_strBase + " (" + std::to_string(n) +
                                ")" + parts.m_strExtension;
        if (!FileExists(candidate))
            return candidate;
    }
}

// True when the file at `path` is the encrypted file being read (its own stored name, or
// another name of it).
bool IsSameFile(const std::string& path, const CFileStatus& encrypted)
{
    CFileStatus existing;
    return GetFileStatus(path, existing) && existing.m_nDevice == encrypted.m_nDevice &&
           existing.m_nInode == encrypted.m_nInode;
}

// Puts a complete decrypted output in place. A file already there with other contents goes to
// the Trash first (or, with no Trash, stays and the output gets a free name beside it); one with
// the same contents is replaced silently; the encrypted file itself is never replaced.
bool CommitDecrypted(IOutputFile& output, const std::string& path, const std::string& outputPath,
                     const CFileStatus& encrypted, IUserInteraction& ui)
{
    if (IsSameFile(outputPath, encrypted))
    {
        const std::string beside = FreeNameBeside(outputPath);
        if (!output.CommitAsNew(beside))
            return false;
        ui.ShowNotice(OwnNameText(path, beside));
        return true;
    }
    if (!FileExists(outputPath) || output.HoldsSameBytesAs(outputPath))
        return output.Commit();
    if (MoveToTrash(outputPath))
    {
        if (!output.Commit())
            return false;
        ui.ShowNotice(TrashedText(outputPath));
        return true;
    }
    const std::string beside = FreeNameBeside(outputPath);
    if (!output.CommitAsNew(beside))
        return false;
    ui.ShowNotice(WrittenBesideText(outputPath, beside));
    return true;
}

bool DecryptStrongFile(const std::string& path, const CFileDescriptor& source,
                       const CFileStatus& status, std::string_view password,
                       const CFileCipherContext& ctx)
{
    IUserInteraction& ui = ctx.m_ui;
    uint8_t front[kStrongFront];
    const ssize_t got = source.ReadFully(front, sizeof front, 0);
    if (got < 0)
    {
        ui.ShowNotice(DecryptReadFailedText(path));
        return false;
    }
    // The header says what the file is before its length is judged: a short text document is
    // named as one, not as a short file.
    strong::CHeader header;
    strong::EStatus result = strong::CHeader::Parse(front, static_cast<size_t>(got), header);
    if (result == strong::EStatus::Ok && header.eKind != strong::EKind::File)
        result = strong::EStatus::WrongKind;
    uint64_t plainSize = 0;
    if (result == strong::EStatus::Ok &&
        (status.m_nSize < kStrongFront ||
         !strong::PlainDataSize(status.m_nSize - kStrongFront, plainSize)))
        result = strong::EStatus::Malformed;
    if (result != strong::EStatus::Ok)
    {
        ui.ShowNotice(result == strong::EStatus::Tampered ? StrongTamperedText(path)
                                                          : StrongUnreadableText(path, result));
        return false;
    }

    std::unique_ptr<strong::CKeys> localKeys;
    strong::CKeys& keys = KeysFor(ctx, password, localKeys);
    strong::CKey key;
    result = keys.KeyFor(header, key);
    if (result == strong::EStatus::NoMemory)
    {
        ui.ShowMessage(kMemoryShortageText);
        return false;
    }
    if (result != strong::EStatus::Ok)
    {
        // A commitment that is not the key's is a wrong password, before any chunk is opened.
        ui.ShowNotice(result == strong::EStatus::WrongPassword
                          ? StrongWrongPasswordText(path)
                          : StrongUnreadableText(path, result));
        return false;
    }
    std::array<uint8_t, strong::kNameRecordSize> record{};
    if (!strong::OpenChunk(key, strong::ChunkNonce(header, 0, false), front + strong::kHeaderSize,
                           strong::kNameRecordSize + strong::kTagSize, front, strong::kHeaderSize,
                           record.data()))
    {
        ui.ShowNotice(StrongWrongPasswordText(path));
        return false;
    }
    std::string fileName;
    if (strong::ReadNameRecord(record, fileName) != strong::EStatus::Ok)
    {
        ui.ShowNotice(DamagedNameText(path));
        return false;
    }
    const std::string outputPath = InOutputFolder(SplitPath(path), ctx).m_strFolder + fileName;
    if (!IsSameFile(outputPath, status) && !MayReplace(outputPath, status, ui))
        return false;

    std::unique_ptr<IOutputFile> output = MakeOutput(ctx);
    if (!output->Open(outputPath))
    {
        ui.ShowNotice(WriteFailedText(outputPath));
        return false;
    }
    // Nothing appears under the output's name unless every chunk verified.
    result = CStrongPass(source, kStrongFront, *output, header, key, ctx).Open(plainSize);
    switch (result)
    {
    case strong::EStatus::Ok:
        break;
    case strong::EStatus::Cancelled:
        output->Discard();
        return false;
    case strong::EStatus::NoMemory:
        output->Discard();
        ui.ShowMessage(kMemoryShortageText);
        return false;
    case strong::EStatus::ReadFailed:
        output->Discard();
        ui.ShowNotice(DecryptReadFailedText(path));
        return false;
    case strong::EStatus::WriteFailed:
        output->Discard();
        ui.ShowNotice(WriteFailedText(outputPath));
        return false;
    default:
        output->Discard();
        ui.ShowNotice(StrongTamperedText(path));
        return false;
    }
    if (!output->ApplyStatus(PrivateStatus(status)) ||
        !CommitDecrypted(*output, path, outputPath, status, ui))
    {
        output->Discard();
        ui.ShowNotice(WriteFailedText(outputPath));
        return false;
    }
    return true;
}
} // namespace

bool IsBinaryEncryptedPath(const std::string& path)
{
    return path.find(".vbn") != std::string::npos;
}

CNameParts SplitPath(const std::string& path)
{
    CNameParts parts;
    const size_t slash = path.rfind('/');
    parts.m_strFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
    {
        parts.m_strBase = name;
        return parts;
    }
    parts.m_strBase = name.substr(0, dot);
    parts.m_strExtension = name.substr(dot);
    return parts;
}

std::string PlainEncryptedPath(const CNameParts& parts)
{
    if (parts.m_strExtension.empty())
        return parts.m_strFolder + parts.m_strBase + ".vbn";
    return parts.m_strFolder + parts.m_strBase + "_" + parts.m_strExtension + ".vbn";
}

bool EncryptBinaryFile(const std::string& path, int32_t level, bool camouflage, bool wipe,
                       std::string_view password, const CFileCipherContext& ctx)
{
    return EncryptAndWipeBinaryFile(path, level, camouflage, wipe, password, ctx) !=
           EFileResult::Failed;
}

EFileResult EncryptAndWipeBinaryFile(const std::string& path, int32_t level, bool camouflage,
                                     bool wipe, std::string_view password,
                                     const CFileCipherContext& ctx)
{
    CWaitCursor waitCursor(ctx.m_ui);
    IUserInteraction& ui = ctx.m_ui;
    // What a killed run left in this folder (and in the output folder) is finished before
    // anything new is written there.
    FinishLeftoversOnce(FolderOf(path));
    if (!ctx.m_strOutputFolder.empty())
        FinishLeftoversOnce(ctx.m_strOutputFolder);

    CFileStatus status;
    if (!GetFileStatus(path, status) || status.m_bHidden || status.m_bSystem)
    {
        ui.ShowNotice(MissingOrHiddenText(path));
        return EFileResult::Failed;
    }
    // The attribute is tested, not only the open: root may open a read-only file for writing.
    if (status.m_bDirectory || (wipe && status.m_bReadOnly))
    {
        ui.ShowNotice(CannotOpenText(path));
        return EFileResult::Failed;
    }
    CFileDescriptor source(
        ::open(path.c_str(), (wipe ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC));
    CFileStatus opened;
    if (!source.IsOpen() || !GetFileStatusOfDescriptor(source.Get(), path, opened) ||
        !S_ISREG(opened.m_nMode) || opened.m_nInode != status.m_nInode ||
        opened.m_nDevice != status.m_nDevice)
    {
        ui.ShowNotice(CannotOpenText(path));
        return EFileResult::Failed;
    }
    // Zeroing the file would zero its other names too.
    if (wipe && opened.m_nLinks > 1)
    {
        ui.ShowNotice(HardLinkedText(path));
        return EFileResult::Failed;
    }

    if (level == kStrongLevel)
        return EncryptStrongFile(path, source, opened, camouflage, wipe, password, ctx);

    const CNameParts parts = SplitPath(path);
    const std::string cutName = parts.m_strBase.substr(0, kVbnMaxName);
    const std::string cutExt = parts.m_strExtension.substr(0, kVbnMaxExtension);
    if (!IsStorableName(cutName, cutExt))
    {
        ui.ShowNotice(UnstorableNameText(path));
        return EFileResult::Failed;
    }

    uint8_t header[kVbnHeaderSize] = {};
    WriteLevel(header, level);
    CKeyCursor cursor(password, level);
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
    if (!encipherInto(cutName, header + 4) || !encipherInto(cutExt, header + 4 + kVbnNameField))
    {
        ui.ShowNotice(ZeroKeyNameText(path));
        return EFileResult::Failed;
    }

    const CNameParts outputParts = InOutputFolder(parts, ctx);
    std::string outputPath = PlainEncryptedPath(outputParts);
    const size_t nameKeys = cutName.size() + cutExt.size();
    // A whole stored name names this source in its own folder: its earlier encryption is
    // replaced, whatever it held. A name cut to the fields' length may be another source's, and
    // so may any name in an output folder, which takes files of many folders: only the same bytes
    // make it this one's.
    const bool nameWhole =
        cutName.size() == parts.m_strBase.size() && cutExt.size() == parts.m_strExtension.size();
    const bool nameIsSource = nameWhole && ctx.m_strOutputFolder.empty();
    auto isOwn = [&](const std::string& candidate)
    {
        if (nameIsSource)
            return HoldsStoredName(candidate, cutName, cutExt, password);
        return HoldsEncryptionOf(candidate, header, nameKeys, source, opened.m_nSize, password,
                                 level, ctx);
    };
    if (!camouflage && !ctx.m_strOutputFolder.empty() &&
        !ChooseOutputFolderPath(outputPath, isOwn, outputPath))
    {
        ui.ShowNotice(NoFreeOutputNameText(path));
        return EFileResult::Failed;
    }
    if (camouflage)
    {
        switch (ChooseCamouflagedPath(outputParts, isOwn, outputPath))
        {
        case ECamouflage::Chosen:
            break;
        case ECamouflage::NotAName:
            ui.ShowNotice(UnstorableNameText(path));
            return EFileResult::Failed;
        case ECamouflage::NoFreeName:
            ui.ShowNotice(NoCamouflageNameText(path));
            return EFileResult::Failed;
        }
    }

    std::unique_ptr<IOutputFile> output = MakeOutput(ctx);
    if (!output->Open(outputPath))
    {
        // Said, not silent: from the command line a silent failure would leave no trace.
        ui.ShowNotice(WriteFailedText(path));
        return EFileResult::Failed;
    }

    if (!output->Write(header, sizeof header))
    {
        output->Discard();
        ui.ShowNotice(WriteFailedText(path));
        return EFileResult::Failed;
    }
    CDataPass dataPass(source, *output, cursor, ctx);
    const EDataPass pass = dataPass.Run(opened.m_nSize, kVbnHeaderSize);
    if (pass == EDataPass::Cancelled || pass == EDataPass::NoMemory)
    {
        output->Discard();
        if (pass == EDataPass::NoMemory)
            ui.ShowMessage(kMemoryShortageText);
        return EFileResult::Failed;
    }
    // The output carries the source's status from before anything was read or wiped.
    if (pass != EDataPass::Done || !output->ApplyStatus(opened) || !output->Commit())
    {
        output->Discard();
        ui.ShowNotice(WriteFailedText(path));
        return EFileResult::Failed;
    }
    if (!wipe)
        return EFileResult::Done;
    return WipeAfterEncryption(path, source, opened, dataPass.BytesDone(), ui);
}

bool DecryptBinaryFile(const std::string& path, std::string_view password,
                       const CFileCipherContext& ctx)
{
    CWaitCursor waitCursor(ctx.m_ui);
    IUserInteraction& ui = ctx.m_ui;
    FinishLeftoversOnce(FolderOf(path));
    if (!ctx.m_strOutputFolder.empty())
        FinishLeftoversOnce(ctx.m_strOutputFolder);

    CFileDescriptor source(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    CFileStatus status;
    if (!source.IsOpen() || !GetFileStatusOfDescriptor(source.Get(), path, status) ||
        !S_ISREG(status.m_nMode))
    {
        ui.ShowNotice(DecryptReadFailedText(path));
        return false;
    }
    uint8_t start[12];
    const ssize_t startSize = source.ReadFully(start, sizeof start, 0);
    if (startSize >= 4 && strong::LooksStrong(start, static_cast<size_t>(startSize)))
        return DecryptStrongFile(path, source, status, password, ctx);

    uint8_t header[kVbnHeaderSize];
    const ssize_t got = source.ReadFully(header, sizeof header);
    if (got < 0)
    {
        ui.ShowNotice(DecryptReadFailedText(path));
        return false;
    }
    if (static_cast<size_t>(got) < sizeof header)
    {
        ui.ShowNotice(TooShortText(path));
        return false;
    }
    std::string name, extension;
    if (!SplitNameFields(header, name, extension))
    {
        ui.ShowNotice(DamagedNameText(path));
        return false;
    }
    // The name test below lets a wrong password through now and then; one that no file of this
    // level can have been made with is refused outright.
    if (!ctx.m_bLegacyPassword)
    {
        ui.ShowNotice(WrongPasswordText(path));
        return false;
    }
    CKeyCursor cursor(password, LevelOf(header));
    Decipher(name, cursor);
    Decipher(extension, cursor);
    // The deciphered name is the only test of the password. An empty name, "." and ".." can
    // never have been stored either; they would point at a folder.
    const std::string fileName = name + extension;
    if (!IsStorableName(name, extension) || fileName.empty() || fileName == "." || fileName == "..")
    {
        ui.ShowNotice(WrongPasswordText(path));
        return false;
    }

    const std::string outputPath = InOutputFolder(SplitPath(path), ctx).m_strFolder + fileName;
    if (!IsSameFile(outputPath, status) && !MayReplace(outputPath, status, ui))
        return false;

    std::unique_ptr<IOutputFile> output = MakeOutput(ctx);
    if (!output->Open(outputPath))
    {
        ui.ShowNotice(WriteFailedText(outputPath));
        return false;
    }
    const uint64_t total = status.m_nSize > kVbnHeaderSize ? status.m_nSize - kVbnHeaderSize : 0;
    const EDataPass pass = CDataPass(source, *output, cursor, ctx).Run(total, kVbnHeaderSize);
    switch (pass)
    {
    case EDataPass::Cancelled:
        output->Discard();
        return false;
    case EDataPass::NoMemory:
        output->Discard();
        ui.ShowMessage(kMemoryShortageText);
        return false;
    case EDataPass::ReadFailed:
        output->Discard();
        ui.ShowNotice(DecryptReadFailedText(path));
        return false;
    case EDataPass::WriteFailed:
        output->Discard();
        ui.ShowNotice(WriteFailedText(outputPath));
        return false;
    case EDataPass::Done:
        break;
    }
    // Decrypted data is its owner's alone, at every level; a read-only file stays read-only.
    if (!output->ApplyStatus(OwnerOnlyStatus(status)) ||
        !CommitDecrypted(*output, path, outputPath, status, ui))
    {
        output->Discard();
        ui.ShowNotice(WriteFailedText(outputPath));
        return false;
    }
    return true;
}
