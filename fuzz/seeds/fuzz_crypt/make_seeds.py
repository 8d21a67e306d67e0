#!/usr/bin/env python3
"""Seeds of fuzz_crypt: password NUL /Encrypt dictionary NUL encrypted
content, for the one-page file the harness builds (object 4 is the
content, the /ID's first string 00112233445566778899AABBCCDDEEFF).  Made
with hashlib's MD5 and a few lines of RC4, and the cryptography package's
AES for the AESV2 seed (skipped without it)."""
import hashlib
import os

PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
ID = bytes.fromhex("00112233445566778899AABBCCDDEEFF")
CONTENT = b"BT /F1 12 Tf 72 700 Td (Hello from a locked page) Tj ET"


def rc4(key, data):
    s, j = list(range(256)), 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out, i, j = bytearray(), 0, 0
    for b in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def seed(r, n, user, owner, aes=False):
    pu, po = (user + PAD)[:32], (owner + PAD)[:32]
    h = hashlib.md5(po).digest()
    if r >= 3:
        for _ in range(50):
            h = hashlib.md5(h[:n]).digest()
    o = rc4(h[:n], pu)
    if r >= 3:
        for i in range(1, 20):
            o = rc4(bytes(b ^ i for b in h[:n]), o)
    p = (-4).to_bytes(4, "little", signed=True)
    k = hashlib.md5(pu + o + p + ID).digest()
    if r >= 3:
        for _ in range(50):
            k = hashlib.md5(k[:n]).digest()
    k = k[:n]
    if r == 2:
        u = rc4(k, PAD)
    else:
        u = rc4(k, hashlib.md5(PAD + ID).digest())
        for i in range(1, 20):
            u = rc4(bytes(b ^ i for b in k), u)
        u += bytes(16)
    objkey = hashlib.md5(k + b"\x04\x00\x00\x00\x00" + (b"sAlT" if aes else b"")).digest()[:min(n + 5, 16)]
    v = 4 if aes else (1 if r == 2 else 2)
    d = "<< /Filter /Standard /V %d /R %d /Length %d /P -4 /O <%s> /U <%s>" % (v, r, n * 8, o.hex(), u.hex())
    if aes:
        from cryptography.hazmat.primitives import padding
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
        iv = bytes(range(16))
        pad = padding.PKCS7(128).padder()
        e = Cipher(algorithms.AES(objkey), modes.CBC(iv)).encryptor()
        body = iv + e.update(pad.update(CONTENT) + pad.finalize()) + e.finalize()
        d += " /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF"
    else:
        body = rc4(objkey, CONTENT)
    return user + b"\0" + (d + " >>").encode() + b"\0" + body


here = os.path.dirname(os.path.abspath(__file__))
seeds = {"r2_rc4_40": seed(2, 5, b"", b"owner"), "r3_rc4_128_user": seed(3, 16, b"user", b"owner")}
try:
    seeds["r4_aesv2"] = seed(4, 16, b"", b"owner", aes=True)
except ImportError:
    pass
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
