#pragma once

#include "file_cipher_context.h"
#include "file_descriptor.h"
#include "key_cursor.h"

#include <cstddef>
#include <cstdint>

enum class EDataPass
{
    Done,
    ReadFailed,
    WriteFailed,
    Cancelled,
    NoMemory,
};

// Copies the rest of a source to an output, each pair of bytes XOR the next key and a final odd
// byte unchanged, in blocks of an even size. For large files a second thread writes one block
// while the caller's thread reads and enciphers the next, so the work overlaps the copying that
// the system calls do; progress and the stop request are only touched on the caller's thread.
// Memory is a few blocks, whatever the file's size.
class CDataPass
{
public:
    static constexpr size_t kBlockSize = size_t{1} << 18;
    static constexpr size_t kBlockCount = 4;
    // Below this a second thread costs more than it saves.
    static constexpr uint64_t kThreadedFrom = 4 * kBlockSize;

    CDataPass(const CFileDescriptor& source, IOutputFile& output, CKeyCursor& cursor,
              const CFileCipherContext& ctx)
        : m_source(source), m_output(output), m_cursor(cursor), m_ctx(ctx)
    {
    }

    // `total` is the expected size, for progress only; the source is read to its end.
    // `firstBlockShort` (even) shortens the first block, so that the later blocks start at
    // page-aligned offsets of the file that sits behind the 60-byte header.
    [[nodiscard]] EDataPass Run(uint64_t total, size_t firstBlockShort = 0);
    // Bytes read and enciphered.
    uint64_t BytesDone() const { return m_nDone; }

private:
    EDataPass RunSerial(uint64_t total);
    EDataPass RunThreaded(uint64_t total);
    size_t NextBlockSize();
    bool IsCancelled() const;
    void Report(uint64_t done, uint64_t total) const;

    const CFileDescriptor& m_source;
    IOutputFile& m_output;
    CKeyCursor& m_cursor;
    const CFileCipherContext& m_ctx;
    size_t m_nFirstBlockShort = 0;
    uint64_t m_nDone = 0;
};
