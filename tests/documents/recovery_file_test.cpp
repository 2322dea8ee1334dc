// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery files: sealing and opening, every refusal (another key, damage, foreign files), the
// known-answer files in tests/data/recovery read by a decoder written from docs/formats.md with
// libsodium alone, and the folder with its locks: modes, claims of editors that are gone, and
// the sessions of running ones left alone.
#include "documents/recovery_file.h"
#include "documents/recovery_folder.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
// Fills a key with consecutive byte values starting at first, wrapping past 255; KeyOf(1) and
// KeyOf(2) differ in every byte, so one can stand for another user's key.
std::array<uint8_t, kRecoveryKeySize> KeyOf(uint8_t first)
{
    std::array<uint8_t, kRecoveryKeySize> key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(first + i);
    return key;
}

// A fixed nonce, so sealing with it is repeatable and can be compared byte for byte with the
// stored known-answer files.
std::array<uint8_t, kRecoveryNonceSize> KnownNonce()
{
    std::array<uint8_t, kRecoveryNonceSize> nonce{};
    for (size_t i = 0; i < nonce.size(); ++i)
        nonce[i] = static_cast<uint8_t>(0xA0 + i);
    return nonce;
}

// Every record gets the same fixed saved time, so two seals differ only in what a case changes.
CRecoveryInfo Info(std::string path, std::string title,
                   std::optional<ELevel> encryptedLevel = std::nullopt)
{
    CRecoveryInfo info;
    info.nSavedAt = 1'700'000'000;
    info.strPath = std::move(path);
    info.strTitle = std::move(title);
    info.eEncryptedLevel = encryptedLevel;
    return info;
}

// lstat does not follow a symbolic link, so a link is reported as itself; on failure 0xFFFF is
// returned, which no mode masked to 07777 can equal, so a missing path fails any expected mode.
unsigned ModeOf(const fs::path& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// The two known-answer files: what they hold, and how they were sealed.
struct SKnownFile
{
    const char* pszFile;
    CRecoveryInfo info;
    std::string text;
};

// The strong file is untitled, has an empty text and a saved time of -1; the 8-byte field then
// holds all one bits, which the decoder reads back as 2^64-1 and the test turns back into -1.
std::vector<SKnownFile> KnownFiles()
{
    CRecoveryInfo plain = Info("/home/ada/notes.txt", "notes.txt");
    plain.format = {ETextEncoding::Windows1252, ELineBreak::CrLf};
    CRecoveryInfo strong = Info("", "Scrivel2", ELevel::Strong);
    strong.nSavedAt = -1;
    return {{"plain.rcv", plain, "Dear diary,\nthe caf\xC3\xA9 opens at nine.\n"},
            {"strong_untitled.rcv", strong, ""}};
}

// A reader written from docs/formats.md with libsodium alone: the fields as it finds them.
struct SDecoded
{
    bool bOk = false;
    uint64_t nSavedAt = 0;
    int nOrigin = -1, nLevel = -1, nEncoding = -1, nBreaks = -1;
    std::string path, title, text;
};

// Reads the layout byte by byte: 8 bytes of magic, a version byte and an algorithm byte (both must
// be 1), a 16-byte key id at offset 10, a 24-byte nonce at 26, then ciphertext followed by a
// 16-byte tag; the whole 50-byte header is the authenticated data. It returns bOk false at the
// first mismatch.
SDecoded DecodeByTheDocument(const std::string& file, const uint8_t* key)
{
    SDecoded d;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    if (file.size() < 50 + 16 || std::memcmp(p, "SCRVRECO", 8) != 0 || p[8] != 1 || p[9] != 1)
        return d;
    uint8_t id[16];
    const char label[] = "Scrivel recovery key id";
    // The key id is a 16-byte keyed BLAKE2b hash of the label, without its terminating zero, under
    // the 32-byte key; a file sealed under another key fails here before any decryption is tried.
    crypto_generichash(id, 16, reinterpret_cast<const uint8_t*>(label), sizeof label - 1, key, 32);
    if (std::memcmp(id, p + 10, 16) != 0)
        return d;
    std::vector<uint8_t> plain(file.size() - 50 - 16);
    unsigned long long n = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &n, nullptr, p + 50,
                                                   file.size() - 50, p, 50, p + 26, key) != 0)
        return d;
    size_t at = 0;
    // Reads an unsigned little-endian number of the given width at at, and moves at past it.
    auto le = [&](int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t{plain[at + i]} << (8 * i);
        at += bytes;
        return v;
    };
    auto take = [&](uint64_t len)
    {
        std::string s(reinterpret_cast<const char*>(plain.data()) + at, len);
        at += len;
        return s;
    };
    // The record is the saved time (8 bytes), one byte each for origin, level, encoding and
    // breaks, then path, title and text, each after its own length (4, 4 and 8 bytes).
    d.nSavedAt = le(8);
    d.nOrigin = plain[at++];
    d.nLevel = plain[at++];
    d.nEncoding = plain[at++];
    d.nBreaks = plain[at++];
    d.path = take(le(4));
    d.title = take(le(4));
    d.text = take(le(8));
    // The record counts as read only if its fields use up exactly the decrypted bytes, with
    // nothing left over.
    d.bOk = at == plain.size();
    return d;
}
} // namespace

TEST(RecoveryFile, SealedTextOpensAsItWas)
{
    const auto key = KeyOf(1);
    // A text of 200000 bytes checks that sealing handles a large document.
    const std::string big(200'000, 'x');
    struct SCase
    {
        CRecoveryInfo info;
        std::string text;
    } cases[] = {
        {Info("/home/ada/notes.txt", "notes.txt"), "line one\nline two\n"},
        {Info("", "Scrivel3"), ""},
        {Info("/tmp/\xC3\xA9t\xC3\xA9.vlt", "\xC3\xA9t\xC3\xA9.vlt", ELevel::Moderate),
         "moderate \xE2\x82\xAC"},
        {Info("/a.vlt", "a.vlt", ELevel::High), big},
        {Info("/b.vlt", "b.vlt", ELevel::Strong), "strong\n\n"},
    };
    // The first case also carries a non-default format, so encoding and line-break style are shown
    // to survive a seal.
    cases[0].info.format = {ETextEncoding::Windows1252, ELineBreak::CrLf};
    for (const SCase& c : cases)
    {
        std::string sealed;
        ASSERT_TRUE(SealRecovery(key.data(), c.info, c.text, sealed));
        // Nothing of the text or the name is readable in the file.
        if (c.text.size() >= 4)
        {
            // The first four bytes of any text that long must not appear anywhere in the sealed
            // bytes.
            EXPECT_EQ(sealed.find(c.text.substr(0, 4)), std::string::npos);
        }
        // Finding an empty string gives 0, so an untitled case expects 0 rather than npos.
        EXPECT_EQ(sealed.find(c.info.strTitle), c.info.strTitle.empty() ? 0 : std::string::npos);
        CRecoveredDocument opened;
        ASSERT_EQ(OpenRecovery(key.data(), sealed, opened), ERecoveryStatus::Ok);
        EXPECT_EQ(opened.Text(), c.text);
        EXPECT_EQ(opened.info.strPath, c.info.strPath);
        EXPECT_EQ(opened.info.strTitle, c.info.strTitle);
        EXPECT_EQ(opened.info.nSavedAt, c.info.nSavedAt);
        EXPECT_EQ(opened.info.eEncryptedLevel, c.info.eEncryptedLevel);
        EXPECT_EQ(opened.info.format.eEncoding, c.info.format.eEncoding);
        EXPECT_EQ(opened.info.format.eLineBreak, c.info.format.eLineBreak);
        // Each seal has a nonce of its own.
        std::string again;
        // Sealing the same input again must give other bytes, since each seal takes a fresh nonce.
        ASSERT_TRUE(SealRecovery(key.data(), c.info, c.text, again));
        EXPECT_NE(again, sealed);
    }
}

TEST(RecoveryFile, RefusalsSayWhy)
{
    const auto key = KeyOf(1);
    std::string sealed;
    ASSERT_TRUE(SealRecovery(key.data(), Info("/n.txt", "n.txt"), "private words", sealed));
    // Flips the lowest bit of one byte of a copy of the sealed file, leaving the original
    // untouched.
    auto changed = [&](size_t at)
    {
        std::string bytes = sealed;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // Offsets 8 and 9 are the version and algorithm bytes, 12 lies in the key id, 30 in the nonce
    // and 60 in the ciphertext. A changed nonce still passes the key id check, so it shows up as
    // Damaged only when authentication fails. The magic alone is Damaged rather than NotRecovery,
    // because the magic matches but the file is too short.
    const struct
    {
        const char* pszName;
        std::string bytes;
        std::array<uint8_t, kRecoveryKeySize> key;
        ERecoveryStatus status;
    } cases[] = {
        {"another key", sealed, KeyOf(2), ERecoveryStatus::OtherKey},
        {"foreign file", "#!/bin/sh\necho hello\n", key, ERecoveryStatus::NotRecovery},
        {"empty file", "", key, ERecoveryStatus::NotRecovery},
        {"magic alone", "SCRVRECO", key, ERecoveryStatus::Damaged},
        {"newer version", changed(8), key, ERecoveryStatus::Newer},
        {"unknown algorithm", changed(9), key, ERecoveryStatus::Newer},
        {"key id changed", changed(12), key, ERecoveryStatus::OtherKey},
        {"nonce changed", changed(30), key, ERecoveryStatus::Damaged},
        {"sealed byte changed", changed(60), key, ERecoveryStatus::Damaged},
        {"tag changed", changed(sealed.size() - 1), key, ERecoveryStatus::Damaged},
        {"cut short", sealed.substr(0, sealed.size() - 1), key, ERecoveryStatus::Damaged},
        {"header only", sealed.substr(0, kRecoveryHeaderSize), key, ERecoveryStatus::Damaged},
        {"byte appended", sealed + "x", key, ERecoveryStatus::Damaged},
    };
    for (const auto& c : cases)
    {
        CRecoveredDocument opened;
        EXPECT_EQ(OpenRecovery(c.key.data(), c.bytes, opened), c.status) << c.pszName;
        // No refusal may leave partial text behind in the output document.
        EXPECT_TRUE(opened.Text().empty()) << c.pszName;
        // Every refusal status has a message to show the user.
        EXPECT_FALSE(std::string(RecoveryStatusText(c.status)).empty()) << c.pszName;
    }
}

TEST(RecoveryFile, RecordsThisVersionNeverWritesAreDamage)
{
    // Sealed properly, but holding what no writer puts there: a level of a plain document, an
    // unknown origin, a relative path, a text longer than the record.
    const auto key = KeyOf(7);
    const auto nonce = KnownNonce();
    // Builds a file the way the format lays it out, but with any payload, so a record can be
    // sealed correctly yet hold fields the writer never produces.
    auto sealPayload = [&](const std::string& payload)
    {
        std::string file(kRecoveryHeaderSize + payload.size() + kRecoveryTagSize, '\0');
        auto* p = reinterpret_cast<uint8_t*>(file.data());
        std::memcpy(p, kRecoveryMagic, 8);
        p[8] = kRecoveryVersion;
        p[9] = kRecoveryAlgorithm;
        RecoveryKeyId(key.data(), p + 10);
        std::memcpy(p + 26, nonce.data(), nonce.size());
        unsigned long long n = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            p + 50, &n, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), p, 50,
            nullptr, nonce.data(), key.data());
        return file;
    };
    // Lays out a record with a zero saved time, the given origin and level, zero encoding and
    // break bytes, the path with its length, an empty title and a text length that need not match
    // the text.
    auto record = [](uint8_t origin, uint8_t level, const std::string& path, uint64_t nText,
                     const std::string& text)
    {
        std::string r(8, '\0');
        r += static_cast<char>(origin);
        r += static_cast<char>(level);
        r += '\0';
        r += '\0';
        for (int i = 0; i < 4; ++i)
            r += static_cast<char>(path.size() >> (8 * i));
        r += path;
        r += std::string(4, '\0');
        for (int i = 0; i < 8; ++i)
            r += static_cast<char>(nText >> (8 * i));
        return r + text;
    };
    CRecoveredDocument opened;
    // The baseline record opens, so each refusal below is caused only by the field that differs
    // from it.
    ASSERT_EQ(OpenRecovery(key.data(), sealPayload(record(0, 0, "/a", 2, "ab")), opened),
              ERecoveryStatus::Ok);
    // In order: a level on a plain document, origin 2, level 3 on an encrypted one, a relative
    // path, a declared length past the record's end, one shorter than the bytes that follow, a
    // text that is not valid UTF-8, and a path with a zero byte inside.
    for (const std::string& payload :
         {record(0, 1, "/a", 2, "ab"), record(2, 0, "/a", 2, "ab"), record(1, 3, "/a", 2, "ab"),
          record(0, 0, "a", 2, "ab"), record(0, 0, "/a", 3, "ab"), record(0, 0, "/a", 1, "ab"),
          record(0, 0, "/a", 2, "\xFF\xFE"), record(0, 0, "/a\0b"s, 2, "ab")})
        EXPECT_EQ(OpenRecovery(key.data(), sealPayload(payload), opened), ERecoveryStatus::Damaged);
}

TEST(RecoveryFile, KnownAnswerFilesAsTheFormatDescribesThem)
{
    const auto key = KeyOf(0);
    const auto nonce = KnownNonce();
    for (const SKnownFile& known : KnownFiles())
    {
        const fs::path path = TestDataDir() / "recovery" / known.pszFile;
        const std::string file = ReadFileBytes(path);
        // The writer gives the same bytes again.
        std::string sealed;
        // With the fixed key and nonce, the writer must reproduce the stored file exactly, so any
        // change to the layout shows up here.
        ASSERT_TRUE(
            SealRecoveryWithNonce(key.data(), nonce.data(), known.info, known.text, sealed));
        EXPECT_EQ(sealed, file) << known.pszFile;
        // The document's decoder reads every field.
        const SDecoded d = DecodeByTheDocument(file, key.data());
        ASSERT_TRUE(d.bOk) << known.pszFile;
        EXPECT_EQ(static_cast<int64_t>(d.nSavedAt), known.info.nSavedAt);
        const std::optional<ELevel> level = known.info.eEncryptedLevel;
        // Origin is 1 for an encrypted document and 0 for a plain one; a plain document's level
        // byte is 0.
        EXPECT_EQ(d.nOrigin, level ? 1 : 0);
        EXPECT_EQ(d.nLevel, level ? LevelValue(*level) : 0);
        EXPECT_EQ(d.nEncoding, known.info.format.eEncoding == ETextEncoding::Windows1252 ? 1 : 0);
        EXPECT_EQ(d.nBreaks, known.info.format.eLineBreak == ELineBreak::CrLf ? 1 : 0);
        EXPECT_EQ(d.path, known.info.strPath);
        EXPECT_EQ(d.title, known.info.strTitle);
        EXPECT_EQ(d.text, known.text);
        // And the program opens them.
        CRecoveredDocument opened;
        ASSERT_EQ(OpenRecovery(key.data(), file, opened), ERecoveryStatus::Ok);
        EXPECT_EQ(opened.Text(), known.text);
    }
}

TEST(RecoveryFolder, PrivateFolderAndFiles)
{
    CTestHome home;
    // The folder lies under the test home's state directory, in Scrivel/recovery.
    const std::string folder = RecoveryFolder();
    EXPECT_EQ(folder, (home.State() / "Scrivel" / "recovery").string());
    // A folder made before with wider permissions is tightened.
    fs::create_directories(home.State() / "Scrivel");
    // The parent is made world-readable first, so Open must narrow it to 0700 and not just create
    // it so.
    fs::permissions(home.State() / "Scrivel", fs::perms(0755));
    {
        CRecoverySession session;
        ASSERT_TRUE(session.Open(folder));
        EXPECT_EQ(ModeOf(home.State() / "Scrivel"), 0700u);
        EXPECT_EQ(ModeOf(folder), 0700u);
        // Each file is written with mode 0600, under a name that IsRecoveryFileName accepts,
        // beside the session's lock file named after its id.
        ASSERT_TRUE(session.Write(1, "sealed bytes"));
        EXPECT_EQ(ModeOf(session.FileFor(1)), 0600u);
        EXPECT_EQ(ReadFileBytes(session.FileFor(1)), "sealed bytes");
        EXPECT_TRUE(IsRecoveryFileName(fs::path(session.FileFor(1)).filename()));
        EXPECT_TRUE(fs::exists(fs::path(folder) / (session.Id() + ".lock")));
        session.Remove(1);
        EXPECT_FALSE(fs::exists(session.FileFor(1)));
    }
    // An editor that ends leaves nothing.
    EXPECT_TRUE(fs::is_empty(folder));

    // A symbolic link in its place is refused.
    fs::remove_all(home.State() / "Scrivel");
    fs::create_directories(home.Work() / "elsewhere");
    fs::create_directories(home.State() / "Scrivel");
    // The recovery folder is made a link to another directory; Open must refuse it and write
    // nothing through the link.
    fs::create_directory_symlink(home.Work() / "elsewhere", folder);
    CRecoverySession refused;
    EXPECT_FALSE(refused.Open(folder));
    EXPECT_TRUE(fs::is_empty(home.Work() / "elsewhere"));
}

TEST(RecoveryFolder, OnlyTheFilesOfEditorsThatAreGoneAreClaimed)
{
    CTestHome home;
    const std::string folder = RecoveryFolder();
    // A running editor's files.
    CRecoverySession running;
    ASSERT_TRUE(running.Open(folder));
    ASSERT_TRUE(running.Write(1, "running"));
    // A gone editor's: its files with a lock nobody holds (the kernel let it go with the
    // process), numbered out of order; and files of one whose lock file is gone too.
    WriteFileBytes(fs::path(folder) / "0123456789abcdef.lock", "");
    // Numbers 10 and 2 are written in that order; the claim must list 2 before 10, ordering by
    // number rather than by name.
    WriteFileBytes(fs::path(folder) / "0123456789abcdef-10.rcv", "ten");
    WriteFileBytes(fs::path(folder) / "0123456789abcdef-2.rcv", "two");
    // A session with files but no lock file at all is claimed too.
    WriteFileBytes(fs::path(folder) / "zzzzzzzzzzzzzzzz-1.rcv", "one");
    // Names this program never writes stay out of it.
    for (const char* pszOther : {"notes.txt", "0123456789ABCDEF-1.rcv", "0123456789abcdef-.rcv",
                                 "0123456789abcdef-1.rcv.bak", "short-1.rcv"})
        WriteFileBytes(fs::path(folder) / pszOther, "other");

    // The running session still holds its lock, so only two sessions are claimed: the one with the
    // lock file first, then the one without.
    std::vector<CClaimedSession> claimed = ClaimOrphanedSessions(folder);
    ASSERT_EQ(claimed.size(), 2u);
    EXPECT_EQ(claimed[0].Id(), "0123456789abcdef");
    EXPECT_EQ(claimed[0].Files(), (std::vector<std::string>{folder + "/0123456789abcdef-2.rcv",
                                                            folder + "/0123456789abcdef-10.rcv"}));
    EXPECT_EQ(claimed[1].Files(), (std::vector<std::string>{folder + "/zzzzzzzzzzzzzzzz-1.rcv"}));
    // While claimed, another editor starting now does not get them.
    EXPECT_TRUE(ClaimOrphanedSessions(folder).empty());
    // Releasing one claim makes it claimable again, while the other, still held, stays out of
    // reach.
    claimed[1].Release();
    EXPECT_EQ(ClaimOrphanedSessions(folder).size(), 1u);
    // RemoveAll deletes the session's files and its lock file; files with other names and the
    // running session's file remain.
    claimed[0].RemoveAll();
    EXPECT_FALSE(fs::exists(fs::path(folder) / "0123456789abcdef-2.rcv"));
    EXPECT_FALSE(fs::exists(fs::path(folder) / "0123456789abcdef.lock"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "notes.txt"));
    EXPECT_EQ(ReadFileBytes(running.FileFor(1)), "running");
}
