#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Decoder of the two older formats (levels 0 and 1), written from docs/formats.md alone.

It exists to check that document: it uses nothing of the program, only the standard library.

    legacy_decode.py vlt FILE.vlt PASSWORD [-o OUT]   decrypted text bytes to OUT or stdout
    legacy_decode.py vbn FILE.vbn PASSWORD [-o DIR]   writes DIR/<stored name> (DIR: the .vbn's folder)
    legacy_decode.py names NAME...                    camouflaged output names of source names
    legacy_decode.py check                            decodes the golden files in tests/data

PASSWORD is taken as text and turned into Windows-1252 bytes; --hex gives the bytes as hex.
"""

import argparse
import os
import struct
import sys

# --- 32-bit helpers (C semantics) ------------------------------------------------------------


def s8(b):
    """A byte read as a signed char."""
    return b - 256 if b >= 128 else b


def i32(x):
    """Wrap to a signed 32-bit integer."""
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x >= (1 << 31) else x


def cdiv(a, b):
    """C integer division: truncates toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def cmod(a, b):
    """C remainder: takes the sign of the dividend."""
    return a - b * cdiv(a, b)


# --- password bytes --------------------------------------------------------------------------

# Characters of the bytes 0x80..0x9F in Windows-1252; the five undefined bytes stand for
# U+0081, U+008D, U+008F, U+0090, U+009D.
CP1252_HIGH = [
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
]


def to_cp1252(text):
    out = bytearray()
    for ch in text:
        c = ord(ch)
        if c < 0x80 or 0xA0 <= c <= 0xFF:
            out.append(c)
        elif c in CP1252_HIGH:
            out.append(0x80 + CP1252_HIGH.index(c))
        else:
            raise ValueError("character U+%04X has no Windows-1252 byte" % c)
    return bytes(out)


def password_chars(pw):
    """The password ends at its first zero byte."""
    z = pw.find(b"\0")
    return pw if z < 0 else pw[:z]


# --- the generator and the paired stream -----------------------------------------------------

M = 2147483647  # 2^31 - 1
A = 16807
WARM_UP = 1000


def seed_state(seed32):
    """Start state of a generator from a 32-bit seed (taken as signed)."""
    r = cmod(i32(seed32), M)
    return r if r > 0 else 1


def value_of_state(state):
    """trunc(15000000 * float32(state) / 2^31)."""
    f = struct.unpack("<f", struct.pack("<f", float(state)))[0]
    return int(15000000.0 * (f * (1.0 / 2147483648.0)))


class PairedStream:
    def __init__(self, seed1, seed2, level):
        # seed1, seed2: unsigned 32-bit
        self.state = [seed_state(seed1) * pow(A, WARM_UP, M) % M,
                      seed_state(seed2) * pow(A, WARM_UP, M) % M]
        high = level != 0
        self.extra = [seed1 % 25 if high else 0, seed2 % 25 if high else 0]
        self.pos = 0
        self.powers = [pow(A, k, M) for k in range(1 + 24 * 4 + 1)]

    def next(self):
        i = self.pos
        g = i & 1
        steps = 1 + self.extra[g] * (i % 5)
        self.state[g] = self.state[g] * self.powers[steps] % M
        self.pos += 1
        return value_of_state(self.state[g])


# --- seeds -----------------------------------------------------------------------------------


def table_seed_from_product(x):
    while x > 4294967295.0 and x != float("inf"):
        x = x / 2
    if not abs(x) < 9223372036854775808.0:  # also NaN
        return 0
    return int(x) & 0xFFFFFFFF  # int() truncates toward zero


def table_seeds(pw):
    pw = password_chars(pw)
    n = len(pw)
    h = n // 2
    p = 1.0
    for b in pw:
        p = p * float(s8(b))
    a = 1.0
    for i in range(h):
        a = a * float(s8(pw[i]) * (i + 1))
    a = a * p
    b_ = 1.0
    for i in range(h, n):
        b_ = b_ * float(s8(pw[i]) * (i + 1))
    b_ = b_ * p
    return table_seed_from_product(a), table_seed_from_product(b_)


L = 16777215  # 2^24 - 1


def text_seeds(pw):
    pw = password_chars(pw)
    n = len(pw)
    h = n // 2
    p = 1
    for b in pw:
        c = s8(b)
        p = i32(p * c) if p < L else cdiv(p, c)
    if p != -(1 << 31):
        p = abs(p)
    m = cmod(p, 128)

    def half(lo, hi):
        x = 1
        for i in range(lo, hi):
            a = abs(s8(pw[i]))
            f = i + 1
            if x < cdiv(L, f):
                x = x * (a * f)
            else:
                x = cdiv(x, a)
        if x < L:
            return x * m
        return x if m == 0 else cdiv(x, m)

    return half(0, h) & 0xFFFFFFFF, half(h, n) & 0xFFFFFFFF


# --- .vlt ------------------------------------------------------------------------------------


def decode_vlt(data, pw):
    """Returns (level, text bytes)."""
    if len(data) < 8:
        raise ValueError("shorter than the 8-byte header")
    level, count = struct.unpack_from("<iI", data, 0)
    if level == 2 or data[4:8] == b"SCRV":
        raise ValueError("a Strong record, not levels 0/1")
    if count > (len(data) - 8) // 2:
        raise ValueError("truncated: %d words stated, %d bytes of words" % (count, len(data) - 8))
    stream = PairedStream(*text_seeds(pw), level)
    out = bytearray()
    for j in range(count):
        (w,) = struct.unpack_from("<h", data, 8 + 2 * j)
        k = (stream.next() // 100) % 255
        out.append((cdiv(w, k) if k != 0 else w) & 0xFF)
    return level, bytes(out)


# --- .vbn ------------------------------------------------------------------------------------

FORBIDDEN = b'/\\*|?<>:"'


def storable(name, ext):
    return (all(0x20 <= c <= 0x7E and c not in FORBIDDEN for c in name)
            and all(0x21 <= c <= 0x7E and c not in FORBIDDEN for c in ext))


def decode_vbn(data, pw):
    """Returns (level, stored file name bytes, plain bytes)."""
    start = data[:12]
    if len(start) >= 4 and (struct.unpack_from("<I", start, 0)[0] == 2 or (
            start[4:8] == b"SCRV" and all(
                start[i] in ((1, 2) if i == 9 else ({8: 1, 10: 1, 11: 16}[i],))
                for i in range(8, len(start))))):
        raise ValueError("a Strong file, not levels 0/1")
    if len(data) < 60:
        raise ValueError("shorter than the 60-byte header")
    (level,) = struct.unpack_from("<i", data, 0)
    name_field, ext_field = data[4:54], data[54:60]
    if b"\0" not in name_field or b"\0" not in ext_field:
        raise ValueError("a name field without its zero byte")
    name = name_field[: name_field.index(b"\0")]
    ext = ext_field[: ext_field.index(b"\0")]
    stream = PairedStream(*table_seeds(pw), level)

    def key():
        return stream.next() % 65535

    name = bytes(c ^ (key() & 0xFF) for c in name)
    ext = bytes(c ^ (key() & 0xFF) for c in ext)
    file_name = name + ext
    if not storable(name, ext) or file_name in (b"", b".", b".."):
        raise ValueError("wrong password (the stored name deciphers to %r)" % file_name)
    body = data[60:]
    out = bytearray(body)
    for m in range(len(body) // 2):
        t = key()
        out[2 * m] ^= t & 0xFF
        out[2 * m + 1] ^= t >> 8
    return level, file_name, bytes(out)


# --- camouflaged names -----------------------------------------------------------------------

SCRAMBLE_FORBIDDEN = b'/\\*|?<>:". '


def split_name(file_name):
    dot = file_name.rfind(b".")
    if dot <= 0:
        return file_name, b""
    return file_name[:dot], file_name[dot:]


def scramble(text):
    acc = 1
    for i, b in enumerate(text):
        c = s8(b) & 0xFFFFFFFF
        acc = (acc * c if i < 4 else acc + c) & 0xFFFFFFFF
    r = cmod(i32(acc), 132)
    shift = (r & 0xFFFFFFFF) % 7 + 1

    def step(v):
        v += 12
        if (v & 0xFFFFFFFF) > 126:
            v -= 93
        return v

    out = bytearray()
    for b in text:
        v = s8(b)
        for _ in range(shift):
            v = step(v)
        while 0 <= v < 256 and v in SCRAMBLE_FORBIDDEN:
            v = step(v)
        if v & 0xFF == 0:
            break
        out.append(v & 0xFF)
    return bytes(out)


def camouflaged_name(file_name):
    base, ext = split_name(file_name)
    return scramble(base + b"_" + ext) + b".vbn"


def plain_encrypted_name(file_name):
    base, ext = split_name(file_name)
    return base + (b"_" + ext if ext else b"") + b".vbn"


# --- commands --------------------------------------------------------------------------------


def check():
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = os.path.dirname(here)

    def read(name):
        with open(os.path.join(data_dir, name), "rb") as f:
            return f.read()

    results = []
    plain = read("golden_plain.bin")
    for name, pw, level in (("golden_moderate.vbn", b"Zq", 0),
                            ("golden_high.vbn", b"p\xE4ss w0rd", 1)):
        got_level, stored, out = decode_vbn(read(name), pw)
        ok = got_level == level and stored == b"Golden notes.txt" and out == plain
        results.append((name, ok, "level %d, name %r, %d bytes, %s" %
                        (got_level, stored.decode("ascii"), len(out),
                         "equal to golden_plain.bin" if out == plain else "DIFFERENT")))
    for name, pw, level, text in (
            ("text_moderate_cp1252.vlt", b"Secret12", 0,
             b"Dear Ann,\r\nthe caf\xE9 opens at 10*30.\r\n"),
            ("text_high_utf8.vlt", b"pa\xE9ss", 1,
             b"Gr\xC3\xBC\xC3\x9Fe\r\n\xC2\xB7 one\r\n\xC2\xB7 two"),
            ("text_empty.vlt", b"Secret12", 1, b"")):
        got_level, out = decode_vlt(read(name), pw)
        ok = got_level == level and out == text
        results.append((name, ok, "level %d, %d bytes %r" % (got_level, len(out), out)))
    for source, expected in ((b"abc.txt", b"LMNJv_c_.vbn"), (b"data.bin", b"pm#mkFnuz.vbn"),
                             (b"acg.txt", b"46F2^GKG.vbn"), (b"acs.txt", b"46F2^GKG.vbn"),
                             (b"Golden notes.txt", None)):
        got = camouflaged_name(source)
        ok = expected is None or got == expected
        results.append((source.decode() + " camouflaged", ok, got.decode("latin-1")))
    # Small worked values of the document.
    stream = PairedStream(*table_seeds(b"abcd"), 0)
    vectors = (
        ("table seeds 'ab'", table_seeds(b"ab"), (922082, 1863176)),
        ("table seeds '\\xE9z'", table_seeds(b"\xE9z"), (64538, (-684664) & 0xFFFFFFFF)),
        ("text seeds 'ab'", text_seeds(b"ab"), (3298, 6664)),
        ("text seeds 'abc'", text_seeds(b"abc"), (3686, 2212056)),
        ("text seeds '@@'", text_seeds(b"@@"), (0, 0)),
        ("keys 'abcd' level 0", [stream.next() % 65535 for _ in range(6)],
         [31409, 31409, 38087, 38087, 55524, 55524]),
        ("record 'Hi' + 1 extra byte",
         decode_vlt(b"\0\0\0\0\x02\0\0\0\xF8\x37\x9F\x51\xAA", b"@@"), (0, b"Hi")),
    )
    for name, got, expected in vectors:
        results.append((name, got == expected, str(got)))
    for name, ok, detail in results:
        print("%-28s %s  %s" % (name, "ok  " if ok else "FAIL", detail))
    return 0 if all(ok for _, ok, _ in results) else 1


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    for kind in ("vlt", "vbn"):
        p = sub.add_parser(kind)
        p.add_argument("file")
        p.add_argument("password")
        p.add_argument("--hex", action="store_true", help="the password is hex bytes")
        p.add_argument("-o", dest="out")
    p = sub.add_parser("names")
    p.add_argument("names", nargs="+")
    sub.add_parser("check")
    args = ap.parse_args(argv)

    if args.cmd == "check":
        return check()
    if args.cmd == "names":
        for n in args.names:
            b = to_cp1252(n)
            print("%s -> %s | camouflaged %s" % (n, plain_encrypted_name(b).decode("latin-1"),
                                                  camouflaged_name(b).decode("latin-1")))
        return 0
    pw = bytes.fromhex(args.password) if args.hex else to_cp1252(args.password)
    with open(args.file, "rb") as f:
        data = f.read()
    if args.cmd == "vlt":
        _, text = decode_vlt(data, pw)
        if args.out:
            with open(args.out, "wb") as f:
                f.write(text)
        else:
            sys.stdout.buffer.write(text)
        return 0
    _, stored, out = decode_vbn(data, pw)
    folder = args.out or os.path.dirname(os.path.abspath(args.file))
    target = os.path.join(folder, stored.decode("ascii"))
    with open(target, "wb") as f:
        f.write(out)
    print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
