"""A radix-2 FFT for the tools here, since only the standard library is at
hand: unnormalised forward, inverse scaled by 1/n, any power-of-two size."""

import cmath
import math

_ROOTS = {}


def _bit_reversed(values):
    n = len(values)
    out = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            out[i], out[j] = out[j], out[i]
    return out


def fft(values, inverse=False):
    n = len(values)
    assert n >= 2 and n & (n - 1) == 0, "the size must be a power of two"
    if n not in _ROOTS:
        _ROOTS[n] = [cmath.exp(-2j * math.pi * k / n) for k in range(n // 2)]
    a = _bit_reversed(values)
    length = 2
    while length <= n:
        half = length // 2
        roots = _ROOTS[n][::n // length]
        if inverse:
            roots = [r.conjugate() for r in roots]
        for start in range(0, n, length):
            low = a[start:start + half]
            high = [h * r for h, r in zip(a[start + half:start + length], roots)]
            a[start:start + half] = [x + y for x, y in zip(low, high)]
            a[start + half:start + length] = [x - y for x, y in zip(low, high)]
        length *= 2
    if inverse:
        a = [x / n for x in a]
    return a
