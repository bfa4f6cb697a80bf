#!/usr/bin/env python3
"""Synthesises the 30 factory cabinet impulse responses of Hollvane.

Run from anywhere (Python 3.9 or later, standard library only):

    python3 tools/make_factory_irs.py            # writes resources/factory-irs/
    python3 tools/make_factory_irs.py --out DIR  # writes them elsewhere
    python3 tools/make_factory_irs.py --check    # compares with resources/factory-irs/

It takes a quarter of a minute. The output is deterministic: every random choice
comes from a generator seeded with a fixed number and the file's position,
so running it again gives the same bytes (on the same platform's libm).

What it makes: 30 mono 44.1 kHz 24-bit PCM WAV files, each a believable guitar
speaker cabinet captured by a microphone at the grille (a few from further
back). Each cabinet is a magnitude response designed in dB (the box
resonance of a closed or open back, the open back's cancellation ripple, a
low-mid contour, cone break-up peaks and notches in the presence region, a
steep roll-off, microphone proximity and off-axis colour, and a small random
ripple of cone irregularities), turned into a minimum-phase response
through the real cepstrum, then given a few sub-millisecond all-pass
dispersions (the cone's later break-up radiation), a fractional onset delay
for the microphone's distance, a tiny room for the long files, and a fade to
silence.

The files are written byte for byte by hand rather than by an audio library,
because their chunk layout is part of what the plug-in embeds and compares
(payload sizes in brackets; each chunk also has its 8-byte header):

* 2,048 samples: RIFF/WAVE with JUNK (28), fmt (16), bext (652: the 602-byte
  broadcast extension plus 50 bytes of coding history), smpl (36, no loops)
  and data (6,144) chunks in that order; 6,928 bytes in all.
* 8,192 samples: RIFF/WAVE with fmt (16) and data (24,576) only; 24,620 bytes.
"""

import argparse
import cmath
import math
import random
import struct
import sys
from dataclasses import dataclass, replace
from pathlib import Path

from radix2_fft import fft

SAMPLE_RATE = 44100
FFT_SIZE = 32768
BASE_SEED = 0x48564C31  # fixed: changing it changes every file

SHORT_LENGTH = 2048
LONG_LENGTH = 8192
SHORT_FILE_BYTES = 6928
LONG_FILE_BYTES = 24620


# ---------------------------------------------------------------------------
# The bank: file name, length, cabinet voice, microphone position. Names that
# share a voice are the same cabinet under different microphone placements.

BANK = [
    ("AQUA.wav", SHORT_LENGTH, "open-1x12-american", "cap-edge"),
    ("AZURE .wav", SHORT_LENGTH, "open-2x12-jazz", "cap"),
    ("AZURE2 .wav", SHORT_LENGTH, "open-2x12-jazz", "cap-edge"),
    ("AZURE3 .wav", SHORT_LENGTH, "open-2x12-jazz", "cone"),
    ("BLACK.WAV", LONG_LENGTH, "closed-4x12-modern", "off-axis"),
    ("BLUE.wav", SHORT_LENGTH, "open-1x12-american", "cone"),
    ("BROWN.wav", SHORT_LENGTH, "closed-1x12-greenback", "ribbon"),
    ("CORAL.wav", SHORT_LENGTH, "open-2x12-alnico", "cap-edge"),
    ("CRIMSON.wav", SHORT_LENGTH, "closed-4x12-british", "cap"),
    ("CYAN.wav", LONG_LENGTH, "open-1x12-american", "far"),
    ("GOLD.wav", SHORT_LENGTH, "open-2x12-alnico", "cap"),
    ("GREEN.wav", SHORT_LENGTH, "closed-1x12-greenback", "cap-edge"),
    ("GREY.wav", SHORT_LENGTH, "closed-2x12-v30", "off-axis"),
    ("LEAD.wav", SHORT_LENGTH, "closed-4x12-british", "cap-edge"),
    ("LEAD2.wav", SHORT_LENGTH, "closed-4x12-british", "cap"),
    ("LEAD3.wav", SHORT_LENGTH, "closed-4x12-british", "cone"),
    ("LEAD4.wav", SHORT_LENGTH, "closed-4x12-british", "off-axis"),
    ("LEAD5.wav", SHORT_LENGTH, "closed-4x12-british", "ribbon"),
    ("LIME.wav", LONG_LENGTH, "open-1x10-tweed", "cap-edge"),
    ("MAGENTA.wav", LONG_LENGTH, "closed-2x12-v30", "ribbon"),
    ("MAROON.wav", LONG_LENGTH, "closed-4x12-british", "far"),
    ("ORANGE.wav", LONG_LENGTH, "closed-2x12-v30", "cap-edge"),
    ("ORCHID.wav", LONG_LENGTH, "open-2x12-alnico", "ribbon"),
    ("PINK.wav", LONG_LENGTH, "open-2x12-jazz", "ribbon"),
    ("PURPLE.wav", LONG_LENGTH, "closed-4x12-modern", "cap-edge"),
    ("RED.wav", SHORT_LENGTH, "closed-2x12-v30", "cap"),
    ("SILVER.wav", LONG_LENGTH, "open-1x10-tweed", "far"),
    ("VIOLET.wav", SHORT_LENGTH, "closed-4x12-modern", "cone"),
    ("WHITE.wav", LONG_LENGTH, "open-1x12-american", "cap"),
    ("YELLOW.wav", SHORT_LENGTH, "open-1x10-tweed", "cap"),
]


@dataclass(frozen=True)
class Voice:
    open_back: bool
    resonance_hz: float
    resonance_q: float
    low_mid: tuple          # (Hz, dB, Q) broad contour
    breakup: tuple          # ((Hz, dB, Q), ...) cone break-up peaks
    notches: tuple          # ((Hz, dB, Q), ...) cancellations, dB negative
    rolloff_hz: float
    rolloff_order: int
    tilt_db_per_octave: float


VOICES = {
    # Open backs: lower, looser resonance, the back wave thins the lows.
    "open-1x12-american": Voice(True, 96.0, 0.95, (420.0, -2.5, 0.8),
                                ((1250.0, 3.5, 2.5), (2600.0, 7.5, 3.0), (3900.0, 4.0, 4.0)),
                                ((3300.0, -6.0, 6.0),), 6900.0, 5, 0.4),
    "open-2x12-jazz": Voice(True, 88.0, 0.85, (300.0, 1.5, 0.9),
                            ((1500.0, 4.0, 2.0), (2900.0, 5.5, 3.5)),
                            ((2150.0, -5.0, 5.0), (4400.0, -8.0, 6.0)), 5600.0, 5, -0.5),
    "open-2x12-alnico": Voice(True, 118.0, 1.10, (650.0, 2.0, 1.0),
                              ((1800.0, 5.0, 3.0), (2800.0, 9.0, 4.0), (3700.0, 5.5, 5.0)),
                              ((2300.0, -4.5, 7.0),), 7400.0, 4, 0.6),
    "open-1x10-tweed": Voice(True, 140.0, 1.20, (800.0, 3.0, 0.9),
                             ((1400.0, 5.5, 2.5), (2300.0, 4.0, 3.0), (3500.0, 7.0, 4.5)),
                             ((2900.0, -7.0, 6.0),), 7800.0, 4, 0.8),
    # Closed backs: a tighter, higher-Q box resonance and a fuller low end.
    "closed-4x12-british": Voice(False, 104.0, 1.70, (520.0, -1.0, 1.0),
                                 ((1900.0, 5.5, 2.5), (3400.0, 8.5, 3.5)),
                                 ((4500.0, -9.0, 5.0), (2600.0, -3.5, 6.0)), 6200.0, 6, 0.0),
    "closed-4x12-modern": Voice(False, 84.0, 1.90, (480.0, -4.5, 0.8),
                                ((2500.0, 7.0, 2.5), (3800.0, 5.5, 4.0)),
                                ((1600.0, -4.0, 4.0), (5200.0, -7.0, 6.0)), 7000.0, 7, 0.3),
    "closed-2x12-v30": Voice(False, 112.0, 1.50, (700.0, 2.5, 1.2),
                             ((1700.0, 4.0, 3.0), (2700.0, 10.0, 3.0)),
                             ((3600.0, -8.0, 5.5), (1150.0, -2.5, 4.0)), 6000.0, 6, 0.2),
    "closed-1x12-greenback": Voice(False, 126.0, 1.35, (900.0, 3.5, 0.9),
                                   ((1300.0, 3.0, 2.0), (2200.0, 7.0, 2.5)),
                                   ((3000.0, -6.5, 5.0),), 5200.0, 6, -0.6),
}


@dataclass(frozen=True)
class Mic:
    proximity_db: float     # low shelf of a close directional microphone
    presence_scale: float   # how much of the break-up region it hears
    notch_scale: float      # off-axis cancellations deepen
    rolloff_scale: float    # off the dust cap the top falls earlier
    tilt_db_per_octave: float
    delay_samples: float    # distance from the cone
    floor_reflection: float  # gain of the floor bounce of a distant microphone


MICS = {
    "cap": Mic(2.5, 1.25, 0.8, 1.08, 0.6, 4.0, 0.0),
    "cap-edge": Mic(2.5, 1.0, 1.0, 1.0, 0.0, 5.0, 0.0),
    "cone": Mic(3.0, 0.7, 1.2, 0.85, -0.5, 6.0, 0.0),
    "off-axis": Mic(2.0, 0.8, 1.6, 0.8, -0.3, 9.0, 0.0),
    "ribbon": Mic(4.5, 0.6, 0.7, 0.78, -1.0, 12.0, 0.0),
    "far": Mic(0.5, 0.9, 1.1, 0.92, -0.2, 30.0, 0.35),
}


# ---------------------------------------------------------------------------
# Magnitude shapes, in dB at a frequency in Hz.

def peaking_db(f, centre, gain_db, q):
    """An analog peaking section: the shape of a resonance or cancellation."""
    a = 10.0 ** (gain_db / 40.0)
    x = f / centre
    real = 1.0 - x * x
    return 10.0 * math.log10((real * real + (x * a / q) ** 2) / (real * real + (x / (a * q)) ** 2))


def resonant_highpass_db(f, corner, q):
    """The cone on the box's air spring: 12 dB/octave below a resonant peak."""
    x = f / corner
    real = 1.0 - x * x
    return 10.0 * math.log10(max(x ** 4 / (real * real + (x / q) ** 2), 1e-30))


def lowpass_db(f, corner, order):
    return -10.0 * math.log10(1.0 + (f / corner) ** (2 * order))


def low_shelf_db(f, corner, gain_db):
    return gain_db / (1.0 + (f / corner) ** 2)


def comb_db(f, delay_seconds, gain):
    return 20.0 * math.log10(abs(1.0 + gain * cmath.exp(-2j * math.pi * f * delay_seconds)))


@dataclass(frozen=True)
class Design:
    voice: Voice
    mic: Mic
    back_path_seconds: float
    back_gain: float
    ripple: tuple            # ((cycles per octave, phase, dB), ...)
    extra_breakup: tuple     # this cabinet's own cone break-up peaks and dips
    dispersion: tuple        # ((Hz, Q), ...) all-pass sections
    floor_delay_seconds: float
    peak_dbfs: float


def jittered(rng, value, spread):
    return value * (1.0 + rng.uniform(-spread, spread))


def make_design(index, voice_name, mic_name):
    rng = random.Random(BASE_SEED + 7919 * index)
    base = VOICES[voice_name]
    voice = replace(
        base,
        resonance_hz=min(150.0, max(80.0, jittered(rng, base.resonance_hz, 0.06))),
        resonance_q=jittered(rng, base.resonance_q, 0.1),
        breakup=tuple((jittered(rng, f, 0.05), jittered(rng, g, 0.15), q) for f, g, q in base.breakup),
        notches=tuple((jittered(rng, f, 0.05), jittered(rng, g, 0.15), q) for f, g, q in base.notches),
        rolloff_hz=jittered(rng, base.rolloff_hz, 0.04),
    )
    ripple = tuple((rng.uniform(0.8, 3.0), rng.uniform(0.0, 2.0 * math.pi), rng.uniform(0.3, 0.9))
                   for _ in range(5))
    extra = tuple((math.exp(rng.uniform(math.log(900.0), math.log(5200.0))),
                   rng.choice((-1.0, 1.0)) * rng.uniform(2.0, 5.5), rng.uniform(3.0, 9.0))
                  for _ in range(3))
    dispersion = tuple((rng.uniform(900.0, 3500.0), rng.uniform(0.7, 1.6)) for _ in range(2))
    return Design(voice=voice, mic=MICS[mic_name],
                  back_path_seconds=rng.uniform(0.0012, 0.0022),
                  back_gain=rng.uniform(0.35, 0.55),
                  ripple=ripple, extra_breakup=extra, dispersion=dispersion,
                  floor_delay_seconds=rng.uniform(0.0018, 0.0032),
                  peak_dbfs=rng.uniform(-2.5, -1.5))


def magnitude_db(design, f):
    voice, mic = design.voice, design.mic
    if f <= 0.0:
        return -300.0
    db = resonant_highpass_db(f, voice.resonance_hz, voice.resonance_q)
    # Below the resonance the microphone and the speaker's suspension give way
    # faster still; this also keeps DC out of the response.
    db += resonant_highpass_db(f, 0.55 * voice.resonance_hz, 0.6)
    if voice.open_back:
        # The back wave, round the cabinet, cancels the lows and ripples the
        # low mids; it matters only where the cone is still a piston.
        back = design.back_gain / (1.0 + (f / 700.0) ** 2)
        db += 20.0 * math.log10(abs(1.0 - back * cmath.exp(-2j * math.pi * f * design.back_path_seconds)))
    lm_f, lm_g, lm_q = voice.low_mid
    db += peaking_db(f, lm_f, lm_g, lm_q)
    for centre, gain, q in voice.breakup:
        db += peaking_db(f, centre, gain * mic.presence_scale, q)
    for centre, gain, q in voice.notches:
        db += peaking_db(f, centre, gain * mic.notch_scale, q)
    for centre, gain, q in design.extra_breakup:
        db += peaking_db(f, centre, gain, q)
    db += low_shelf_db(f, 180.0, mic.proximity_db)
    octaves = math.log2(f / 1000.0)
    db += (voice.tilt_db_per_octave + mic.tilt_db_per_octave) * max(-4.0, min(3.0, octaves))
    # Cone irregularities: small at the bottom, a few dB up in the break-up.
    weight = 1.0 / (1.0 + (400.0 / f) ** 2)
    db += weight * sum(a * math.sin(2.0 * math.pi * c * octaves + p) for c, p, a in design.ripple)
    db += lowpass_db(f, voice.rolloff_hz * mic.rolloff_scale, voice.rolloff_order)
    # The microphone's own top end and the air: nothing of note above 12 kHz.
    db += lowpass_db(f, 9500.0, 4)
    if design.mic.floor_reflection > 0.0:
        db += comb_db(f, design.floor_delay_seconds, design.mic.floor_reflection / (1.0 + (f / 3000.0) ** 2))
    return db


# ---------------------------------------------------------------------------
# From a magnitude to an impulse response.

def minimum_phase_spectrum(log_magnitude):
    """Folds the real cepstrum of ln|H| (all N bins) into a causal one."""
    n = len(log_magnitude)
    cepstrum = [c.real for c in fft(log_magnitude, inverse=True)]
    folded = [0.0] * n
    folded[0] = cepstrum[0]
    for i in range(1, n // 2):
        folded[i] = 2.0 * cepstrum[i]
    folded[n // 2] = cepstrum[n // 2]
    return [cmath.exp(c) for c in fft(folded)]


def allpass_response(omega, centre, q):
    w0 = 2.0 * math.pi * centre / SAMPLE_RATE
    alpha = math.sin(w0) / (2.0 * q)
    z1 = cmath.exp(-1j * omega)
    z2 = z1 * z1
    a0, a1, a2 = 1.0 + alpha, -2.0 * math.cos(w0), 1.0 - alpha
    return (a2 + a1 * z1 + a0 * z2) / (a0 + a1 * z1 + a2 * z2)


def room_impulse(rng, length):
    """A few early reflections and a faint diffuse tail, as a time series."""
    room = [0.0] * FFT_SIZE
    room[0] = 1.0
    for _ in range(6):
        delay = rng.uniform(0.004, 0.028) * SAMPLE_RATE
        gain = rng.choice((-1.0, 1.0)) * rng.uniform(0.03, 0.09)
        # Spread each reflection over a few samples: walls absorb the top.
        start = int(delay)
        for k, w in enumerate((0.25, 0.5, 0.25)):
            room[start + k] += gain * w
    start = int(0.009 * SAMPLE_RATE)
    decay_seconds = rng.uniform(0.035, 0.055)
    for i in range(start, length):
        t = (i - start) / SAMPLE_RATE
        onset = min(1.0, t / 0.006)
        room[i] += 0.002 * onset * math.exp(-t / decay_seconds) * rng.gauss(0.0, 1.0)
    return room


def synthesise(index, length, voice_name, mic_name):
    design = make_design(index, voice_name, mic_name)
    half = FFT_SIZE // 2
    db = [magnitude_db(design, k * SAMPLE_RATE / FFT_SIZE) for k in range(half + 1)]
    floor = max(db) - 110.0
    ln = [max(d, floor) * math.log(10.0) / 20.0 for d in db]
    spectrum = minimum_phase_spectrum(ln + ln[half - 1:0:-1])

    rng = random.Random(BASE_SEED + 104729 * (index + 1))
    room = fft(room_impulse(rng, length)) if length == LONG_LENGTH else None
    delay = design.mic.delay_samples + rng.uniform(0.0, 3.0)
    for k in range(half + 1):
        omega = 2.0 * math.pi * k / FFT_SIZE
        value = spectrum[k] * cmath.exp(-1j * omega * delay)
        for centre, q in design.dispersion:
            value *= allpass_response(omega, centre, q)
        if room is not None:
            value *= room[k]
        spectrum[k] = value
    spectrum[half] = complex(spectrum[half].real, 0.0)
    spectrum[0] = complex(spectrum[0].real, 0.0)
    for k in range(1, half):
        spectrum[FFT_SIZE - k] = spectrum[k].conjugate()
    impulse = [x.real for x in fft(spectrum, inverse=True)[:length]]

    # Fade the last part with a half cosine so the truncation adds no click.
    fade = length // 4
    for i in range(fade):
        impulse[length - fade + i] *= 0.5 * (1.0 + math.cos(math.pi * (i + 1) / fade))

    # Whatever offset the truncation left goes with a smooth, short bump
    # that sits where the response is already large.
    offset = sum(impulse)
    bump_length = 256
    bump = [math.sin(math.pi * (i + 0.5) / bump_length) ** 2 for i in range(bump_length)]
    bump_sum = sum(bump)
    for i in range(bump_length):
        impulse[i] -= offset * bump[i] / bump_sum

    peak = max(abs(x) for x in impulse)
    scale = 10.0 ** (design.peak_dbfs / 20.0) / peak
    return [quantise_24(x * scale) for x in impulse]


def quantise_24(x):
    return max(-8388608, min(8388607, int(round(x * 8388608.0))))


# ---------------------------------------------------------------------------
# Writing the files byte for byte.

def chunk(chunk_id, payload):
    assert len(chunk_id) == 4
    padding = b"\0" if len(payload) % 2 else b""
    return chunk_id + struct.pack("<I", len(payload)) + payload + padding


def fmt_chunk():
    channels, bits = 1, 24
    block_align = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", 1, channels, SAMPLE_RATE,
                                      SAMPLE_RATE * block_align, block_align, bits))


def fixed_text(text, size):
    data = text.encode("ascii")
    assert len(data) <= size
    return data + b"\0" * (size - len(data))


def bext_chunk(display_name):
    coding_history = fixed_text("A=PCM,F=44100,W=24,M=mono,T=Hollvane synthesis\r\n", 50)
    payload = b"".join((
        fixed_text("Hollvane factory cabinet " + display_name, 256),   # Description
        fixed_text("Ondrel Hollvane", 32),                             # Originator
        fixed_text("HV-FACTORY-" + display_name, 32),                  # OriginatorReference
        fixed_text("2024-05-01", 10),                                  # OriginationDate
        fixed_text("12:00:00", 8),                                     # OriginationTime
        struct.pack("<IIH", 0, 0, 1),                                  # TimeReference, Version
        b"\0" * 64,                                                    # UMID
        b"\0" * 190,                                                   # loudness fields, reserved
        coding_history,
    ))
    assert len(payload) == 652
    return chunk(b"bext", payload)


def smpl_chunk():
    sample_period_ns = round(1e9 / SAMPLE_RATE)
    return chunk(b"smpl", struct.pack("<9I", 0, 0, sample_period_ns, 60, 0, 0, 0, 0, 0))


def data_chunk(samples):
    data = bytearray()
    for s in samples:
        data += (s & 0xFFFFFF).to_bytes(3, "little")
    return chunk(b"data", bytes(data))


def wav_bytes(display_name, samples):
    if len(samples) == SHORT_LENGTH:
        chunks = [fmt_chunk(), bext_chunk(display_name), smpl_chunk(), data_chunk(samples)]
        # The JUNK chunk leads and takes up whatever makes the total exact.
        junk_payload = SHORT_FILE_BYTES - 12 - 8 - sum(len(c) for c in chunks)
        chunks.insert(0, chunk(b"JUNK", b"\0" * junk_payload))
        expected = SHORT_FILE_BYTES
    else:
        chunks = [fmt_chunk(), data_chunk(samples)]
        expected = LONG_FILE_BYTES
    body = b"WAVE" + b"".join(chunks)
    file = b"RIFF" + struct.pack("<I", len(body)) + body
    assert len(file) == expected, (display_name, len(file))
    return file


def display_name(file_name):
    return file_name.rsplit(".", 1)[0].strip()


def build_bank():
    for index, (file_name, length, voice_name, mic_name) in enumerate(BANK):
        samples = synthesise(index, length, voice_name, mic_name)
        yield file_name, wav_bytes(display_name(file_name), samples)


def main():
    repo = Path(__file__).resolve().parent.parent
    default_out = repo / "resources" / "factory-irs"
    parser = argparse.ArgumentParser(description="Synthesise Hollvane's 30 factory cabinet IRs.")
    parser.add_argument("--out", type=Path, default=default_out, help="folder to write to")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail unless the files in --out match")
    args = parser.parse_args()

    mismatches = []
    if not args.check:
        args.out.mkdir(parents=True, exist_ok=True)
    for file_name, data in build_bank():
        target = args.out / file_name
        if args.check:
            if not target.is_file() or target.read_bytes() != data:
                mismatches.append(file_name)
        else:
            target.write_bytes(data)
        print(f"{file_name!r}: {len(data)} bytes", file=sys.stderr)
    if mismatches:
        print("differs: " + ", ".join(repr(m) for m in mismatches), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
