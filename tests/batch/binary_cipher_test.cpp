// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/binary_cipher.h"
#include "cipher/data_pass.h"
#include "cipher/disk_output_file.h"
#include "cipher/key_cursor.h"
#include "cipher/strong_format.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The size of one data block; the size table below probes the edges of this value.
constexpr size_t kBlock = CDataPass::kBlockSize;
constexpr size_t kThreadedBlock = CDataPass::kThreadedBlockSize;

// The whole notice expected when a source is refused before any work: a missing path, a hidden
// dotfile, a symlink or a fifo all give this same text.
std::string MissingText(const std::string& p)
{
    return p + "\r\n\r\nfailed to encrypt.\r\nFile properties may be restricting access.    No "
               "encryption provided for hidden or system files.";
}
// The notice expected when a wipe is asked for and the source is read-only.
std::string CannotOpenText(const std::string& p)
{
    return p + "\r\nfailed to wipe. \r\nFile properties may be restricting wipe facility.    eg. "
               "read only.";
}
// The notice expected whenever writing, creating or committing the output fails, whether for
// encryption or for decryption.
std::string WriteFailedText(const std::string& p)
{
    return p + " failed to write.";
}
// The notice expected for a wrong password, and also for a stored name that would leave the
// folder.
std::string WrongPasswordText(const std::string& p)
{
    return p + "\r\n\r\nfailed to decrypt.";
}
// The refusal expected when the file that decryption would replace was written in a later second
// than the .vbn.
std::string NewerText(const std::string& out)
{
    return "Will not overwrite.\r\n\r\n" + out +
           "\r\n\r\nalready exists and is more current than the decrypted version.";
}

// Writes through the real atomic file but fails once `failAfter` bytes have gone out, or at
// Commit: the ways a full disk or an I/O error shows itself.
class CFailingOutput : public IOutputFile
{
public:
    // failOpen defaults to false, so the two-argument uses below fail only in Write or at commit.
    CFailingOutput(uint64_t failAfter, bool failCommit, bool failOpen = false)
        : m_nFailAfter(failAfter), m_bFailCommit(failCommit), m_bFailOpen(failOpen)
    {
    }
    // With failOpen set, Open fails with EACCES before anything is created on disk.
    CStatus<ESysError> Open(const std::string& target) override
    {
        if (m_bFailOpen)
            return Fail(ESysError{EACCES});
        return m_real.Open(target);
    }
    // Bytes pass through until the running total would pass m_nFailAfter. Example: with failAfter
    // 30 and a 60-byte first write, 30 bytes reach the temporary file and ENOSPC is returned. With
    // 0, the first write fails having written nothing.
    CStatus<ESysError> Write(std::span<const uint8_t> data) override
    {
        if (m_nWritten + data.size() > m_nFailAfter)
        {
            // Not negative: each earlier call either stayed within m_nFailAfter or stopped exactly
            // at it. After a failure, m_nWritten equals m_nFailAfter, so any later write passes 0
            // bytes and fails again.
            const size_t part = static_cast<size_t>(m_nFailAfter - m_nWritten);
            (void)m_real.Write(data.first(part)); // a short write reached the disk
            m_nWritten += part;
            return Fail(ESysError{ENOSPC});
        }
        m_nWritten += data.size();
        return m_real.Write(data);
    }
    CStatus<ESysError> ApplyStatus(const CFileStatus& status) override
    {
        return m_real.ApplyStatus(status);
    }
    // A failing commit first discards the real output, so its temporary never replaces the target.
    // This is how a failed sync or rename is imitated.
    ECommit CommitAs(const std::string& target) override
    {
        if (m_bFailCommit)
        {
            m_real.Discard();
            return ECommit::Failed;
        }
        return m_real.CommitAs(target);
    }
    void Discard() override { m_real.Discard(); }

private:
    // The real atomic output that does all the disk work; the wrapper only decides when to fail.
    CDiskOutputFile m_real;
    uint64_t m_nFailAfter;
    bool m_bFailCommit;
    bool m_bFailOpen;
    // Counts every byte handed to m_real, including the short part of a failing write.
    uint64_t m_nWritten = 0;
};

// Uses, as they stand, CFileJobTest's temporary folder, file helpers, the m_ctx job context and
// the m_ui notice list.
class BinaryCipher : public CFileJobTest
{
};
} // namespace

// --- names -------------------------------------------------------------------------------------

TEST(BinaryCipherNames, PlainOutputNames)
{
    // These rows show the naming rule. An underscore goes before the last dot of the final name,
    // and ".vbn" is added. A name with no dot, or whose only dot leads it, just gains ".vbn". Dots
    // in folder names are ignored.
    const struct
    {
        const char* source;
        const char* expected;
    } cases[] = {
        {"/w/abc.txt", "/w/abc_.txt.vbn"},  {"/w/abc", "/w/abc.vbn"},
        {"/w/.profile", "/w/.profile.vbn"}, {"/w/d.ir/abc", "/w/d.ir/abc.vbn"},
        {"/w/a.b.c", "/w/a.b_.c.vbn"},      {"abc.txt", "abc_.txt.vbn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainEncryptedPath(SplitPath(c.source)), c.expected) << c.source;
}

// Going by these cases, any lowercase ".vbn" anywhere in the path counts, even inside a folder
// name or before another extension. Upper case, or "vbn" with no dot, does not.
TEST(BinaryCipherNames, EncryptedPathTestIsACaseSensitiveSubstring)
{
    EXPECT_TRUE(IsBinaryEncryptedPath("/w/a_.txt.vbn"));
    EXPECT_TRUE(IsBinaryEncryptedPath("/w/notes.vbn.txt"));
    EXPECT_TRUE(IsBinaryEncryptedPath("/w/x.vbn.d/plain.txt"));
    EXPECT_FALSE(IsBinaryEncryptedPath("/w/A.VBN"));
    EXPECT_FALSE(IsBinaryEncryptedPath("/w/vbn"));
}

// --- round trips against the format --------------------------------------------------------------

TEST_F(BinaryCipher, SourcesOfEverySizeMatchTheTableFirstFormatAndDecryptBack)
{
    // The sizes sit around 64000, and around one block and one block minus the 60-byte header,
    // where header and data together just fill a block. Empty and multi-block sources are included
    // too.
    const size_t sizes[] = {
        0,           1,           2,          63999,  64000,      64001,         kBlock - 61,
        kBlock - 60, kBlock - 59, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 3};
    // LevelFromValue maps 0 to Moderate and 1 to High.
    for (int32_t level : {0, 1})
    {
        for (size_t size : sizes)
        {
            SCOPED_TRACE("level " + std::to_string(level) + " size " + std::to_string(size));
            // The seed differs per size and level, so no two runs encipher the same bytes.
            const std::string data = PatternBytes(size, static_cast<uint32_t>(size + level));
            const std::string src = Make("notes.txt", data);
            ASSERT_TRUE(EncryptAndReport(src, {LevelFromValue(level), false, false}, "Zq", m_ctx));
            const std::string vbn = ReadFileBytes(Dir() / "notes_.txt.vbn");
            // The output is exactly 60 bytes longer than the source: a fixed header and no
            // padding.
            ASSERT_EQ(vbn.size(), size + 60);
            // ReferenceVbn builds the expected file separately from the cipher, from the stored
            // name "notes", the extension ".txt", the level, the password and the data.
            ASSERT_TRUE(vbn == ReferenceVbn("notes", ".txt", level, "Zq", data));

            fs::remove(src);
            // The source was removed, so decryption must restore notes.txt from the name stored in
            // the header.
            ASSERT_TRUE(DecryptFileAndReport(PathOf("notes_.txt.vbn"), "Zq", m_ctx));
            ASSERT_TRUE(ReadFileBytes(src) == data);
            EXPECT_TRUE(fs::exists(Dir() / "notes_.txt.vbn")) << "decryption keeps the .vbn";
            fs::remove(Dir() / "notes_.txt.vbn");
        }
    }
    EXPECT_TRUE(m_ui.m_notices.empty());
    // Each pass removes its .vbn, so only the last restored source may remain.
    EXPECT_EQ(Listing(), std::vector<std::string>{"notes.txt"});
}

// Even an empty source gives a complete 60-byte header. A wipe asked for removes the source.
TEST_F(BinaryCipher, EmptySourceGivesTheSixtyByteHeaderAndIsDeletedByWipe)
{
    const std::string src = Make("abc", "");
    // Going by the tests here, the options are the level, the camouflaged name and the wipe, in
    // that order.
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::High, false, true}, "secret", m_ctx));
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(ReadFileBytes(Dir() / "abc.vbn"), ReferenceVbn("abc", "", 1, "secret", ""));
}

// The name field holds 49 characters and the extension field holds 5, each with a closing zero.
// Sixty 'n's are stored as 49, and ".class" as ".clas".
TEST_F(BinaryCipher, LongNamesAndExtensionsAreStoredCut)
{
    const std::string base(60, 'n');
    const std::string src = Make(base + ".class", "payload");
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, false, false}, "Zq", m_ctx));
    // Only the stored name is cut; the output's own name keeps the whole source name.
    const std::string vbnName = base + "_.class.vbn"; // the plain name keeps everything
    EXPECT_EQ(ReadFileBytes(Dir() / vbnName),
              ReferenceVbn(base.substr(0, 49), ".clas", 0, "Zq", "payload"));
    ASSERT_TRUE(DecryptFileAndReport(PathOf(vbnName), "Zq", m_ctx));
    // Decryption therefore writes the cut name, not the original one.
    EXPECT_EQ(ReadFileBytes(Dir() / (base.substr(0, 49) + ".clas")), "payload");
}

// --- golden files
// ----------------------------------------------------------------------------------

TEST_F(BinaryCipher, GoldenFilesDecryptAndAreRecreatedBitForBit)
{
    // Files in the test data pin the format. Each must decrypt to golden_plain.bin, and encrypting
    // that result again must give the golden bytes back.
    const struct
    {
        const char* golden;
        const char* password;
        int32_t level;
    } cases[] = {
        {"golden_moderate.vbn", "Zq", 0},
        {"golden_high.vbn", "p\xE4ss w0rd", 1},
    };
    const std::string plain = ReadFileBytes(TestDataDir() / "golden_plain.bin");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        const std::string golden = ReadFileBytes(TestDataDir() / c.golden);
        // A copy is decrypted in the temporary folder, so the test data is never touched.
        WriteFileBytes(Dir() / c.golden, golden);
        ASSERT_TRUE(DecryptFileAndReport(PathOf(c.golden), c.password, m_ctx));
        // The stored name is "Golden notes" + ".txt".
        ASSERT_TRUE(ReadFileBytes(Dir() / "Golden notes.txt") == plain);
        fs::remove(Dir() / c.golden);
        // The same level and password must give identical bytes, so encryption here depends on
        // nothing but its inputs.
        ASSERT_TRUE(EncryptAndReport(PathOf("Golden notes.txt"),
                                     {LevelFromValue(c.level), false, true}, c.password, m_ctx));
        EXPECT_TRUE(ReadFileBytes(Dir() / "Golden notes_.txt.vbn") == golden);
        fs::remove(Dir() / "Golden notes_.txt.vbn");
    }
    EXPECT_TRUE(m_ui.m_notices.empty());
}

// --- camouflage --------------------------------------------------------------------------------

TEST_F(BinaryCipher, CamouflagedFilesDecryptToTheSourceName)
{
    // The camouflaged names are fixed expected outputs. Decryption must still restore the source
    // name from the header.
    const struct
    {
        const char* source;
        const char* camouflaged;
    } cases[] = {
        {"abc.txt", "LMNJv_c_.vbn"},
        {"data.bin", "pm#mkFnuz.vbn"},
    };
    for (const auto& c : cases)
    {
        const std::string src = Make(c.source, std::string("contents of ") + c.source);
        ASSERT_TRUE(EncryptAndReport(src, {ELevel::High, true, true}, "secret", m_ctx)) << c.source;
        ASSERT_TRUE(fs::exists(Dir() / c.camouflaged)) << c.source;
        ASSERT_FALSE(fs::exists(src));
        ASSERT_TRUE(DecryptFileAndReport(PathOf(c.camouflaged), "secret", m_ctx));
        EXPECT_EQ(ReadFileBytes(src), std::string("contents of ") + c.source);
    }
}

// Two sources whose names give the same camouflaged name must not overwrite each other. The second
// output gets a "~2" suffix.
TEST_F(BinaryCipher, CamouflageNeverOverwritesAnotherSourcesFile)
{
    // acg.txt and acs.txt both scramble to 46F2^GKG.
    const std::string g = Make("acg.txt", "first source");
    const std::string s = Make("acs.txt", "second source");
    ASSERT_TRUE(EncryptAndReport(g, {ELevel::Moderate, true, true}, "secret", m_ctx));
    ASSERT_TRUE(fs::exists(Dir() / "46F2^GKG.vbn"));
    ASSERT_TRUE(EncryptAndReport(s, {ELevel::Moderate, true, true}, "secret", m_ctx));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"46F2^GKG.vbn", "46F2^GKG~2.vbn"}));

    // Encrypting acg.txt again takes its own earlier file's name, not the other one; the earlier
    // file, of other bytes, goes to the Trash.
    const std::string earlier = ReadFileBytes(Dir() / "46F2^GKG.vbn");
    // The source's contents change, so the new output differs from the earlier one. The earlier
    // file is then moved aside, not silently replaced.
    WriteFileBytes(Dir() / "acg.txt", "first source, changed");
    ASSERT_TRUE(EncryptAndReport(g, {ELevel::Moderate, true, true}, "secret", m_ctx));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"46F2^GKG.vbn", "46F2^GKG~2.vbn"}));
    // The earlier output is looked for in the Trash folder under $XDG_DATA_HOME.
    EXPECT_TRUE(ReadFileBytes(fs::path(std::getenv("XDG_DATA_HOME")) /
                              "Trash/files/46F2^GKG.vbn") == earlier);
    // The one notice is the Trash move; neither decryption below adds another.
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    EXPECT_NE(m_ui.m_notices[0].find("moved to the Trash"), std::string::npos);

    ASSERT_TRUE(DecryptFileAndReport(PathOf("46F2^GKG.vbn"), "secret", m_ctx));
    ASSERT_TRUE(DecryptFileAndReport(PathOf("46F2^GKG~2.vbn"), "secret", m_ctx));
    EXPECT_EQ(ReadFileBytes(g), "first source, changed");
    EXPECT_EQ(ReadFileBytes(s), "second source");
    EXPECT_EQ(m_ui.m_notices.size(), 1u);
}

// The existing file is shorter than a 60-byte header, so it cannot be an encrypted file. It is
// kept, and the new output takes the "~2" name.
TEST_F(BinaryCipher, CamouflageLeavesAnUnrelatedFileOfThatNameAlone)
{
    Make("LMNJv_c_.vbn", "x"); // too short to be anyone's encrypted file
    const std::string src = Make("abc.txt", "abc");
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, true, false}, "secret", m_ctx));
    EXPECT_EQ(ReadFileBytes(Dir() / "LMNJv_c_.vbn"), "x");
    EXPECT_EQ(ReadFileBytes(Dir() / "LMNJv_c_~2.vbn"),
              ReferenceVbn("abc", ".txt", 0, "secret", "abc"));
}

// --- names the format cannot hold --------------------------------------------------------------

TEST_F(BinaryCipher, NamesThatCannotBeStoredAreRefusedAndNothingIsTouched)
{
    // Each name holds a character the stored name field does not accept. The source must be left
    // alone and no output created.
    const char* names[] = {
        "caf\xC3\xA9.txt", // UTF-8: bytes above 0x7E
        "tab\there.txt",   // a control character
        "what?.txt",       // forbidden characters
        "a:b",
        "say \"hi\".txt",
        "back\\slash",
        "space. ext", // the extension may not hold a space
    };
    for (const char* name : names)
    {
        const std::string src = Make(name, "keep me");
        m_ui.m_notices.clear();
        EXPECT_FALSE(EncryptAndReport(src, {ELevel::Moderate, false, true}, "secret", m_ctx))
            << name;
        ASSERT_EQ(m_ui.m_notices.size(), 1u) << name;
        // rfind with position 0 checks that the notice starts with this text; the reason that
        // follows may vary.
        EXPECT_EQ(m_ui.m_notices[0].rfind(src + "\r\n\r\nfailed to encrypt.\r\n", 0), 0u) << name;
        EXPECT_EQ(ReadFileBytes(src), "keep me") << name;
        // A single entry means no output or temporary file was left behind.
        EXPECT_EQ(Listing().size(), 1u) << name;
        fs::remove(src);
    }
}

// The stored name ends at its first zero byte. A first character that enciphers to zero would cut
// the name at once, so such a source must be refused.
TEST_F(BinaryCipher, ANameCharacterThatWouldEncipherToZeroIsRefused)
{
    // Find a password whose first key's low byte is a plain letter; a name starting with that
    // letter would end its stored name at once.
    for (const char* password : {"Zq", "ab", "k9", "Q!", "xy", "m3", "r7", "tt", "w2", "e5"})
    {
        // The low byte of the first key drawn at High level for this password.
        const int letter = CKeyCursor(password, ELevel::High).Next() & 0xFF;
        // Only a letter can begin a valid name here, so other passwords are skipped.
        if (!std::isalpha(letter))
            continue;
        const std::string name = std::string(1, static_cast<char>(letter)) + "note.txt";
        const std::string src = Make(name, "keep me");
        EXPECT_FALSE(EncryptAndReport(src, {ELevel::High, false, true}, password, m_ctx));
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_EQ(m_ui.m_notices[0].rfind(src + "\r\n\r\nfailed to encrypt.\r\n", 0), 0u);
        EXPECT_EQ(ReadFileBytes(src), "keep me");
        EXPECT_EQ(Listing(), std::vector<std::string>{name});
        // One matching password is enough. Reaching FAIL means none of the candidates gave a
        // letter.
        return;
    }
    FAIL() << "no candidate password gives a letter as its first key byte";
}

// --- refusals of the source ----------------------------------------------------------------------

TEST_F(BinaryCipher, MissingHiddenAndSystemSourcesAreRefused)
{
    // target.txt exists so that link.txt points at a real file. The symlink is refused for being a
    // link, not for being dangling.
    Make("target.txt", "t");
    const std::string hidden = Make(".hidden", "h");
    const std::string link = PathOf("link.txt");
    ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The missing path, the hidden dotfile, the symlink and the fifo must each give exactly the
    // same refusal text.
    for (const std::string& path : {PathOf("missing.txt"), hidden, link, fifo})
    {
        m_ui.m_notices.clear();
        EXPECT_FALSE(EncryptAndReport(path, {ELevel::Moderate, false, true}, "secret", m_ctx))
            << path;
        EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{MissingText(path)}) << path;
    }
    // Nothing was created or removed, and the symlink itself is still there.
    EXPECT_EQ(Listing(), (std::vector<std::string>{".hidden", "link.txt", "pipe", "target.txt"}));
}

// The expected refusal must hold even when the process runs as root and could open the file for
// writing anyway.
TEST_F(BinaryCipher, ReadOnlySourceWithWipeIsRefusedEvenForRoot)
{
    const std::string src = Make("locked.txt", "locked");
    MakeReadOnly(src);
    EXPECT_FALSE(EncryptAndReport(src, {ELevel::Moderate, false, true}, "secret", m_ctx));
    EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{CannotOpenText(src)});
    EXPECT_EQ(ReadFileBytes(src), "locked");
    EXPECT_EQ(Listing(), std::vector<std::string>{"locked.txt"});
}

// Read-only status and the last-write time, down to nanoseconds, must reach the .vbn. They must
// also come back with the decrypted file, though there only the seconds are checked.
TEST_F(BinaryCipher, ReadOnlyStatusTravelsToTheEncryptedAndTheDecryptedFile)
{
    const std::string src = Make("locked.txt", "locked");
    SetLastWrite(src, 1000000000, 250000000);
    MakeReadOnly(src);
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, false, false}, "secret", m_ctx));
    const fs::path vbn = Dir() / "locked_.txt.vbn";
    EXPECT_TRUE(IsReadOnly(vbn));
    EXPECT_EQ(LastWrite(vbn).tv_sec, 1000000000);
    EXPECT_EQ(LastWrite(vbn).tv_nsec, 250000000);

    // Write permission is given back before the source is removed, so the decryption below
    // recreates it.
    fs::permissions(src, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(src);
    ASSERT_TRUE(DecryptFileAndReport(vbn.string(), "secret", m_ctx));
    EXPECT_TRUE(IsReadOnly(src));
    EXPECT_EQ(LastWrite(src).tv_sec, 1000000000);
    EXPECT_EQ(ReadFileBytes(src), "locked");
}

// Decrypted data is its owner's alone at every level, whatever the .vbn allowed, and a file it
// replaces that allowed more is not left so.
TEST_F(BinaryCipher, DecryptedFilesAreTheOwnersAloneAtEveryLevel)
{
    // Each level, including Strong, must give an owner-only file.
    for (const int32_t level : {0, 1, kStrongLevel})
    {
        SCOPED_TRACE(level);
        const std::string src = Make("open.txt", "for everyone");
        ::chmod(src.c_str(), 0664);
        SetLastWrite(src, 1300000000);
        ASSERT_TRUE(
            EncryptAndReport(src, {LevelFromValue(level), false, false}, "secret12", m_ctx));
        const fs::path vbn = Dir() / "open_.txt.vbn";
        ::chmod(vbn.c_str(), 0664);
        // An older file of the same name, readable by all, is replaced.
        ::chmod(src.c_str(), 0666);
        // Time 1000 is far older than the .vbn, so the newer-file rule allows the replacement.
        SetLastWrite(src, 1000);
        ASSERT_TRUE(DecryptFileAndReport(vbn.string(), "secret12", m_ctx));
        EXPECT_EQ(ReadFileBytes(src), "for everyone");
        struct stat st
        {
        };
        ASSERT_EQ(::stat(src.c_str(), &st), 0);
        // The mask keeps the permission and special bits. The result must be exactly 0600,
        // whatever the .vbn or the replaced file allowed.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        fs::remove(src);
        fs::remove(vbn);
    }
}

// A read-only older .vbn of the same name must not block encryption; the new output replaces it.
TEST_F(BinaryCipher, EncryptingAgainReplacesAReadOnlyOlderEncryptedFile)
{
    const std::string src = Make("a.txt", "new contents");
    WriteFileBytes(Dir() / "a_.txt.vbn", "old encrypted file");
    MakeReadOnly(Dir() / "a_.txt.vbn");
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, false, false}, "secret", m_ctx));
    EXPECT_EQ(ReadFileBytes(Dir() / "a_.txt.vbn"),
              ReferenceVbn("a", ".txt", 0, "secret", "new contents"));
}

// --- wipe ----------------------------------------------------------------------------------------

TEST_F(BinaryCipher, WipeZeroesTheWholeSourceBeforeDeletingIt)
{
    // 77 bytes past one block, so the wipe has to cover more than one block.
    const std::string data = PatternBytes(kBlock + 77, 3);
    const std::string src = Make("secret.doc", data);
    SetLastWrite(src, 1200000000);
    // A descriptor still open on the file shows what the wipe left in it.
    const int held = ::open(src.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);

    ASSERT_TRUE(EncryptAndReport(src, {ELevel::High, false, true}, "secret", m_ctx));
    EXPECT_FALSE(fs::exists(src));
    std::string left(data.size(), 'x');
    // The full length is still there, so the wipe overwrote the data in place and did not truncate
    // it.
    EXPECT_EQ(::pread(held, left.data(), left.size(), 0), static_cast<ssize_t>(data.size()));
    ::close(held);
    EXPECT_EQ(left, std::string(data.size(), '\0'));
    // No temporary or hidden file may be left beside the output.
    EXPECT_EQ(Listing(), std::vector<std::string>{"secret_.doc.vbn"}) << "nothing left hidden";
    const fs::path vbn = Dir() / "secret_.doc.vbn";
    EXPECT_TRUE(ReadFileBytes(vbn) == ReferenceVbn("secret", ".doc", 1, "secret", data));
    // The .vbn carries the source's time from before the wipe's own writes changed it.
    EXPECT_EQ(LastWrite(vbn).tv_sec, 1200000000) << "the source's time from before the wipe";
    EXPECT_TRUE(m_ui.m_notices.empty());
}

TEST_F(BinaryCipher, InjectedWriteFailuresLeaveTheSourceIntactAndNoPartialFile)
{
    // Two full blocks and an 11-byte tail, so there is a final block shorter than the rest.
    const std::string data = PatternBytes(2 * kBlock + 11, 9);
    const struct
    {
        uint64_t failAfter;
        bool failCommit;
        // Rows without the third value fail in Write or at commit, not in Open.
        bool failOpen = false;
    } cases[] = {
        {0, false, true},         // the output cannot be created
        {0, false},               // the header
        {30, false},              // inside the name field
        {60, false},              // the first data block
        {60 + kBlock / 2, false}, // inside the first block
        {60 + kBlock + 1, false}, // inside the second block
        {60 + 2 * kBlock, false}, // the final odd block
        {UINT64_MAX, true},       // everything written, the sync or rename fails
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("fail after " + std::to_string(c.failAfter));
        const std::string src = Make("precious.bin", data);
        SetLastWrite(src, 1300000000);
        // An older .vbn that must survive every failure: the target may change only on a commit
        // that succeeds.
        WriteFileBytes(Dir() / "precious_.bin.vbn", "an older encrypted file");
        m_ui.m_notices.clear();
        // The factory makes each output file of the job. The row is captured by value, so the
        // lambda does not depend on the loop variable.
        m_ctx.m_makeOutput = [c]
        { return std::make_unique<CFailingOutput>(c.failAfter, c.failCommit, c.failOpen); };

        // The wipe is asked for, so these checks also prove that a failed output never leads to
        // wiping the source.
        EXPECT_FALSE(EncryptAndReport(src, {ELevel::High, false, true}, "secret", m_ctx));
        EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{WriteFailedText(src)});
        EXPECT_TRUE(ReadFileBytes(src) == data);
        EXPECT_EQ(LastWrite(src).tv_sec, 1300000000);
        EXPECT_EQ(ReadFileBytes(Dir() / "precious_.bin.vbn"), "an older encrypted file");
        // Only the source and the older .vbn remain, so no temporary file is left.
        EXPECT_EQ(Listing(), (std::vector<std::string>{"precious.bin", "precious_.bin.vbn"}));
    }
}

TEST_F(BinaryCipher, InjectedWriteFailuresDuringDecryptionKeepTheExistingFile)
{
    const std::string data = PatternBytes(kBlock + 5, 4);
    const std::string src = Make("plain.txt", data);
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, false, false}, "secret", m_ctx));
    // An older plain file with other contents stands where decryption writes, so a commit would
    // replace it.
    WriteFileBytes(src, "older plain file");
    SetLastWrite(src, 1000);
    // Decrypted output has no header, so the offsets count plain bytes. kBlock + 4 fails on the
    // very last byte of the kBlock + 5 source.
    for (uint64_t failAfter : {uint64_t{0}, uint64_t{kBlock / 2}, uint64_t{kBlock + 4}})
    {
        m_ui.m_notices.clear();
        m_ctx.m_makeOutput = [failAfter]
        { return std::make_unique<CFailingOutput>(failAfter, false); };
        EXPECT_FALSE(DecryptFileAndReport(PathOf("plain_.txt.vbn"), "secret", m_ctx));
        EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{WriteFailedText(src)});
        EXPECT_EQ(ReadFileBytes(src), "older plain file");
        EXPECT_EQ(Listing(), (std::vector<std::string>{"plain.txt", "plain_.txt.vbn"}));
    }
}

// An existing folder at the output name makes the output unusable, even for root.
TEST_F(BinaryCipher, UnwritableFolderFailsWithoutTouchingTheSource)
{
    // An open that fails for root too: the output's folder is not a folder.
    const std::string data = "data";
    const std::string src = Make("x.txt", data);
    fs::create_directory(Dir() / "x_.txt.vbn"); // a folder where the output should go
    EXPECT_FALSE(EncryptAndReport(src, {ELevel::Moderate, false, true}, "secret", m_ctx));
    EXPECT_EQ(ReadFileBytes(src), data);
    EXPECT_TRUE(fs::is_directory(Dir() / "x_.txt.vbn"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"x.txt", "x_.txt.vbn"}));
}

// The job is stopped after one block of a three-block source. It must fail with no notice, no
// output and the source untouched, despite the wipe.
TEST_F(BinaryCipher, StoppingMidwayEndsAsAFailureWithNothingWritten)
{
    const std::string data = PatternBytes(3 * kBlock, 5);
    const std::string src = Make("big.bin", data);
    CStopAfterBytes stop(kBlock);
    m_ctx.m_pProgress = &stop;
    EXPECT_FALSE(EncryptAndReport(src, {ELevel::Moderate, false, true}, "secret", m_ctx));
    EXPECT_TRUE(ReadFileBytes(src) == data);
    EXPECT_EQ(Listing(), std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(m_ui.m_notices.empty());

    // A limit that is never reached checks that progress counts the source size as both the total
    // and the amount done.
    CStopAfterBytes never(UINT64_MAX);
    m_ctx.m_pProgress = &never;
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, false, false}, "secret", m_ctx));
    EXPECT_EQ(never.m_nDone, data.size());
    EXPECT_EQ(never.m_nTotal, data.size());

    // The same stop point is used for decryption, which must also leave nothing behind.
    m_ctx.m_pProgress = &stop;
    fs::remove(src);
    EXPECT_FALSE(DecryptFileAndReport(PathOf("big_.bin.vbn"), "secret", m_ctx));
    EXPECT_EQ(Listing(), std::vector<std::string>{"big_.bin.vbn"});
}

// --- decryption
// ------------------------------------------------------------------------------------

TEST_F(BinaryCipher, WrongPasswordShowsTheNoticeAndWritesNothing)
{
    // Long printable passwords start both generators at state 1, so at Moderate many of them
    // share one keystream; at High their extra draws differ.
    const std::string src = Make("letter.txt", "dear diary");
    // High is used because at Moderate the wrong password could share the right password's
    // keystream.
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::High, false, true}, "correct", m_ctx));
    const std::string vbn = PathOf("letter_.txt.vbn");
    EXPECT_FALSE(DecryptFileAndReport(vbn, "wrong", m_ctx));
    EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{WrongPasswordText(vbn)});
    // The source was wiped at encryption, so only the .vbn remains and nothing was written.
    EXPECT_EQ(Listing(), std::vector<std::string>{"letter_.txt.vbn"});
}

// Only whole seconds are compared. An existing file from the .vbn's own second counts as not
// newer, even when its nanoseconds are smaller.
TEST_F(BinaryCipher, TheNewerFileRuleComparesWholeSeconds)
{
    const struct
    {
        time_t existingSec;
        long existingNsec;
        bool overwritten;
    } cases[] = {
        {2000000005, 0, false},        // the existing file is newer
        {2000000000, 100000000, true}, // the same second: not earlier, overwritten
        {1999999990, 0, true},         // older
    };
    const std::string src = Make("doc.txt", "encrypted version");
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, false, false}, "secret", m_ctx));
    const std::string vbn = PathOf("doc_.txt.vbn");
    // The .vbn's time is set at 0.9 s past its second, so the middle row's 0.1 s lands in the same
    // second.
    SetLastWrite(vbn, 2000000000, 900000000);
    for (const auto& c : cases)
    {
        // Each round rewrites the source with other contents. A replacement therefore always sends
        // it to the Trash with a notice.
        WriteFileBytes(src, "plain edited later");
        SetLastWrite(src, c.existingSec, c.existingNsec);
        m_ui.m_notices.clear();
        EXPECT_EQ(DecryptFileAndReport(vbn, "secret", m_ctx), c.overwritten) << c.existingSec;
        if (c.overwritten)
        {
            EXPECT_EQ(ReadFileBytes(src), "encrypted version");
            EXPECT_EQ(LastWrite(src).tv_sec, 2000000000) << "the .vbn's time";
            // The replaced file had other contents: it went to the Trash, and the notice says so.
            EXPECT_EQ(m_ui.m_notices,
                      std::vector<std::string>{"The older file\r\n\r\n" + src +
                                               "\r\n\r\nhad other contents and was moved to the "
                                               "Trash."});
        }
        else
        {
            EXPECT_EQ(ReadFileBytes(src), "plain edited later");
            EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{NewerText(src)});
        }
    }
}

TEST_F(BinaryCipher, ReadOnlyExistingFileIsNotOverwrittenByDecryption)
{
    const std::string src = Make("r.txt", "encrypted version");
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::Moderate, false, false}, "secret", m_ctx));
    WriteFileBytes(src, "read-only plain");
    // The existing file is older, so only its read-only status can stop the replacement.
    SetLastWrite(src, 1000);
    MakeReadOnly(src);
    EXPECT_FALSE(DecryptFileAndReport(PathOf("r_.txt.vbn"), "secret", m_ctx));
    EXPECT_EQ(ReadFileBytes(src), "read-only plain");
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    EXPECT_NE(m_ui.m_notices[0].find(src), std::string::npos);
}

TEST_F(BinaryCipher, DamagedFilesFailCleanlyWithANoticeNamingThem)
{
    // Bytes 4 to 53 are the name field. Filling them with 'A' leaves the name without its closing
    // zero.
    std::string noZeroInName = ReferenceVbn("n", ".t", 0, "secret", "xy");
    for (size_t i = 4; i < 54; ++i)
        noZeroInName[i] = 'A';
    std::string noZeroInExtension = ReferenceVbn("n", ".t", 0, "secret", "xy");
    // Bytes 54 to 59 are the extension field, likewise left without a closing zero.
    for (size_t i = 54; i < 60; ++i)
        noZeroInExtension[i] = 'B';
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty.vbn", "", "too short"},
        {"short.vbn", std::string(59, 'x'), "too short"},
        {"noname.vbn", noZeroInName, "damaged"},
        {"noext.vbn", noZeroInExtension, "damaged"},
    };
    for (const auto& c : cases)
    {
        const std::string path = Make(c.name, c.bytes);
        m_ui.m_notices.clear();
        EXPECT_FALSE(DecryptFileAndReport(path, "secret", m_ctx)) << c.name;
        ASSERT_EQ(m_ui.m_notices.size(), 1u) << c.name;
        EXPECT_EQ(m_ui.m_notices[0].rfind(path + "\r\n\r\nfailed to decrypt.\r\n", 0), 0u)
            << c.name;
        EXPECT_NE(m_ui.m_notices[0].find(c.reason), std::string::npos) << m_ui.m_notices[0];
    }
    // An unreadable path: a folder, and a missing file.
    fs::create_directory(Dir() / "folder.vbn");
    // A folder and a missing path cannot be read, and each gets the same decrypt failure notice.
    for (const std::string& path : {PathOf("folder.vbn"), PathOf("missing.vbn")})
    {
        m_ui.m_notices.clear();
        EXPECT_FALSE(DecryptFileAndReport(path, "secret", m_ctx));
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_EQ(m_ui.m_notices[0].rfind(path + "\r\n\r\nfailed to decrypt.\r\n", 0), 0u);
    }
    // Every input is still present and no output was created.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"empty.vbn", "folder.vbn", "noext.vbn",
                                                   "noname.vbn", "short.vbn"}));
}

// Such a name must be rejected with the same notice as a wrong password, and no file may be
// written.
TEST_F(BinaryCipher, StoredNamesThatWouldLeaveTheFolderAreRejected)
{
    // Crafted files whose stored names decipher to ".." or nothing: never a path out.
    for (const char* stored : {"..", ""})
    {
        const std::string path = Make("crafted.vbn", ReferenceVbn(stored, "", 0, "secret", "evil"));
        m_ui.m_notices.clear();
        EXPECT_FALSE(DecryptFileAndReport(path, "secret", m_ctx)) << stored;
        EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{WrongPasswordText(path)});
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"crafted.vbn"});
}

TEST_F(BinaryCipher, AFileEncryptedAtHighDecryptsWhateverTheStoredLevelValue)
{
    // Any non-zero level acts as High; the stored value is used as it stands.
    const std::string data = PatternBytes(1001, 6);
    // The stored level 7 is not one of the written values, yet the file must decrypt as High.
    WriteFileBytes(Dir() / "seven.vbn", ReferenceVbn("seven", ".bin", 7, "Zq", data));
    ASSERT_TRUE(DecryptFileAndReport(PathOf("seven.vbn"), "Zq", m_ctx));
    EXPECT_TRUE(ReadFileBytes(Dir() / "seven.bin") == data);
}

// Files of four two-thread blocks and more are written by a second thread while the next block
// is read.
TEST_F(BinaryCipher, LargeFilesMatchTheFormatAndFailCleanlyOnTheTwoThreadPath)
{
    // Five two-thread blocks reach kThreadedFrom, so this size takes the two-thread path. The
    // extra byte leaves a short final block.
    static_assert(5 * kThreadedBlock >= CDataPass::kThreadedFrom);
    const size_t size = 5 * kThreadedBlock + 1;
    const std::string data = PatternBytes(size, 11);
    for (int32_t level : {0, 1})
    {
        const std::string src = Make("large.bin", data);
        ASSERT_TRUE(EncryptAndReport(src, {LevelFromValue(level), false, false}, "Zq", m_ctx));
        ASSERT_TRUE(ReadFileBytes(Dir() / "large_.bin.vbn") ==
                    ReferenceVbn("large", ".bin", level, "Zq", data));
        fs::remove(src);
        ASSERT_TRUE(DecryptFileAndReport(PathOf("large_.bin.vbn"), "Zq", m_ctx));
        ASSERT_TRUE(ReadFileBytes(src) == data);
        fs::remove(Dir() / "large_.bin.vbn");
    }
    // The failures come halfway through the first threaded block, after three blocks, and on the
    // final one-byte tail. Each one stops the writing thread while the next block is being read.
    for (uint64_t failAfter : {uint64_t{60 + kThreadedBlock / 2}, uint64_t{60 + 3 * kThreadedBlock},
                               uint64_t{60 + 5 * kThreadedBlock}})
    {
        m_ui.m_notices.clear();
        m_ctx.m_makeOutput = [failAfter]
        { return std::make_unique<CFailingOutput>(failAfter, false); };
        EXPECT_FALSE(
            EncryptAndReport(PathOf("large.bin"), {ELevel::High, false, true}, "Zq", m_ctx));
        EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{WriteFailedText(PathOf("large.bin"))});
        EXPECT_TRUE(ReadFileBytes(Dir() / "large.bin") == data);
        EXPECT_EQ(Listing(), std::vector<std::string>{"large.bin"});
    }
    // The default output is restored, so only the stop below causes a failure.
    m_ctx.m_makeOutput = nullptr;
    // The stop comes after two threaded blocks, while the writer thread is still busy.
    CStopAfterBytes stop(2 * kThreadedBlock);
    m_ctx.m_pProgress = &stop;
    EXPECT_FALSE(EncryptAndReport(PathOf("large.bin"), {ELevel::High, false, true}, "Zq", m_ctx));
    EXPECT_TRUE(ReadFileBytes(Dir() / "large.bin") == data);
    EXPECT_EQ(Listing(), std::vector<std::string>{"large.bin"});
}

// A source that changes while it is read (a log still written) is read again; bytes that no
// longer match it are never committed, and one that changes at every read is reported, untouched.
TEST_F(BinaryCipher, ASourceChangedWhileItWasReadIsReadAgainOrReported)
{
    // An output that lets another writer append to the source after the cipher's first block, in
    // the first `appendingReads` reads.
    class CAppendingOutput : public IOutputFile
    {
    public:
        CAppendingOutput(std::string source, bool append)
            : m_strSource(std::move(source)), m_bAppend(append)
        {
        }
        CStatus<ESysError> Open(const std::string& target) override { return m_real.Open(target); }
        CStatus<ESysError> Write(std::span<const uint8_t> data) override
        {
            // On the second Write of an output, the source grows by 8 bytes, so the bytes already
            // enciphered no longer match the file.
            if (++m_nWrites == 2 && m_bAppend)
                std::ofstream(m_strSource, std::ios::app | std::ios::binary) << "appended";
            return m_real.Write(data);
        }
        CStatus<ESysError> ApplyStatus(const CFileStatus& status) override
        {
            return m_real.ApplyStatus(status);
        }
        ECommit CommitAs(const std::string& target) override { return m_real.CommitAs(target); }
        void Discard() override { m_real.Discard(); }

    private:
        CDiskOutputFile m_real;
        std::string m_strSource;
        bool m_bAppend;
        int m_nWrites = 0;
    };
    struct CCase
    {
        const char* pszName;
        int nAppendingReads;
        bool bEncrypted;
    };
    const CCase cases[] = {{"changed once", 1, true}, {"changed at every read", 100, false}};
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_ui.m_notices.clear();
        const std::string data = PatternBytes(3 * kBlock, 8);
        const std::string src = Make("busy.log", data);
        // The counter is shared by all factory calls, so each new output, and with it each read
        // attempt, is numbered. The first nAppendingReads attempts append.
        auto reads = std::make_shared<int>(0);
        m_ctx.m_makeOutput = [src, reads, n = c.nAppendingReads]
        { return std::make_unique<CAppendingOutput>(src, ++*reads <= n); };
        const bool done = EncryptAndReport(src, {ELevel::Moderate, false, true}, "secret", m_ctx);
        EXPECT_EQ(done, c.bEncrypted);
        if (c.bEncrypted)
        {
            EXPECT_TRUE(m_ui.m_notices.empty());
            EXPECT_FALSE(fs::exists(src));
            EXPECT_TRUE(ReadFileBytes(Dir() / "busy_.log.vbn") ==
                        ReferenceVbn("busy", ".log", 0, "secret", data + "appended"));
            fs::remove(Dir() / "busy_.log.vbn");
        }
        else
        {
            ASSERT_EQ(m_ui.m_notices.size(), 1u);
            EXPECT_NE(m_ui.m_notices[0].find("changed, or was replaced or removed, each time"),
                      std::string::npos);
            // The source grew with each append, so only its original prefix is compared.
            EXPECT_EQ(ReadFileBytes(src).substr(0, data.size()), data);
            EXPECT_EQ(Listing(), std::vector<std::string>{"busy.log"});
            fs::remove(src);
        }
    }
}

// The level a file, the dialog or the command line gives as a number: 0 and 2 are their own
// levels, any other value acts as High; each level writes back as the number it was read from.
TEST(EncryptLevels, StoredValuesReadAsTheirLevelAndAnyOtherAsHigh)
{
    const struct
    {
        int32_t value;
        ELevel level;
    } cases[] = {
        {0, ELevel::Moderate},     {1, ELevel::High},        {kStrongLevel, ELevel::Strong},
        {3, ELevel::High},         {7, ELevel::High},        {-1, ELevel::High},
        {INT32_MAX, ELevel::High}, {INT32_MIN, ELevel::High}};
    // Rows 3, 7, -1 and the int32 limits show that any value other than the three written ones
    // acts as High.
    for (const auto& c : cases)
        EXPECT_EQ(LevelFromValue(c.value), c.level) << c.value;
    // Each of the three levels writes back as the value it was read from.
    for (int32_t value : {0, 1, kStrongLevel})
        EXPECT_EQ(LevelValue(LevelFromValue(value)), value);
}
