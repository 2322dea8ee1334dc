// SPDX-License-Identifier: GPL-3.0-or-later
// The Strong level's chunk cipher on one core: a 64 KiB chunk sealed and opened through
// CChunkAead (OpenSSL's ChaCha20-Poly1305 under an HChaCha20 subkey) and through libsodium's
// XChaCha20-Poly1305, which give the same bytes. bytes_per_second is plain bytes.
#include "cipher/aead.h"
#include "cipher/strong_format.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <vector>

namespace
{
// Fixed-value buffers for one chunk, built once outside the timed loop so that no allocation is
// measured; the byte values only fill the buffers.
struct CChunk
{
    CChunk()
        : key(strong::kKeySize, 0x42), nonce(strong::kNonceSize, 0x17),
          plain(strong::kChunkSize, 0x5A), sealed(strong::kSealedChunkSize)
    {
    }
    // A fixed-extent view of the key bytes, the type CChunkAead takes.
    strong::CChunkAead::KeyBytes Key() const
    {
        return strong::CChunkAead::KeyBytes(key.data(), strong::CChunkAead::kKeySize);
    }
    strong::CChunkAead::NonceBytes Nonce() const
    {
        return strong::CChunkAead::NonceBytes(nonce.data(), strong::CChunkAead::kNonceSize);
    }
    // `sealed` is sized for the ciphertext followed by its tag, the layout Seal writes and
    // libsodium's detached call below also produces.
    std::vector<uint8_t> key, nonce, plain, sealed;
};

void BM_SealChunkOpenSsl(benchmark::State& state)
{
    CChunk c;
    strong::CChunkAead aead;
    // Without an OpenSSL context Seal would fall back to libsodium, so the run is skipped rather
    // than reported as OpenSSL's speed.
    if (!aead.UsesOpenSsl())
        state.SkipWithError("no OpenSSL cipher");
    for (auto _ : state)
    {
        aead.Seal(c.Key(), c.Nonce(), c.plain, {}, c.sealed);
        benchmark::DoNotOptimize(c.sealed.data());
    }
    // Counts plaintext bytes only, so the tag is left out of the rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}
BENCHMARK(BM_SealChunkOpenSsl);

void BM_OpenChunkOpenSsl(benchmark::State& state)
{
    CChunk c;
    strong::CChunkAead aead;
    // Sealed once before timing, so each iteration opens the same valid chunk and writes the same
    // plaintext back into `plain`.
    aead.Seal(c.Key(), c.Nonce(), c.plain, {}, c.sealed);
    for (auto _ : state)
    {
        if (!aead.Open(c.Key(), c.Nonce(), c.sealed, {}, c.plain))
            state.SkipWithError("the chunk did not open");
        benchmark::DoNotOptimize(c.plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}
BENCHMARK(BM_OpenChunkOpenSsl);

void BM_SealChunkLibsodium(benchmark::State& state)
{
    CChunk c;
    if (sodium_init() < 0)
        state.SkipWithError("libsodium did not start");
    for (auto _ : state)
    {
        // The tag goes right after the ciphertext in the same buffer, with no associated data,
        // matching the OpenSSL run's empty `ad`.
        crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
            c.sealed.data(), c.sealed.data() + c.plain.size(), nullptr, c.plain.data(),
            c.plain.size(), nullptr, 0, nullptr, c.nonce.data(), c.key.data());
        benchmark::DoNotOptimize(c.sealed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}
BENCHMARK(BM_SealChunkLibsodium);
} // namespace
