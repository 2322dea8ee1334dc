// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/keystream.h"

#include <array>
#include <cmath>
#include <new>

namespace
{
// Bound on the text-seed products: below it TextHalfSeed and DeriveTextSeeds multiply, and at or
// above it they divide, so the running value stays within 32 bits.
constexpr int32_t kTextLimit = 16777215;
constexpr double kSeedCeiling = 4294967295.0;

// Reads the byte as signed whatever the platform's char is, so bytes 0x80 to 0xFF count as -128 to
// -1; both seed derivations depend on this.
int32_t SignedChar(char c)
{
    return static_cast<int32_t>(static_cast<signed char>(c));
}

// Multiplies in unsigned 32-bit so an overflow wraps modulo 2^32 without undefined behaviour; the
// conversion back to signed is modular in C++20.
int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Truncates toward zero and keeps the low 32 bits of the two's-complement result, so -1.5 gives -1
// and then 0xFFFFFFFF; NaN fails the comparison and also gives 0.
uint32_t LowBitsOfDouble(double value)
{
    // Truncated to a signed 64-bit integer; out of range gives 0 (the value an x87 store
    // of an out-of-range number leaves after masking to 32 bits).
    if (!(std::fabs(value) < 9223372036854775808.0))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Only values above the ceiling are halved, so negatives pass unchanged; 1e10 becomes 5e9 and then
// 2.5e9, where the loop stops; NaN fails the comparison at once.
double HalveIntoRange(double value)
{
    // isfinite: a product that overflowed would never come down by halving.
    while (value > kSeedCeiling && std::isfinite(value))
        value /= 2;
    return value;
}

// With m below 128, as DeriveTextSeeds gives, x * m stays under 2^31 for any x below kTextLimit;
// for example, x = 97 and m = 10 give 970.
int32_t ScaleTextSeed(int32_t x, int32_t m)
{
    if (x < kTextLimit)
        return x * m;
    // The legacy rule divides by m here; m == 0 has no stored document depending on it,
    // so the seed is kept as it stands instead of faulting.
    return m == 0 ? x : x / m;
}

// pw[from, to) is reduced on its own, but factor is the 1-based position in the whole password:
// for "ab" with h = 1 the second half starts at x = 1 and gives 1 * 98 * 2 = 196.
int32_t TextHalfSeed(std::string_view pw, size_t from, size_t to, int32_t m)
{
    int32_t x = 1;
    for (size_t i = from; i < to; ++i)
    {
        // a is at least 1 because PasswordChars ends pw before any zero byte, so x / a is defined;
        // abs(-128) is 128.
        const int32_t a = std::abs(SignedChar(pw[i]));
        const int32_t factor = static_cast<int32_t>(i + 1);
        // x < kTextLimit / factor keeps x * factor under the limit, and a is at most 128, so the
        // product fits in int32; a large x is divided down instead.
        if (x < kTextLimit / factor)
            x = x * (a * factor);
        else
            x = x / a;
    }
    return ScaleTextSeed(x, m);
}
} // namespace

// Without a zero byte the whole view is returned; an empty view stays empty.
std::string_view PasswordChars(std::string_view password)
{
    const size_t zero = password.find('\0');
    return zero == std::string_view::npos ? password : password.substr(0, zero);
}

// C++ % keeps the sign of the seed, so 0, multiples of kModulus and negative seeds all give state
// 1; for example, 0x80000000 cast to int32 leaves remainder -1 and state 1. The state always lies
// in [1, kModulus - 1].
void CMinStdGenerator::Seed(int32_t seed)
{
    const int32_t r = seed % kModulus;
    m_nState = r <= 0 ? 1 : r;
}

// Equal or reversed bounds return 0 and leave the state as it was.
int32_t CMinStdGenerator::Draw(int32_t low, int32_t high)
{
    if (low >= high)
        return 0;
    // kModulus = 16807 * 127773 + 2836, so state * 16807 mod kModulus is computed as 16807 *
    // (state % 127773) - 2836 * (state / 127773) without leaving 32 bits.
    const int32_t hi = m_nState / 127773;
    const int32_t lo = m_nState % 127773;
    int32_t t = kMultiplier * lo - 2836 * hi;
    // The difference lies in (-kModulus, kModulus); adding kModulus brings a non-positive one into
    // range.
    if (t <= 0)
        t += kModulus;
    m_nState = t;
    // Near the top of the range the float rounds t up to 2^31, so u can be exactly 1.0 and the
    // result can equal high.
    const float u = static_cast<float>(t) * (1.0f / 2147483648.0f);
    // The span is formed in 64 bits, so high - low cannot overflow even with low at INT32_MIN.
    const double span = static_cast<double>(static_cast<int64_t>(high) - low);
    return static_cast<int32_t>(span * static_cast<double>(u) + low);
}

uint32_t CMinStdGenerator::MultiplierPower(uint64_t n)
{
    // Square-and-multiply over the bits of n: for n = 5 (binary 101) the result takes a and then
    // a^4, giving a^5 in O(log n) MulMod calls; n = 0 gives 1.
    uint32_t result = 1;
    uint32_t base = kMultiplier;
    while (n != 0)
    {
        if (n & 1)
            result = MulMod(result, base);
        base = MulMod(base, base);
        n >>= 1;
    }
    return result;
}

// The table is filled once, on the first call, by a thread-safe static initialisation; n is not
// checked, and Steps never exceeds 1 + 24 * 4 = 97 because m_extra is a seed % 25.
uint32_t CMinStdGenerator::StepPower(uint32_t n)
{
    static const auto powers = []
    {
        std::array<uint32_t, kStepPowers> p{};
        for (uint32_t i = 0; i < kStepPowers; ++i)
            p[i] = MultiplierPower(i);
        return p;
    }();
    return powers[n];
}

// Each Draw multiplies the state by 16807 mod kModulus, so multiplying by 16807^steps leaves the
// same state as steps draws would.
void CMinStdGenerator::Jump(uint32_t steps)
{
    m_nState =
        static_cast<int32_t>(MulMod(static_cast<uint32_t>(m_nState), MultiplierPower(steps)));
}

// p is the product of all signed bytes; a is the product of byte * (i + 1) over the first half,
// times p, and b is the same over the rest. For "ab": p = 9506, a = 97 * 9506 = 922082 and b = 196
// * 9506 = 1863176. An empty password gives seeds 1 and 1.
CTableSeeds DeriveTableSeeds(std::string_view password)
{
    const std::string_view pw = PasswordChars(password);
    const size_t n = pw.size();
    const size_t h = n / 2;
    // The doubles lose low bits past 2^53; a product that reaches infinity, or a negative one
    // beyond the int64 range, gives seed 0 through LowBitsOfDouble.
    double p = 1.0;
    for (char c : pw)
        p = p * static_cast<double>(SignedChar(c));
    double a = 1.0;
    for (size_t i = 0; i < h; ++i)
        a = a * static_cast<double>(SignedChar(pw[i]) * static_cast<int32_t>(i + 1));
    a = a * p;
    double b = 1.0;
    for (size_t i = h; i < n; ++i)
        b = b * static_cast<double>(SignedChar(pw[i]) * static_cast<int32_t>(i + 1));
    b = b * p;
    return {TableSeedFromProduct(a), TableSeedFromProduct(b)};
}

uint32_t TableSeedFromProduct(double product)
{
    return LowBitsOfDouble(HalveIntoRange(product));
}

// Both halves share m = |p| % 128, where p is built from every byte by wrapping multiplication
// while below kTextLimit and by division above it.
CTextSeeds DeriveTextSeeds(std::string_view password)
{
    const std::string_view pw = PasswordChars(password);
    const size_t n = pw.size();
    const size_t h = n / 2;
    int32_t p = 1;
    for (char ch : pw)
    {
        const int32_t c = SignedChar(ch); // never 0: the password ends at its first zero byte
        // A negative p is below the limit and keeps multiplying with wrap-around; dividing by a
        // negative byte flips the sign.
        p = p < kTextLimit ? WrapMul(p, c) : p / c;
    }
    // abs(INT32_MIN) is undefined, so that value is kept; INT32_MIN % 128 is 0, which makes m = 0.
    if (p != INT32_MIN)
        p = std::abs(p);
    const int32_t m = p % 128;
    return {TextHalfSeed(pw, 0, h, m), TextHalfSeed(pw, h, n, m)};
}

// Seeds and warms up exactly as CReferencePairedStream does, but keeps only the two states and the
// extra-draw factors.
CPairedStream::CPairedStream(uint32_t firstSeed, uint32_t secondSeed, ELevel level)
{
    CMinStdGenerator g[2];
    g[0].Seed(static_cast<int32_t>(firstSeed));
    g[1].Seed(static_cast<int32_t>(secondSeed));
    // The warm-up draws are discarded, so they are one jump of kWarmUpRounds each.
    g[0].Jump(kWarmUpRounds);
    g[1].Jump(kWarmUpRounds);
    // Seeded states lie in [1, kModulus - 1], so the unsigned copies keep their values for MulMod.
    m_states[0] = static_cast<uint32_t>(g[0].m_nState);
    m_states[1] = static_cast<uint32_t>(g[1].m_nState);
    // For example, firstSeed 922082 gives extra 7, so position 4 takes 1 + 7 * 4 = 29 draws from
    // generator 0.
    m_extra[0] = level != ELevel::Moderate ? firstSeed % 25 : 0;
    m_extra[1] = level != ELevel::Moderate ? secondSeed % 25 : 0;
}

// Position i takes Steps(i) draws from generator i & 1 in one multiplication by a table power;
// only the last draw's value is returned, as in the reference, where the extra draws overwrite v.
int32_t CPairedStream::Next()
{
    const int g = static_cast<int>(m_nPosition & 1);
    m_states[g] =
        CMinStdGenerator::MulMod(m_states[g], CMinStdGenerator::StepPower(Steps(m_nPosition)));
    ++m_nPosition;
    return CMinStdGenerator::ValueOfState(static_cast<int32_t>(m_states[g]));
}

void CPairedStream::SkipTo(uint64_t position)
{
    if (position <= m_nPosition)
        return;
    // Steps per generator over [m_nPosition, position): position i belongs to generator i & 1
    // and takes 1 + extra * (i mod 5) draws.
    uint64_t total[2] = {0, 0};
    for (int g = 0; g < 2; ++g)
    {
        // The first position at or after m_nPosition whose parity is g.
        uint64_t first = m_nPosition + ((m_nPosition & 1) != static_cast<uint64_t>(g) ? 1 : 0);
        if (first >= position)
            continue;
        // For first = 3 and position = 8 this gives (8 - 3 + 1) / 2 = 3 positions: 3, 5 and 7.
        const uint64_t count = (position - first + 1) / 2; // positions first, first+2, ...
        // (i mod 5) over i = first + 2j cycles with period 5 in j and sums to 10 per cycle.
        const uint64_t cycles = count / 5;
        uint64_t modSum = cycles * 10;
        for (uint64_t j = cycles * 5; j < count; ++j)
            modSum += (first + 2 * j) % 5;
        total[g] = count + m_extra[g] * modSum;
    }
    for (int g = 0; g < 2; ++g)
        m_states[g] = CMinStdGenerator::MulMod(
            m_states[g],
            CMinStdGenerator::MultiplierPower(total[g] % (CMinStdGenerator::kModulus - 1)));
    m_nPosition = position;
}

CReferencePairedStream::CReferencePairedStream(uint32_t firstSeed, uint32_t secondSeed,
                                               ELevel level)
    : m_seed{firstSeed, secondSeed}, m_eLevel(level)
{
    m_gen[0].Seed(static_cast<int32_t>(firstSeed));
    m_gen[1].Seed(static_cast<int32_t>(secondSeed));
    // Draws one at a time, 1000 times per generator, to keep the reference literal.
    for (int i = 0; i < kWarmUpRounds; ++i)
    {
        (void)m_gen[0].Draw(kDrawLow, kDrawHigh);
        (void)m_gen[1].Draw(kDrawLow, kDrawHigh);
    }
}

int32_t CReferencePairedStream::Next()
{
    const int g = static_cast<int>(m_nPosition & 1);
    int32_t v = m_gen[g].Draw(kDrawLow, kDrawHigh);
    if (m_eLevel != ELevel::Moderate)
    {
        // Every extra draw overwrites v, so only the last one is returned: Steps(i) - 1 extra
        // draws in all.
        const uint64_t extra = (m_seed[g] % 25) * (m_nPosition % 5);
        for (uint64_t k = 0; k < extra; ++k)
            v = m_gen[g].Draw(kDrawLow, kDrawHigh);
    }
    ++m_nPosition;
    return v;
}

CStatus<EKeyTable> CKeyTable::Generate(std::string_view password, size_t count)
{
    const CTableSeeds seeds = DeriveTableSeeds(password);
    CPairedStream stream(seeds.first, seeds.second, m_eLevel);
    // reset frees any previous table first; allocating at least one element gives a non-null table
    // even for count 0. On failure the table is null and Count() is 0.
    m_pTable.reset(new (std::nothrow) uint16_t[count == 0 ? 1 : count]);
    m_nCount = 0;
    if (!m_pTable)
        return Fail(EKeyTable::OutOfMemory);
    for (size_t i = 0; i < count; ++i)
        m_pTable[i] = KeyOf(stream.Next());
    m_nCount = count;
    return Success();
}
