// SPDX-License-Identifier: GPL-3.0-or-later
// The batch commands' logic without windows: the files a job expects against the files it hands
// on, the per-file progress hook, the password rule of each command, Strong batches (one key
// derivation each, the password's two forms), the names of Group Text File Encode, the progress
// shared between threads, and the remembered folder.
#include "batch/batch_job.h"
#include "batch/batch_progress.h"
#include "batch/bin_path_setting.h"
#include "batch/group_encode_names.h"
#include "cipher/binary_cipher.h"
#include "cipher/strong_format.h"
#include "documents/crypt_messages.h"
#include "platform/system_calls.h"
#include "settings/registry_store.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"
#include "tests/support/system_call_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// Records the files a batch announces.
class CRecordingProgress : public IProgress
{
public:
    void ReportBytes(uint64_t, uint64_t) override {}
    bool IsCancelled() const override { return false; }
    void BeginFile(const std::string& path) override { m_started.push_back(path); }

    std::vector<std::string> m_started;
};

struct CCountCase
{
    const char* pszName;
    EBinaryBatch eKind;
    bool bSubfolders;
    int32_t nExpected;
};

void PrintTo(const CCountCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class BatchJobCount : public CFileJobTest, public ::testing::WithParamInterface<CCountCase>
{
protected:
    // Plain files, files named as encrypted ones, a leftover temporary file, two levels of
    // subfolders and a folder whose name holds ".vbn".
    void MakeTree()
    {
        Make("a.txt", "a");
        Make("b", "bb");
        Make("c_.txt.vbn", "not really encrypted");
        Make(".scrivel-tmp-0123456789abcdef", "a leftover of an interrupted write");
        fs::create_directories(Dir() / "sub" / "deeper");
        Make("sub/d.txt", "dd");
        Make("sub/e_.x.vbn", "not really encrypted either");
        Make("sub/deeper/f.txt", "fff");
        fs::create_directory(Dir() / "x.vbn.d");
        Make("x.vbn.d/g.txt", "in a folder named like an encrypted file");
    }
};
} // namespace

TEST_P(BatchJobCount, FilesKnownBeforehandAreTheFilesHandedOn)
{
    const CCountCase& c = GetParam();
    MakeTree();
    CBinaryBatchJob job;
    job.m_eKind = c.eKind;
    job.m_options.m_bIncludeSubfolders = c.bSubfolders;
    job.m_strPassword = CSecretString("secret");
    if (IsFolderBatch(c.eKind))
    {
        job.m_strFolder = Dir().string();
    }
    else
    {
        for (const char* name : {"a.txt", "c_.txt.vbn", "sub/d.txt", "x.vbn.d/g.txt", "b"})
            job.m_paths.push_back(PathOf(name));
    }
    const int32_t known = CountJobFiles(job);
    EXPECT_EQ(known, c.nExpected);

    CRecordingProgress progress;
    const CFileJobContext ctx{m_ui, &progress, {}};
    const CBinaryBatchResult result = RunBinaryBatch(job, ctx);
    EXPECT_EQ(result.m_nAttempted, known);
    EXPECT_EQ(progress.m_started.size(), static_cast<size_t>(known));
    EXPECT_FALSE(result.m_bStopped);
    // Every command frames its work with the same two status texts.
    EXPECT_EQ(m_ui.m_status, (std::vector<std::string>{"Processing...", "Ready"}));
    if (IsEncryption(c.eKind))
        EXPECT_EQ(result.m_nDone, known);
    else // the files only named like encrypted ones fail, each with its notice
        EXPECT_EQ(m_ui.m_notices.size(), static_cast<size_t>(known - result.m_nDone));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BatchJobCount,
    ::testing::Values(CCountCase{"EncryptFolderTop", EBinaryBatch::EncryptFolder, false, 2},
                      CCountCase{"EncryptFolderTree", EBinaryBatch::EncryptFolder, true, 4},
                      CCountCase{"DecryptFolderTop", EBinaryBatch::DecryptFolder, false, 1},
                      CCountCase{"DecryptFolderTree", EBinaryBatch::DecryptFolder, true, 3},
                      CCountCase{"EncryptFiles", EBinaryBatch::EncryptFiles, false, 3},
                      CCountCase{"DecryptFiles", EBinaryBatch::DecryptFiles, false, 2}),
    [](const ::testing::TestParamInfo<CCountCase>& testCase) { return testCase.param.pszName; });

// --- A stopped batch --------------------------------------------------------------------------

namespace
{
// Asks the batch to stop once the first file's bytes are all done, as a user pressing Stop
// while the first file is finished.
class CStoppingProgress : public IProgress
{
public:
    void ReportBytes(uint64_t done, uint64_t total) override { m_bStop = m_bStop || done >= total; }
    bool IsCancelled() const override { return m_bStop; }
    void BeginFile(const std::string&) override {}

private:
    bool m_bStop = false;
};
} // namespace

class BatchStopped : public CFileJobTest, public ::testing::WithParamInterface<EBinaryBatch>
{
};

TEST_P(BatchStopped, SummarySaysTheBatchWasStopped)
{
    const EBinaryBatch eKind = GetParam();
    CBinaryBatchJob job;
    job.m_eKind = EBinaryBatch::EncryptFiles;
    job.m_options.m_bWipe = true;
    SetJobPassword(job, CSecretString("secret"), ELevel::High);
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        job.m_paths.push_back(Make(name, std::string("bytes of ") + name));
    if (!IsEncryption(eKind))
    {
        // The three files encrypted first, to be decrypted now.
        ASSERT_EQ(RunBinaryBatch(job, m_ctx).m_nDone, 3);
        for (std::string& path : job.m_paths)
            path = PathOf(fs::path(path).stem().string() + "_.txt.vbn");
    }
    job.m_eKind = eKind;
    job.m_strFolder = Dir().string();

    CStoppingProgress progress;
    const CBinaryBatchResult result = RunBinaryBatch(job, CFileJobContext{m_ui, &progress, {}});
    EXPECT_TRUE(result.m_bStopped);
    EXPECT_EQ(result.m_nDone, 1);
    const std::string counted =
        IsEncryption(eKind) ? "1 file encrypted.\r\n" : "1 file decrypted.\r\n";
    EXPECT_EQ(result.m_strSummary.rfind(counted, 0), 0u) << result.m_strSummary;
    const std::string stopped = "\r\n\r\nThe batch was stopped before its end: the files after "
                                "that point were left as they were.";
    ASSERT_GE(result.m_strSummary.size(), stopped.size());
    EXPECT_EQ(result.m_strSummary.substr(result.m_strSummary.size() - stopped.size()), stopped);

    // A batch that ran to its end says nothing of the kind.
    CRecordingProgress whole;
    job.m_eKind = EBinaryBatch::EncryptFiles;
    job.m_options.m_bWipe = false;
    job.m_paths = {Make("d.txt", "d")};
    const CBinaryBatchResult complete = RunBinaryBatch(job, CFileJobContext{m_ui, &whole, {}});
    EXPECT_FALSE(complete.m_bStopped);
    EXPECT_EQ(complete.m_strSummary.find("stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchStopped,
                         ::testing::Values(EBinaryBatch::EncryptFiles, EBinaryBatch::DecryptFiles,
                                           EBinaryBatch::EncryptFolder,
                                           EBinaryBatch::DecryptFolder));

// --- The program's own files --------------------------------------------------------------------

TEST(ProgramFiles, EncryptionWithWipeLeavesTheProgramsFolderAlone)
{
    CTestHome home;
    const fs::path root = home.Work();
    const fs::path program = root / "opt" / "scrivel";
    fs::create_directories(program);
    fs::create_directories(root / "docs");
    WriteFileBytes(program / "scrivel", "the program");
    WriteFileBytes(root / "docs" / "a.txt", "a");
    // The program's folder reached through a link names the same files.
    fs::create_directory_symlink(program, root / "link");
    const struct
    {
        const char* pszName;
        EBinaryBatch eKind;
        bool bWipe;
        std::vector<fs::path> paths;
        fs::path folder;
        bool bSubfolders;
        bool bRefused;
    } cases[] = {
        {"a file of the program, wipe",
         EBinaryBatch::EncryptFiles,
         true,
         {root / "docs" / "a.txt", program / "scrivel"},
         {},
         false,
         true},
        {"through a link",
         EBinaryBatch::EncryptFiles,
         true,
         {root / "link" / "scrivel"},
         {},
         false,
         true},
        {"without wipe",
         EBinaryBatch::EncryptFiles,
         false,
         {program / "scrivel"},
         {},
         false,
         false},
        {"other files",
         EBinaryBatch::EncryptFiles,
         true,
         {root / "docs" / "a.txt"},
         {},
         false,
         false},
        {"decrypting", EBinaryBatch::DecryptFiles, true, {program / "scrivel"}, {}, false, false},
        {"the program's folder", EBinaryBatch::EncryptFolder, true, {}, program, false, true},
        {"a folder above it, subfolders", EBinaryBatch::EncryptFolder, true, {}, root, true, true},
        {"a folder above it, top only", EBinaryBatch::EncryptFolder, true, {}, root, false, false},
        {"a folder beside it", EBinaryBatch::EncryptFolder, true, {}, root / "docs", true, false},
        {"a folder with a longer name",
         EBinaryBatch::EncryptFolder,
         true,
         {},
         root / "op",
         true,
         false},
    };
    for (const auto& c : cases)
    {
        CBinaryBatchJob job;
        job.m_eKind = c.eKind;
        job.m_options.m_bWipe = c.bWipe;
        for (const fs::path& path : c.paths)
            job.m_paths.push_back(path.string());
        job.m_strFolder = c.folder.string();
        job.m_options.m_bIncludeSubfolders = c.bSubfolders;
        const std::optional<std::string> notice = ProgramFilesNotice(job, program.string());
        EXPECT_EQ(notice.has_value(), c.bRefused) << c.pszName;
        if (notice)
        {
            EXPECT_NE(notice->find(program.string()), std::string::npos) << *notice;
        }
    }
}

// --- Strong batches --------------------------------------------------------------------------

namespace
{
using namespace std::string_literals;

// "café noir" as the password dialog gives it: Windows-1252 at High, UTF-8 at Strong.
const CSecretString kCp1252Password("caf\xE9 noir");
const CSecretString kUtf8Password("caf\xC3\xA9 noir");

struct CStrongCase
{
    const char* pszName;
    EBinaryBatch eEncrypt;
    EBinaryBatch eDecrypt;
};

void PrintTo(const CStrongCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class BatchStrong : public CFileJobTest, public ::testing::WithParamInterface<CStrongCase>
{
protected:
    // The files of the batch, by name, with their bytes: one of more than a chunk, an empty one,
    // one in a subfolder.
    const std::map<std::string, std::string> m_files = {
        {"a.txt", "alpha"},
        {"b.bin", PatternBytes(strong::kChunkSize + 1000, 7)},
        {"empty", ""},
        {"sub/c.txt", "gamma"},
    };

    CBinaryBatchJob Job(EBinaryBatch eKind, const std::vector<std::string>& names) const
    {
        CBinaryBatchJob job;
        job.m_eKind = eKind;
        job.m_options.m_eLevel = ELevel::Strong;
        job.m_options.m_bIncludeSubfolders = true;
        job.m_strFolder = Dir().string();
        for (const std::string& name : names)
            job.m_paths.push_back(PathOf(name));
        return job;
    }
    std::vector<std::string> EncryptedNames() const
    {
        return {"a_.txt.vbn", "b_.bin.vbn", "empty.vbn", "sub/c_.txt.vbn"};
    }
    std::vector<std::string> PlainNames() const
    {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : m_files)
            names.push_back(name);
        return names;
    }
};
} // namespace

TEST_P(BatchStrong, OneKeyDerivationForTheFilesEncryptedAndOneForThoseDecrypted)
{
    const CStrongCase& c = GetParam();
    fs::create_directories(Dir() / "sub");
    for (const auto& [name, bytes] : m_files)
        Make(name, bytes);

    CBinaryBatchJob encrypt = Job(c.eEncrypt, PlainNames());
    encrypt.m_options.m_bWipe = true;
    SetJobPassword(encrypt, kUtf8Password, ELevel::Strong);
    strong::CKeys encryptKeys(kUtf8Password.str(), strong::kMinKdf);
    CFileJobContext ctx{m_ui, nullptr, {}};
    ctx.m_pStrongKeys = &encryptKeys;
    CBinaryBatchResult result = RunBinaryBatch(encrypt, ctx);
    EXPECT_EQ(result.m_nDone, 4);
    EXPECT_EQ(encryptKeys.Derivations(), 1);
    for (const std::string& name : EncryptedNames())
        EXPECT_EQ(ReadFileBytes(Dir() / name).substr(0, 4), "\x02\0\0\0"s) << name;
    for (const auto& [name, bytes] : m_files)
        EXPECT_FALSE(fs::exists(Dir() / name)) << name;

    // A wrong password: every file refused, nothing written, and still one derivation, since
    // the files share their batch's salt.
    CBinaryBatchJob decrypt = Job(c.eDecrypt, EncryptedNames());
    SetJobPassword(decrypt, CSecretString("caf\xE9 au lait"), ELevel::High);
    const std::vector<std::string> encrypted = Listing();
    strong::CKeys wrongKeys(decrypt.m_strStrongPassword.str(), strong::kMinKdf);
    ctx.m_pStrongKeys = &wrongKeys;
    result = RunBinaryBatch(decrypt, ctx);
    EXPECT_EQ(result.m_nDone, 0);
    EXPECT_EQ(result.m_nAttempted, 4);
    EXPECT_EQ(wrongKeys.Derivations(), 1);
    EXPECT_EQ(Listing(), encrypted);
    ASSERT_EQ(m_ui.m_notices.size(), 4u);
    EXPECT_NE(m_ui.m_notices[0].find("The password is wrong"), std::string::npos)
        << m_ui.m_notices[0];

    m_ui.m_notices.clear();
    SetJobPassword(decrypt, kCp1252Password, ELevel::High);
    strong::CKeys decryptKeys(decrypt.m_strStrongPassword.str(), strong::kMinKdf);
    ctx.m_pStrongKeys = &decryptKeys;
    result = RunBinaryBatch(decrypt, ctx);
    EXPECT_EQ(result.m_nDone, 4);
    EXPECT_EQ(decryptKeys.Derivations(), 1);
    EXPECT_TRUE(m_ui.m_notices.empty());
    for (const auto& [name, bytes] : m_files)
        EXPECT_TRUE(ReadFileBytes(Dir() / name) == bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchStrong,
                         ::testing::Values(CStrongCase{"Folder", EBinaryBatch::EncryptFolder,
                                                       EBinaryBatch::DecryptFolder},
                                           CStrongCase{"Files", EBinaryBatch::EncryptFiles,
                                                       EBinaryBatch::DecryptFiles}),
                         [](const ::testing::TestParamInfo<CStrongCase>& testCase)
                         { return testCase.param.pszName; });

namespace
{
// Answers every question the same way and notes on which thread it was asked.
class CAnsweringUi : public CRecordingUi
{
public:
    bool AskYesNo(const std::string& text) override
    {
        m_questions.push_back(text);
        m_askedOn.push_back(std::this_thread::get_id());
        return m_bYes;
    }

    bool m_bYes = false;
    std::vector<std::string> m_questions;
    std::vector<std::thread::id> m_askedOn;
};

struct CCostlyCase
{
    const char* pszName;
    EBinaryBatch eKind;
    bool bYes;
};

void PrintTo(const CCostlyCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class BatchCostly : public CFileJobTest, public ::testing::WithParamInterface<CCostlyCase>
{
};
} // namespace

// A Strong file that asks for far more key derivation than usual is opened only when the user
// agrees. The batch asks in its own words through the user its files are told to, on the calling
// thread even when the files run on two threads, and once for the cost it was given a yes for;
// a no refuses the file, and the next one asks again.
TEST_P(BatchCostly, ACostlyFileIsAskedAboutOnTheCallingThread)
{
    const CCostlyCase& c = GetParam();
    // 4 passes over 200 MiB: beyond the consent line (more than 4 times the usual work).
    const strong::CKdfParams costly{4, 200 * 1024};
    ASSERT_TRUE(strong::NeedsConsent(costly));
    fs::create_directories(Dir() / "sub");
    const std::map<std::string, std::string> files = {
        {"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"sub/c.txt", "gamma"}};
    for (const auto& [name, bytes] : files)
        Make(name, bytes);
    CBinaryBatchJob encrypt;
    encrypt.m_eKind = EBinaryBatch::EncryptFolder;
    encrypt.m_strFolder = Dir().string();
    encrypt.m_options = {ELevel::Strong, false, true, true};
    SetJobPassword(encrypt, kUtf8Password, ELevel::Strong);
    // The writer's own cost is never a question.
    strong::CKeys costlyKeys(kUtf8Password.str(), costly);
    CAnsweringUi ui;
    CFileJobContext encryptCtx{ui, nullptr, {}};
    encryptCtx.m_pStrongKeys = &costlyKeys;
    ASSERT_EQ(RunBinaryBatch(encrypt, encryptCtx).m_nDone, 3);
    ASSERT_TRUE(ui.m_questions.empty());
    const std::vector<std::string> encrypted = Listing();

    CBinaryBatchJob decrypt;
    decrypt.m_eKind = c.eKind;
    decrypt.m_strFolder = Dir().string();
    decrypt.m_options.m_bIncludeSubfolders = true;
    decrypt.m_nThreads = 2;
    for (const char* name : {"a_.txt.vbn", "sub/b_.txt.vbn", "sub/c_.txt.vbn"})
        decrypt.m_paths.push_back(PathOf(name));
    SetJobPassword(decrypt, kUtf8Password, ELevel::Strong);
    ui.m_bYes = c.bYes;
    const CBinaryBatchResult result = RunBinaryBatch(decrypt, CFileJobContext{ui, nullptr, {}});

    EXPECT_EQ(result.m_nAttempted, 3);
    ASSERT_FALSE(ui.m_questions.empty());
    EXPECT_EQ(ui.m_questions[0], strong::CostlyKdfQuestion(costly));
    for (const std::thread::id& thread : ui.m_askedOn)
        EXPECT_EQ(thread, std::this_thread::get_id());
    if (c.bYes)
    {
        EXPECT_EQ(result.m_nDone, 3);
        EXPECT_EQ(ui.m_questions.size(), 1u);
        EXPECT_TRUE(ui.m_notices.empty()) << ui.m_notices.front();
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(ReadFileBytes(Dir() / name), bytes) << name;
    }
    else
    {
        EXPECT_EQ(result.m_nDone, 0);
        EXPECT_EQ(ui.m_questions.size(), 3u);
        EXPECT_EQ(ui.m_notices.size(), 3u);
        EXPECT_EQ(Listing(), encrypted);
    }
    EXPECT_EQ(ui.m_nWaitDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BatchCostly,
    ::testing::Values(CCostlyCase{"FolderYes", EBinaryBatch::DecryptFolder, true},
                      CCostlyCase{"FolderNo", EBinaryBatch::DecryptFolder, false},
                      CCostlyCase{"FilesYes", EBinaryBatch::DecryptFiles, true},
                      CCostlyCase{"FilesNo", EBinaryBatch::DecryptFiles, false}),
    [](const ::testing::TestParamInfo<CCostlyCase>& testCase) { return testCase.param.pszName; });

class BatchPasswordForms : public CFileJobTest
{
};

// The job keeps the password in both forms: the High file takes the Windows-1252 bytes, the
// Strong one the UTF-8 bytes, whichever form the dialog gave. Without keys of the caller's the
// job makes its own.
TEST_F(BatchPasswordForms, DecryptionGivesEachLevelItsFormOfThePassword)
{
    Make("old.txt", "from an earlier version");
    CBinaryBatchJob high;
    high.m_eKind = EBinaryBatch::EncryptFiles;
    high.m_options.m_eLevel = ELevel::High;
    high.m_paths = {PathOf("old.txt")};
    SetJobPassword(high, kCp1252Password, ELevel::High);
    ASSERT_EQ(RunBinaryBatch(high, m_ctx).m_nDone, 1);
    EXPECT_TRUE(ReadFileBytes(Dir() / "old_.txt.vbn") ==
                ReferenceVbn("old", ".txt", 1, kCp1252Password.str(), "from an earlier version"));

    Make("new.txt", "written at Strong");
    strong::CKeys utf8Keys(kUtf8Password.str(), strong::kMinKdf);
    CFileJobContext strongCtx{m_ui, nullptr, {}};
    strongCtx.m_pStrongKeys = &utf8Keys;
    CBinaryBatchJob strong = high;
    strong.m_options.m_eLevel = ELevel::Strong;
    strong.m_paths = {PathOf("new.txt")};
    SetJobPassword(strong, kUtf8Password, ELevel::Strong);
    ASSERT_EQ(RunBinaryBatch(strong, strongCtx).m_nDone, 1);

    const struct
    {
        const char* pszDialog;
        const CSecretString& password;
        int32_t level;
    } forms[] = {
        {"decryption dialog (Windows-1252)", kCp1252Password, 1},
        {"Strong form (UTF-8)", kUtf8Password, kStrongLevel},
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.pszDialog);
        fs::remove(Dir() / "old.txt");
        fs::remove(Dir() / "new.txt");
        CBinaryBatchJob decrypt;
        decrypt.m_eKind = EBinaryBatch::DecryptFolder;
        decrypt.m_strFolder = Dir().string();
        SetJobPassword(decrypt, form.password, LevelFromValue(form.level));
        EXPECT_EQ(RunBinaryBatch(decrypt, m_ctx).m_nDone, 2);
        EXPECT_EQ(ReadFileBytes(Dir() / "old.txt"), "from an earlier version");
        EXPECT_EQ(ReadFileBytes(Dir() / "new.txt"), "written at Strong");
    }
    EXPECT_TRUE(m_ui.m_notices.empty()) << m_ui.m_notices.front();
}

// Decrypting, the Moderate and High files get the Windows-1252 form of the password, or its
// UTF-8 bytes when it has none. Their only test of a password is the stored name, which a wrong
// one passes now and then; a password that no file of theirs can have been made with (no
// Windows-1252 form, or more than 12 characters) refuses them outright. Here the High file was
// made with the very bytes such a password would give it, so that the name test passes.
TEST_F(BatchPasswordForms, APasswordNoOlderLevelTakesRefusesTheirFiles)
{
    const struct
    {
        const char* pszName;
        std::string utf8;       // as the decryption dialog gives it (the Strong form)
        std::string legacyForm; // the bytes the High file is made with
        bool bLegacyDecrypts;
    } cases[] = {
        {"no Windows-1252 form", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-2026",
         "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-2026", false},
        {"13 characters", "caf\xC3\xA9 noir 202", "caf\xE9 noir 202", false},
        {"one character", "\xC3\xA9", "\xE9", false},
        {"12 characters", "caf\xC3\xA9 noir 20", "caf\xE9 noir 20", true},
    };
    const std::string legacyBytes = "from an earlier version";
    for (const auto& c : cases)
    {
        for (const EBinaryBatch eKind : {EBinaryBatch::DecryptFolder, EBinaryBatch::DecryptFiles})
        {
            SCOPED_TRACE(std::string(c.pszName) +
                         (eKind == EBinaryBatch::DecryptFolder ? ", folder" : ", files"));
            fs::remove_all(Dir());
            fs::create_directories(Dir());
            m_ui.m_notices.clear();
            Make("old_.txt.vbn", ReferenceVbn("old", ".txt", 1, c.legacyForm, legacyBytes));
            Make("new.txt", "written at Strong");
            strong::CKeys keys(c.utf8, strong::kMinKdf);
            CFileJobContext strongCtx{m_ui, nullptr, {}};
            strongCtx.m_pStrongKeys = &keys;
            ASSERT_TRUE(EncryptAndReport(PathOf("new.txt"), {ELevel::Strong, false, true}, c.utf8,
                                         strongCtx));

            CBinaryBatchJob decrypt;
            decrypt.m_eKind = eKind;
            decrypt.m_strFolder = Dir().string();
            decrypt.m_paths = {PathOf("new_.txt.vbn"), PathOf("old_.txt.vbn")};
            SetJobPassword(decrypt, CSecretString(c.utf8), ELevel::Strong);
            const CBinaryBatchResult result = RunBinaryBatch(decrypt, m_ctx);

            EXPECT_EQ(result.m_nAttempted, 2);
            EXPECT_EQ(ReadFileBytes(Dir() / "new.txt"), "written at Strong");
            if (c.bLegacyDecrypts)
            {
                EXPECT_EQ(result.m_nDone, 2);
                EXPECT_EQ(ReadFileBytes(Dir() / "old.txt"), legacyBytes);
                EXPECT_TRUE(m_ui.m_notices.empty());
                continue;
            }
            EXPECT_EQ(result.m_nDone, 1);
            EXPECT_EQ(m_ui.m_notices, std::vector<std::string>{PathOf("old_.txt.vbn") +
                                                               "\r\n\r\nfailed to decrypt."});
            EXPECT_EQ(Listing(),
                      (std::vector<std::string>{"new.txt", "new_.txt.vbn", "old_.txt.vbn"}));
        }
    }
}

TEST(BatchPassword, CommandsEndOnAPasswordShorterThanTwoCharacters)
{
    const std::string filesNotice =
        "\r\nThe password entered is invalid.    It's either empty or just a single character.";
    const std::string folderDecryptNotice =
        "\r\nThe password entered is invalid.\r\nIt's either empty or just a single character.";
    struct CCase
    {
        EBinaryBatch eKind;
        const char* pszPassword;
        std::optional<std::string> expected;
    };
    const CCase cases[] = {
        {EBinaryBatch::EncryptFiles, "", filesNotice},
        {EBinaryBatch::EncryptFiles, "x", filesNotice},
        {EBinaryBatch::EncryptFiles, "xy", std::nullopt},
        {EBinaryBatch::EncryptFolder, "x", filesNotice},
        {EBinaryBatch::EncryptFolder, "twelve chars", std::nullopt},
        {EBinaryBatch::DecryptFolder, "", folderDecryptNotice},
        {EBinaryBatch::DecryptFolder, "xy", std::nullopt},
        // Binary Decrypt Files ends without a word.
        {EBinaryBatch::DecryptFiles, "x", std::string()},
        {EBinaryBatch::DecryptFiles, "xy", std::nullopt},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(UnusablePasswordNotice(c.eKind, c.pszPassword), c.expected)
            << static_cast<int>(c.eKind) << " '" << c.pszPassword << "'";
}

// One character may be two bytes: a Strong password is counted in the UTF-8 bytes it is sealed
// with, so "é" is enough there and when decrypting (any file may be Strong), not at High.
TEST(BatchPassword, TheRuleCountsTheFormTheJobUses)
{
    const std::string notice =
        "\r\nThe password entered is invalid.    It's either empty or just a single character.";
    struct CCase
    {
        EBinaryBatch eKind;
        int32_t nLevel; // of the dialog: the form it gives the password in
        const char* pszPassword;
        std::optional<std::string> expected;
    };
    const CCase cases[] = {
        {EBinaryBatch::EncryptFiles, kStrongLevel, "\xC3\xA9", std::nullopt},
        {EBinaryBatch::EncryptFolder, kStrongLevel, "x", notice},
        {EBinaryBatch::EncryptFolder, 1, "\xE9", notice},
        {EBinaryBatch::DecryptFolder, 1, "\xE9", std::nullopt},
        {EBinaryBatch::DecryptFiles, 1, "x", std::string()},
    };
    for (const CCase& c : cases)
    {
        CBinaryBatchJob job;
        job.m_eKind = c.eKind;
        job.m_options.m_eLevel = LevelFromValue(IsEncryption(c.eKind) ? c.nLevel : 0);
        SetJobPassword(job, CSecretString(c.pszPassword), LevelFromValue(c.nLevel));
        EXPECT_EQ(UnusablePasswordNotice(c.eKind, PasswordToCheck(job).str()), c.expected)
            << static_cast<int>(c.eKind) << " at " << c.nLevel;
    }
}

TEST(GroupEncodeNames, EachSourceGetsTheVltBesideIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Letters/May.txt", "/home/u/Letters/May.vlt"},
        {"/home/u/notes.old.txt", "/home/u/notes.old.vlt"},
        {"/home/u/my.docs/plan.htm", "/home/u/my.docs/plan.vlt"},
        // No '.' in the file's own name: ".vlt" follows the whole name, never cutting a folder.
        {"/home/u/my.docs/README", "/home/u/my.docs/README.vlt"},
        {"/home/u/README", "/home/u/README.vlt"},
    };
    for (const auto& [source, target] : cases)
        EXPECT_EQ(CGroupEncodeNames::TargetFor(source), target) << source;
}

TEST(GroupEncodeNames, AWrittenNameIsNeverTakenAgainInThePass)
{
    CGroupEncodeNames names;
    const std::string target = CGroupEncodeNames::TargetFor("/w/notes.txt");
    EXPECT_EQ(CGroupEncodeNames::TargetFor("/w/notes.htm"), target);
    EXPECT_EQ(names.EarlierSourceOf(target), nullptr);
    names.Record(target, "/w/notes.txt");
    ASSERT_NE(names.EarlierSourceOf(target), nullptr);
    EXPECT_EQ(*names.EarlierSourceOf(target), "/w/notes.txt");
    EXPECT_EQ(names.EarlierSourceOf("/w/other.vlt"), nullptr);
    EXPECT_EQ(CGroupEncodeNames::SameNameNotice("/w/notes.htm", target, "/w/notes.txt"),
              "/w/notes.htm\r\n\r\nwas not encrypted.\r\nIts encrypted document /w/notes.vlt has "
              "just been written from /w/notes.txt and is not overwritten.");
}

TEST(BatchProgress, FilesDoneTrailTheFileInHandAndKnownGrowsWithTheWalk)
{
    CBatchProgress progress;
    progress.SetFilesKnown(3);
    EXPECT_EQ(progress.Snapshot().m_nFilesDone, 0);
    progress.BeginFile("one");
    progress.ReportBytes(10, 40);
    CBatchProgress::CSnapshot now = progress.Snapshot();
    EXPECT_EQ(now.m_nFilesDone, 0);
    EXPECT_EQ(now.m_nFilesKnown, 3);
    EXPECT_EQ(now.m_nBytesDone, 10u);
    EXPECT_EQ(now.m_nBytesTotal, 40u);
    progress.BeginFile("two");
    now = progress.Snapshot();
    EXPECT_EQ(now.m_nFilesDone, 1);
    EXPECT_EQ(now.m_nBytesDone, 0u) << "a new file starts at no bytes";
    for (const char* name : {"three", "four"})
        progress.BeginFile(name);
    EXPECT_EQ(progress.Snapshot().m_nFilesKnown, 4) << "a file that appeared meanwhile";
    EXPECT_FALSE(progress.IsCancelled());
    progress.RequestStop();
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_TRUE(progress.Snapshot().m_bStopRequested);
    progress.Finish();
    EXPECT_EQ(progress.Snapshot().m_nFilesDone, 4);
}

TEST(BinPathSetting, RememberedInTheSettingsKeyAcrossStores)
{
    CTestHome home;
    EXPECT_EQ(CBinPathSetting::Load(), "");
    CBinPathSetting::Store("/home/u/Private Files");
    // A store opened afresh, as the next run opens it.
    EXPECT_EQ(CBinPathSetting::Load(), "/home/u/Private Files");
    const CRegistryStore settings("Orvanne\\Scrivel\\Settings", CRegistryStore::kHiveCurrentUser,
                                  CRegistryStore::kAccessRead);
    std::string value;
    settings.Read("BinPath", value);
    EXPECT_EQ(value, "/home/u/Private Files");
    CBinPathSetting::Store("/elsewhere");
    EXPECT_EQ(CBinPathSetting::Load(), "/elsewhere");
}

// The editor's batch job goes through the same wipe as scrivel-cli: a source that may not be
// moved out of the way (a sticky folder, seen through the system-call table) is kept whole, its
// .vbn is complete, and the summary does not claim the wipe; what an interrupted wipe of an
// earlier run left in the folder is finished by the job.
TEST_F(CFileJobTest, BatchJobWipesThroughTheSharedCoreAndNeverClaimsAWipeThatDidNotHappen)
{
    Make("kept.txt", "may not be moved");
    Make("gone.txt", "may be moved");
    const std::string left = Make(".scrivel-wipe-0123456789abcdef", "an interrupted wipe's source");
    CBinaryBatchJob job;
    job.m_eKind = EBinaryBatch::EncryptFolder;
    job.m_strFolder = Dir().string();
    job.m_options.m_eLevel = ELevel::High;
    job.m_options.m_bWipe = true;
    SetJobPassword(job, CSecretString("Secret12"), ELevel::High);

    const CSystemCalls sticky = SystemCallsRefusingRenameOf("kept.txt");
    CBinaryBatchResult result;
    {
        const CSystemCallsOverride override(sticky);
        result = RunBinaryBatch(job, m_ctx);
    }
    EXPECT_EQ(result.m_nDone, 2);
    EXPECT_EQ(result.m_nSourcesKept, 1);
    EXPECT_EQ(result.m_strSummary,
              "2 files encrypted.\r\n\r\n1 source file was not destroyed: see the notices.");
    EXPECT_EQ(ReadFileBytes(Dir() / "kept.txt"), "may not be moved");
    EXPECT_EQ(ReadFileBytes(Dir() / "kept_.txt.vbn"),
              ReferenceVbn("kept", ".txt", 1, "Secret12", "may not be moved"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"gone_.txt.vbn", "kept.txt", "kept_.txt.vbn"}));
    EXPECT_FALSE(fs::exists(left));
}
