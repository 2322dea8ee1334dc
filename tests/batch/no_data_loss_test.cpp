// SPDX-License-Identifier: GPL-3.0-or-later
// Faults injected into the file cipher (through the system-call table, system_calls.h): every
// source stays intact or recoverable from a .vbn that decrypts to it.
#include "batch/file_selection.h"
#include "batch/folder_walk.h"
#include "cipher/binary_cipher.h"
#include "cipher/strong_format.h"
#include "platform/atomic_file.h"
#include "platform/byte_span.h"
#include "platform/leftovers.h"
#include "platform/system_calls.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"
#include "tests/support/system_call_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
bool HasPrefix(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// True for a file that a wipe has moved to its hidden name.
bool IsWipeNameFd(int fd)
{
    std::error_code ec;
    const fs::path name = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).filename();
    return !ec && HasPrefix(name.string(), CAtomicFile::kWipePrefix);
}

// The real calls, with the n-th call of one kind (counted from 1) failing with `error`.
CSystemCalls FailingPWrite(int nth, int error)
{
    CSystemCalls calls = RealSystemCalls();
    auto count = std::make_shared<int>(0);
    calls.PWrite = [count, nth, error](int fd, const void* data, size_t size, off_t offset)
    {
        if (++*count == nth)
        {
            errno = error;
            return ssize_t{-1};
        }
        return ::pwrite(fd, data, size, offset);
    };
    return calls;
}

class NoDataLoss : public CFileJobTest
{
protected:
    // The names in the work folder that a wipe or a temporary file left hidden.
    std::vector<std::string> Hidden() const
    {
        std::vector<std::string> result;
        for (const std::string& name : Listing())
        {
            if (CAtomicFile::IsTempName(name))
                result.push_back(name);
        }
        return result;
    }
    // The .vbn decrypts to `data` (under its stored name, in a separate folder).
    void ExpectDecryptsTo(const std::string& vbn, const std::string& storedName,
                          const std::string& data, const std::string& password)
    {
        const fs::path check = m_home.Root() / ("check" + std::to_string(m_nCheck++));
        fs::create_directories(check);
        fs::copy_file(vbn, check / "copy.vbn");
        CRecordingUi ui;
        const CFileJobContext ctx{ui, nullptr, {}};
        ASSERT_TRUE(DecryptFileAndReport((check / "copy.vbn").string(), password, ctx));
        EXPECT_TRUE(ReadFileBytes(check / storedName) == data) << vbn;
    }

    int m_nCheck = 0;
};
} // namespace

// An interrupted wipe never leaves a damaged file under the source's name, and the next run in
// the folder finishes it: the natural re-run loses nothing.
TEST_F(NoDataLoss, WipeInterruptedWhileZeroingIsFinishedByTheNextRun)
{
    const std::string data = PatternBytes(300000, 1); // five 64 KiB zeroing steps
    const std::string src = Make("f.dat", data);
    {
        const CSystemCallsOverride eio(FailingPWrite(3, EIO));
        EXPECT_EQ(EncryptFileAndReport(src, {ELevel::High, false, true}, "Secret12", m_ctx),
                  EFileOutcome::SourceKept);
    }
    EXPECT_FALSE(fs::exists(src)) << "the source's name never holds a half-zeroed file";
    ASSERT_EQ(Hidden().size(), 1u);
    EXPECT_TRUE(HasPrefix(Hidden()[0], CAtomicFile::kWipePrefix));
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    EXPECT_NE(m_ui.m_notices[0].find("could not be wiped completely"), std::string::npos);
    const std::string vbn = PathOf("f_.dat.vbn");
    EXPECT_TRUE(ReadFileBytes(vbn) == ReferenceVbn("f", ".dat", 1, "Secret12", data));

    // The re-run: nothing to encrypt under the name, the leftover zeroed and removed.
    const int leftover = ::open(PathOf(Hidden()[0]).c_str(), O_RDONLY);
    ASSERT_GE(leftover, 0);
    CFileCounts counts;
    EXPECT_EQ(EncryptFolderTree(Dir().string(), {ELevel::High, false, true, false}, "Secret12",
                                m_ctx, &counts),
              0);
    EXPECT_EQ(counts.m_nAttempted, 0);
    EXPECT_TRUE(Hidden().empty());
    std::string left(data.size(), 'x');
    EXPECT_EQ(::pread(leftover, left.data(), left.size(), 0), static_cast<ssize_t>(data.size()));
    ::close(leftover);
    EXPECT_TRUE(left == std::string(data.size(), '\0')) << "zeroed before removal";
    EXPECT_EQ(Listing(), std::vector<std::string>{"f_.dat.vbn"});
    ExpectDecryptsTo(vbn, "f.dat", data, "Secret12");
}

// A folder where the user may write files but not remove them (sticky, someone else's file):
// the rename out of the way is refused, so nothing is zeroed, and the summary does not claim a
// wipe. A retry with the same rule keeps the good .vbn and the source.
TEST_F(NoDataLoss, SourceThatMayNotBeMovedIsKeptWholeAndReportedSo)
{
    const std::string data = PatternBytes(70000, 2);
    const std::string src = Make("shared.txt", data);
    const CSystemCalls sticky = SystemCallsRefusingRenameOf("shared.txt");
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const CSystemCallsOverride override(sticky);
        CFileCounts counts =
            EncryptFileSelection({src}, {ELevel::High, false, true}, "Secret12", m_ctx);
        EXPECT_EQ(counts.m_nSucceeded, 1);
        EXPECT_EQ(counts.m_nSourcesKept, 1);
        EXPECT_TRUE(ReadFileBytes(src) == data);
        EXPECT_TRUE(ReadFileBytes(PathOf("shared_.txt.vbn")) ==
                    ReferenceVbn("shared", ".txt", 1, "Secret12", data));
    }
    EXPECT_NE(m_ui.m_notices.back().find("not wiped"), std::string::npos);
    EXPECT_TRUE(Hidden().empty());
}

// Other faults of the wipe's steps: each leaves the source whole or the .vbn complete.
TEST_F(NoDataLoss, FailuresAtEachStepOfEncryptAndWipe)
{
    struct CCase
    {
        const char* pszName;
        std::function<void(CSystemCalls&)> inject;
        EFileOutcome expected;
        bool bSourceLeft;  // the source is still under its name, whole
        bool bVbnComplete; // the .vbn is there and complete
    };
    const CCase cases[] = {
        {"disk full writing the .vbn",
         [](CSystemCalls& c)
         {
             c.Write = [](int, const void*, size_t) -> ssize_t
             {
                 errno = ENOSPC;
                 return -1;
             };
         },
         EFileOutcome::Failed, true, false},
        {"sync of the folder after the .vbn's rename", FailFolderSyncs, EFileOutcome::SourceKept,
         true, true},
        {"disk full while zeroing", [](CSystemCalls& c) { c = FailingPWrite(1, ENOSPC); },
         EFileOutcome::SourceKept, false, true},
        {"sync of the zeroed source",
         [](CSystemCalls& c)
         {
             c.Fsync = [](int fd)
             {
                 if (IsWipeNameFd(fd))
                 {
                     errno = EIO;
                     return -1;
                 }
                 return ::fsync(fd);
             };
         },
         EFileOutcome::SourceKept, false, true},
        {"removal of the zeroed source",
         [](CSystemCalls& c)
         {
             c.Unlink = [](const char* path)
             {
                 if (HasPrefix(fs::path(path).filename().string(), CAtomicFile::kWipePrefix))
                 {
                     errno = EIO;
                     return -1;
                 }
                 return ::unlink(path);
             };
         },
         EFileOutcome::SourceKept, false, true},
    };
    int n = 0;
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string name = "s" + std::to_string(n++);
        const std::string data = PatternBytes(100000, n);
        const std::string src = Make(name + ".bin", data);
        CSystemCalls calls = RealSystemCalls();
        c.inject(calls);
        EFileOutcome result = EFileOutcome::Failed;
        {
            const CSystemCallsOverride override(calls);
            result = EncryptFileAndReport(src, {ELevel::Moderate, false, true}, "Secret12", m_ctx);
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(fs::exists(src), c.bSourceLeft);
        if (c.bSourceLeft)
        {
            EXPECT_TRUE(ReadFileBytes(src) == data);
        }
        const std::string vbn = PathOf(name + "_.bin.vbn");
        EXPECT_EQ(fs::exists(vbn), c.bVbnComplete);
        if (c.bVbnComplete)
        {
            EXPECT_TRUE(ReadFileBytes(vbn) == ReferenceVbn(name, ".bin", 0, "Secret12", data));
        }
        // Whatever was left hidden is finished by the next walk.
        FinishLeftovers(Dir().string());
        EXPECT_TRUE(Hidden().empty());
        fs::remove(vbn);
        fs::remove(src);
    }
}

// Two sources whose stored names are cut to the same text and whose camouflaged names collide:
// each keeps its own .vbn, and both are recoverable after the wipe.
TEST_F(NoDataLoss, CamouflagedNamesOfCutNamesNeverReplaceAnotherSourcesVbn)
{
    const std::string base(49, 'r');
    const std::string a = Make(base + "$P.txt", "first source");
    const std::string b = Make(base + "0D.txt", "second source, other bytes");
    const CFileCounts counts =
        EncryptFileSelection({a, b}, {ELevel::High, true, true}, "Zq-camo-12", m_ctx);
    EXPECT_EQ(counts.m_nSucceeded, 2);
    EXPECT_EQ(counts.m_nSourcesKept, 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    const std::vector<std::string> names = Listing();
    ASSERT_EQ(names.size(), 2u) << "two .vbn files";
    std::set<std::string> contents;
    for (const std::string& name : names)
        contents.insert(ReadFileBytes(Dir() / name));
    EXPECT_EQ(contents,
              (std::set<std::string>{
                  ReferenceVbn(base, ".txt", 1, "Zq-camo-12", "first source"),
                  ReferenceVbn(base, ".txt", 1, "Zq-camo-12", "second source, other bytes")}));

    // A re-run of the first source (same bytes) takes its own earlier .vbn, not a third name.
    Make(base + "$P.txt", "first source");
    EXPECT_EQ(EncryptFileAndReport(a, {ELevel::High, true, false}, "Zq-camo-12", m_ctx),
              EFileOutcome::Done);
    EXPECT_EQ(Listing().size(), 3u) << "the two .vbn files and the source";
}

// Hard links: the wipe would zero every other name of the file.
TEST_F(NoDataLoss, WipeOfAFileWithOtherHardLinksIsRefused)
{
    const std::string data = PatternBytes(5000, 4);
    const std::string src = Make("linked.txt", data);
    fs::create_directory(Dir() / "other");
    fs::create_hard_link(src, Dir() / "other" / "same.txt");
    for (int32_t level : {0, 1, kStrongLevel})
    {
        SCOPED_TRACE(level);
        m_ui.m_notices.clear();
        EXPECT_EQ(
            EncryptFileAndReport(src, {LevelFromValue(level), false, true}, "Secret12", m_ctx),
            EFileOutcome::Failed);
        EXPECT_TRUE(ReadFileBytes(src) == data);
        EXPECT_TRUE(ReadFileBytes(Dir() / "other" / "same.txt") == data);
        EXPECT_EQ(Listing(), (std::vector<std::string>{"linked.txt", "other"}));
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find("hard links"), std::string::npos);
    }
    // Without the wipe it is encrypted as always.
    EXPECT_EQ(EncryptFileAndReport(src, {ELevel::High, false, false}, "Secret12", m_ctx),
              EFileOutcome::Done);
}

// A hard link of the source under its .vbn's name is the source itself: it is neither replaced
// nor moved to the Trash; the .vbn is written beside it.
TEST_F(NoDataLoss, AnotherNameOfTheSourceAtTheVbnsNameIsKept)
{
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    for (int32_t level : {0, 1, kStrongLevel})
    {
        SCOPED_TRACE(level);
        const std::string stem = "linked" + std::to_string(level);
        const std::string data = PatternBytes(20000, static_cast<uint32_t>(level) + 40);
        const std::string src = Make(stem + ".txt", data);
        const std::string link = PathOf(stem + "_.txt.vbn");
        fs::create_hard_link(src, link);
        m_ui.m_notices.clear();
        ASSERT_TRUE(
            EncryptAndReport(src, {LevelFromValue(level), false, false}, "Secret12", m_ctx));
        EXPECT_TRUE(fs::equivalent(src, link));
        EXPECT_TRUE(ReadFileBytes(src) == data);
        const std::string beside = PathOf(stem + "_.txt~2.vbn");
        ExpectDecryptsTo(beside, stem + ".txt", data, "Secret12");
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find(beside), std::string::npos) << m_ui.m_notices[0];
    }
    EXPECT_FALSE(fs::exists(trash / "files"));
}

// Decryption that would replace a file of other contents: the older file goes to the Trash;
// identical contents are replaced silently; with no Trash, the result goes beside it.
TEST_F(NoDataLoss, DecryptionNeverLosesTheFileItReplaces)
{
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    // p.jpeg2000 is stored as p.jpeg at High.
    const std::string picture = PatternBytes(20000, 5);
    const std::string src = Make("p.jpeg2000", picture);
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::High, false, true}, "Secret12", m_ctx));
    const std::string vbn = PathOf("p_.jpeg2000.vbn");
    const std::string unrelated = Make("p.jpeg", "an older, unrelated picture");
    SetLastWrite(unrelated, 1000000000);

    ASSERT_TRUE(DecryptFileAndReport(vbn, "Secret12", m_ctx));
    EXPECT_TRUE(ReadFileBytes(unrelated) == picture);
    EXPECT_EQ(ReadFileBytes(trash / "files" / "p.jpeg"), "an older, unrelated picture");
    const std::string info = ReadFileBytes(trash / "info" / "p.jpeg.trashinfo");
    EXPECT_TRUE(HasPrefix(info, "[Trash Info]\nPath=" + fs::canonical(Dir()).string() +
                                    "/p.jpeg\n"
                                    "DeletionDate="))
        << info;
    EXPECT_NE(m_ui.m_notices.back().find("moved to the Trash"), std::string::npos);

    // The same contents again: replaced, nothing more in the Trash, nothing said.
    m_ui.m_notices.clear();
    SetLastWrite(unrelated, 1000000000);
    ASSERT_TRUE(DecryptFileAndReport(vbn, "Secret12", m_ctx));
    EXPECT_TRUE(m_ui.m_notices.empty());
    EXPECT_EQ(fs::directory_iterator(trash / "files") == fs::directory_iterator(), false);
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "files"), fs::directory_iterator()), 1);

    // No Trash that can take it: the other file stays, the result gets a new name.
    WriteFileBytes(unrelated, "another unrelated picture");
    SetLastWrite(unrelated, 1000000000);
    const CSystemCalls noTrash = SystemCallsWithoutTrash();
    {
        const CSystemCallsOverride override(noTrash);
        ASSERT_TRUE(DecryptFileAndReport(vbn, "Secret12", m_ctx));
    }
    EXPECT_EQ(ReadFileBytes(unrelated), "another unrelated picture");
    EXPECT_TRUE(ReadFileBytes(PathOf("p (2).jpeg")) == picture);
    EXPECT_NE(m_ui.m_notices.back().find("p (2).jpeg"), std::string::npos);
    EXPECT_FALSE(fs::exists(trash / "info" / "p.jpeg.2.trashinfo")) << "no info left behind";
}

// Encryption at every level, over a file of other bytes at the plain .vbn name (an older
// encryption of a file of the same name, say): that file goes to the Trash, or, with no Trash,
// stays while the .vbn is written beside it. The source is wiped after the commit either way.
TEST_F(NoDataLoss, EncryptionNeverLosesTheFileItsVbnWouldReplace)
{
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    const CSystemCalls noTrash = SystemCallsWithoutTrash();
    for (int32_t level : {0, 1, kStrongLevel})
    {
        SCOPED_TRACE(level);
        const std::string stem = "notes" + std::to_string(level);
        const std::string data = PatternBytes(70000, static_cast<uint32_t>(level) + 10);
        const std::string src = Make(stem + ".txt", data);
        const std::string vbn = Make(stem + "_.txt.vbn", "an older, unrelated file");
        const CEncryptOptions wipe{LevelFromValue(level), false, true};
        m_ui.m_notices.clear();

        CFileCounts counts = EncryptFileSelection({src}, wipe, "Secret12", m_ctx);
        EXPECT_EQ(counts.m_nSucceeded, 1);
        EXPECT_EQ(counts.m_nSourcesKept, 0);
        EXPECT_FALSE(fs::exists(src)) << "wiped once the .vbn was committed";
        EXPECT_EQ(ReadFileBytes(trash / "files" / (stem + "_.txt.vbn")),
                  "an older, unrelated file");
        ExpectDecryptsTo(vbn, stem + ".txt", data, "Secret12");
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find(vbn), std::string::npos) << m_ui.m_notices[0];
        EXPECT_NE(m_ui.m_notices[0].find("moved to the Trash"), std::string::npos);

        // No Trash that can take it: the file at the name stays, the .vbn gets the next name
        // that still ends in ".vbn".
        Make(stem + ".txt", data);
        WriteFileBytes(vbn, "another unrelated file");
        m_ui.m_notices.clear();
        {
            const CSystemCallsOverride override(noTrash);
            counts = EncryptFileSelection({src}, wipe, "Secret12", m_ctx);
        }
        EXPECT_EQ(counts.m_nSucceeded, 1);
        EXPECT_EQ(counts.m_nSourcesKept, 0);
        EXPECT_FALSE(fs::exists(src));
        EXPECT_EQ(ReadFileBytes(vbn), "another unrelated file");
        const std::string beside = PathOf(stem + "_.txt~2.vbn");
        ExpectDecryptsTo(beside, stem + ".txt", data, "Secret12");
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find(beside), std::string::npos) << m_ui.m_notices[0];
        EXPECT_EQ(m_ui.m_notices[0].find("decrypted"), std::string::npos) << m_ui.m_notices[0];
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "files"), fs::directory_iterator()), 3);
}

// The user's story: notes.txt encrypted (camouflaged) and wiped, a new notes.txt written later
// and encrypted the same way. The camouflaged name holds the same stored name, but the earlier
// .vbn is another version: it goes to the Trash, whole, instead of being replaced.
TEST_F(NoDataLoss, ReEncryptingANewVersionKeepsTheEarlierVbnInTheTrash)
{
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    for (int32_t level : {0, 1})
    {
        SCOPED_TRACE(level);
        fs::remove_all(trash); // both levels camouflage notes.txt alike
        const fs::path folder = Dir() / ("v" + std::to_string(level));
        fs::create_directories(folder);
        const std::string src = (folder / "notes.txt").string();
        const CEncryptOptions camouflageWipe{LevelFromValue(level), true, true};
        WriteFileBytes(src, "the first version");
        ASSERT_TRUE(EncryptAndReport(src, camouflageWipe, "Secret12", m_ctx));
        const std::vector<std::string> names = Listing(folder);
        ASSERT_EQ(names.size(), 1u);
        const std::string earlier = ReadFileBytes(folder / names[0]);

        WriteFileBytes(src, "the second version, longer");
        m_ui.m_notices.clear();
        ASSERT_TRUE(EncryptAndReport(src, camouflageWipe, "Secret12", m_ctx));
        EXPECT_EQ(Listing(folder), names) << "the same camouflaged name, the source wiped";
        EXPECT_TRUE(ReadFileBytes(folder / names[0]) ==
                    ReferenceVbn("notes", ".txt", level, "Secret12", "the second version, longer"));
        const fs::path trashed = trash / "files" / names[0];
        EXPECT_TRUE(ReadFileBytes(trashed) == earlier);
        ExpectDecryptsTo(trashed.string(), "notes.txt", "the first version", "Secret12");
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find("moved to the Trash"), std::string::npos);
    }
}

// A re-run of the same source at a legacy level gives the same bytes: replaced silently, nothing
// in the Trash. Only bytes count: the re-run's .vbn has the source's newer last write.
TEST_F(NoDataLoss, LegacyReRunOfTheSameSourceIsSilent)
{
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    for (int32_t level : {0, 1})
    {
        SCOPED_TRACE(level);
        const std::string stem = "same" + std::to_string(level);
        const std::string data = PatternBytes(40000, static_cast<uint32_t>(level) + 20);
        const std::string src = Make(stem + ".bin", data);
        const CEncryptOptions keep{LevelFromValue(level), false, false};
        ASSERT_TRUE(EncryptAndReport(src, keep, "Secret12", m_ctx));
        SetLastWrite(src, 1700000000);
        ASSERT_TRUE(EncryptAndReport(src, keep, "Secret12", m_ctx));
        EXPECT_TRUE(ReadFileBytes(PathOf(stem + "_.bin.vbn")) ==
                    ReferenceVbn(stem, ".bin", level, "Secret12", data));
        EXPECT_EQ(LastWrite(PathOf(stem + "_.bin.vbn")).tv_sec, 1700000000);
    }
    EXPECT_TRUE(m_ui.m_notices.empty());
    EXPECT_FALSE(fs::exists(trash / "files"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"same0.bin", "same0_.bin.vbn", "same1.bin",
                                                   "same1_.bin.vbn"}));
}

// A wipe that keeps the source after the .vbn went over an older file: both are told, the Trash
// first, and the summary counts the kept source.
TEST_F(NoDataLoss, KeptSourceAfterTheOlderFileWentToTheTrashTellsBoth)
{
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    const std::string data = PatternBytes(30000, 30);
    const std::string src = Make("shared.txt", data);
    const std::string vbn = Make("shared_.txt.vbn", "an older, unrelated file");
    const CSystemCalls sticky = SystemCallsRefusingRenameOf("shared.txt");
    CFileCounts counts;
    {
        const CSystemCallsOverride override(sticky);
        counts = EncryptFileSelection({src}, {ELevel::High, false, true}, "Secret12", m_ctx);
    }
    EXPECT_EQ(counts.m_nSucceeded, 1);
    EXPECT_EQ(counts.m_nSourcesKept, 1);
    EXPECT_TRUE(ReadFileBytes(src) == data);
    EXPECT_EQ(ReadFileBytes(trash / "files" / "shared_.txt.vbn"), "an older, unrelated file");
    EXPECT_TRUE(ReadFileBytes(vbn) == ReferenceVbn("shared", ".txt", 1, "Secret12", data));
    ASSERT_EQ(m_ui.m_notices.size(), 2u);
    EXPECT_NE(m_ui.m_notices[0].find("moved to the Trash"), std::string::npos);
    EXPECT_NE(m_ui.m_notices[1].find("not wiped"), std::string::npos);
}

// The commit fails after the older file at the .vbn's name went to the Trash: nothing is wiped.
// When the .vbn never took the name, the older file is put back and only the failure is told;
// when its rename was done but not synced, the .vbn is in place but not known to be on disk: the
// source is kept, the older file stays in the Trash, and both are told.
TEST_F(NoDataLoss, FailedCommitPutsTheOlderFileBackOrSaysWhereItIs)
{
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    struct CCase
    {
        const char* pszName;
        std::function<void(CSystemCalls&)> inject;
        bool bOlderBack; // the older file is at its name again, nothing in the Trash
    };
    const CCase cases[] = {
        {"rename of the temporary file",
         [](CSystemCalls& c)
         {
             c.RenameNoReplace = [](const char* from, const char* to)
             {
                 if (CAtomicFile::IsTempName(fs::path(from).filename().string()))
                 {
                     errno = EIO;
                     return -1;
                 }
                 return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
             };
         },
         true},
        {"sync of the folder after the .vbn's rename", FailFolderSyncs, false},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        fs::remove_all(trash);
        m_ui.m_notices.clear();
        const std::string data = PatternBytes(30000, 31);
        const std::string src = Make("late.txt", data);
        const std::string vbn = Make("late_.txt.vbn", "an older, unrelated file");
        CSystemCalls calls = RealSystemCalls();
        c.inject(calls);
        EFileOutcome outcome = EFileOutcome::Done;
        {
            const CSystemCallsOverride override(calls);
            outcome = EncryptFileAndReport(src, {ELevel::High, false, true}, "Secret12", m_ctx);
        }
        EXPECT_TRUE(ReadFileBytes(src) == data);
        ASSERT_FALSE(m_ui.m_notices.empty());
        if (c.bOlderBack)
        {
            EXPECT_EQ(outcome, EFileOutcome::Failed);
            EXPECT_NE(m_ui.m_notices.back().find("failed to write"), std::string::npos);
            EXPECT_EQ(ReadFileBytes(vbn), "an older, unrelated file");
            EXPECT_TRUE(fs::is_empty(trash / "files"));
            EXPECT_TRUE(fs::is_empty(trash / "info"));
            EXPECT_EQ(m_ui.m_notices.size(), 1u);
        }
        else
        {
            EXPECT_EQ(outcome, EFileOutcome::SourceKept);
            EXPECT_TRUE(ReadFileBytes(vbn) == ReferenceVbn("late", ".txt", 1, "Secret12", data));
            EXPECT_EQ(ReadFileBytes(trash / "files" / "late_.txt.vbn"), "an older, unrelated file");
            ASSERT_EQ(m_ui.m_notices.size(), 2u);
            EXPECT_NE(m_ui.m_notices[0].find("moved to the Trash"), std::string::npos);
            EXPECT_NE(m_ui.m_notices[1].find("did not confirm that it is safely on disk"),
                      std::string::npos);
        }
        EXPECT_EQ(Listing(), (std::vector<std::string>{"late.txt", "late_.txt.vbn"}));
    }
}

// A crafted .vbn whose stored name is its own: it is never replaced by its plain text.
TEST_F(NoDataLoss, VbnWhoseStoredNameIsItsOwnIsKept)
{
    for (int32_t level : {0, 1})
    {
        SCOPED_TRACE(level);
        const std::string crafted = ReferenceVbn("x", ".vbn", level, "Secret12", "inner text");
        const std::string vbn = Make("x.vbn", crafted);
        m_ui.m_notices.clear();
        ASSERT_TRUE(DecryptFileAndReport(vbn, "Secret12", m_ctx));
        EXPECT_TRUE(ReadFileBytes(vbn) == crafted);
        EXPECT_EQ(ReadFileBytes(PathOf("x (2).vbn")), "inner text");
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find("stores its own name"), std::string::npos);
        fs::remove(PathOf("x (2).vbn"));
    }
}

// Temporary files of a killed run (nobody holds their lock) are zeroed and removed by the next
// run that walks or writes the folder; one still being written is left alone.
TEST_F(NoDataLoss, StaleTemporaryFilesAreZeroedAndRemovedLiveOnesKept)
{
    CAtomicFile live;
    ASSERT_TRUE(live.Open(PathOf("live.txt")));
    ASSERT_TRUE(live.Write(AsBytes("being written")));
    const std::string partial = "partial plain text of a killed decryption";
    const std::string stale =
        Make(std::string(CAtomicFile::kTempPrefix) + "killed0000000000", partial);
    const int held = ::open(stale.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    Make("a.txt", "to encrypt");

    CFileCounts counts;
    EXPECT_EQ(EncryptFolderTree(Dir().string(), {ELevel::High, false, false, false}, "Secret12",
                                m_ctx, &counts),
              1);
    EXPECT_FALSE(fs::exists(stale));
    std::string left(partial.size(), 'x');
    EXPECT_EQ(::pread(held, left.data(), left.size(), 0), static_cast<ssize_t>(partial.size()));
    ::close(held);
    EXPECT_EQ(left, std::string(partial.size(), '\0'));
    EXPECT_TRUE(fs::exists(live.TempPath())) << "a file still being written is not a leftover";
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(ReadFileBytes(PathOf("live.txt")), "being written");
}

// A look at the output's name that fails (EIO) is a failure of that file, never "nothing
// there": the older file under the name is neither replaced nor moved.
TEST_F(NoDataLoss, AFailedLookAtTheOutputNameReplacesNothing)
{
    const std::string data = PatternBytes(20000, 41);
    const std::string src = Make("plan.txt", data);
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::High, false, false}, "Secret12", m_ctx));
    const std::string vbn = PathOf("plan_.txt.vbn");
    struct CCase
    {
        const char* pszName;
        std::string output; // the name whose look fails, an older file there
        std::function<EFileOutcome()> run;
    };
    const CCase cases[] = {
        {"encrypting", vbn,
         [&] {
             return EncryptFileAndReport(src, {ELevel::High, false, false}, "Other12", m_ctx);
         }},
        {"decrypting", src,
         [&]
         {
             return DecryptFileAndReport(vbn, "Secret12", m_ctx) ? EFileOutcome::Done
                                                                 : EFileOutcome::Failed;
         }},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_ui.m_notices.clear();
        const std::string older = ReadFileBytes(c.output);
        CSystemCalls calls = RealSystemCalls();
        const std::string failing = c.output;
        calls.Statx = [failing](const char* path, int flags, unsigned mask, struct statx* result)
        {
            if (failing == path)
            {
                errno = EIO;
                return -1;
            }
            return ::statx(AT_FDCWD, path, flags, mask, result);
        };
        EFileOutcome outcome = EFileOutcome::Done;
        {
            const CSystemCallsOverride override(calls);
            outcome = c.run();
        }
        EXPECT_EQ(outcome, EFileOutcome::Failed);
        EXPECT_TRUE(ReadFileBytes(c.output) == older);
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find("failed to write"), std::string::npos);
        EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "Trash/files"));
        EXPECT_EQ(Listing(), (std::vector<std::string>{"plan.txt", "plan_.txt.vbn"}));
    }
}

// A user's own files whose names only begin like the program's hidden files are never taken for
// leftovers of a run; the program's own leftovers are finished.
TEST_F(NoDataLoss, UsersFilesNamedLikeLeftoversAreLeftAlone)
{
    const std::vector<std::string> users = {".scrivel-wipe-notes", ".scrivel-tmp-user",
                                            ".scrivel-tmp-0123456789ABCDEF",
                                            ".scrivel-wipe-0123456789abcde"};
    for (const std::string& name : users)
        Make(name, "the user's own " + name);
    Make(".scrivel-wipe-0123456789abcdef", "an interrupted wipe's source");
    const std::string src = Make("doc.txt", "to encrypt");
    ASSERT_TRUE(EncryptAndReport(src, {ELevel::High, false, true}, "Secret12", m_ctx));
    for (const std::string& name : users)
        EXPECT_EQ(ReadFileBytes(Dir() / name), "the user's own " + name);
    EXPECT_FALSE(fs::exists(Dir() / ".scrivel-wipe-0123456789abcdef"));
}

// Names the output cannot have are told as what they are: a folder under the name, a name longer
// than the file system allows.
TEST_F(NoDataLoss, OutputNamesThatCannotBeWrittenAreToldWhy)
{
    struct CCase
    {
        const char* pszName;
        std::string source;
        std::function<void()> prepare;
        const char* pszNotice;
    };
    const std::string longName = std::string(250, 'n') + ".txt"; // its .vbn name has 259 bytes
    const CCase cases[] = {
        {"a folder at the .vbn's name", "box.txt",
         [this] { fs::create_directory(Dir() / "box_.txt.vbn"); }, "is a folder"},
        {"a name too long", longName, [] {}, "longer than the file system allows"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_ui.m_notices.clear();
        c.prepare();
        const std::string src = Make(c.source, "contents");
        EXPECT_EQ(EncryptFileAndReport(src, {ELevel::Strong, false, true}, "Secret12 long", m_ctx),
                  EFileOutcome::Failed);
        EXPECT_EQ(ReadFileBytes(src), "contents");
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find(c.pszNotice), std::string::npos) << m_ui.m_notices[0];
        EXPECT_TRUE(Hidden().empty());
    }
}
