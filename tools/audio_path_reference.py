#!/usr/bin/env python3
"""Reference output of Hollvane's real-time audio path for a scene.

Computed from the audio path's own description, independently of the C++
that runs it: every variant output is a direct convolution in double
precision (no partitions, no FFT), and the morph, the morph's loudness
compensation, the slots' loudness gains, the tilts, the blend or L/R split, the
-10 dB mix trim and the output ramp are evaluated sample by sample as the
description gives them. The filter chain is taken to be off (it is the
identity with the scene's settings).

Usage: audio_path_reference.py SCENE.json OUTPUT.bin

The scene (written by the test that drives the processor) gives the sample
rate, the six variant IRs of each slot at the processing rate with the
slot's loudness gain and Gram matrix, the stereo input, and the host's
blocks in order, each with the parameter values and the output-ramp target
in force from its first sample. A slot's loudness gain is constant: its
engines' IRs carry it, so it changes only with the IRs.

The output is little-endian float64: the expected output, channel after
channel, then one value per sample that is 1 where any ramp or glide is
moving and 0 where all are settled.

Engines that resume after a stretch of POST mode start from silence: their
history begins where normal processing resumes.
"""

import json
import math
import operator
import struct
import sys
from array import array

_F32 = struct.Struct("<f")

MIX_TRIM = 0.31622776
VARIANT_THRESHOLD = 1.0e-8
NUM_VARIANTS = 6  # Aligned, Neutral, BodyMinus, BodyPlus, SoulMinus, SoulPlus
ALIGNED, NEUTRAL, BODY_MINUS, BODY_PLUS, SOUL_MINUS, SOUL_PLUS = range(NUM_VARIANTS)


def f32(x):
    """Rounds to single precision, as the processor's float arithmetic does."""
    return _F32.unpack(_F32.pack(x))[0]


def db_to_gain(db):
    return 10.0 ** (db / 20.0) if db > -100.0 else 0.0


class LinearSmoother:
    """JUCE's linear SmoothedValue in single precision: a new target starts a
    ramp of a fixed number of steps from the current value; a target equal to
    the current target changes nothing."""

    def __init__(self, rate, seconds, value):
        self.steps = int(math.floor(seconds * rate))
        self.current = self.target = f32(value)
        self.countdown = 0
        self.step = 0.0

    def set_target(self, value):
        value = f32(value)
        if value == self.target:
            return
        if self.steps <= 0:
            self.current = self.target = value
            self.countdown = 0
            return
        self.target = value
        self.countdown = self.steps
        self.step = f32((self.target - self.current) / self.countdown)

    def moving(self):
        return self.countdown > 0

    def next(self):
        if self.countdown <= 0:
            return self.target
        self.countdown -= 1
        if self.countdown > 0:
            self.current = f32(self.current + self.step)
        else:
            self.current = self.target
        return self.current


def snap_blend(x):
    x = min(max(x, 0.0), 1.0)
    if x <= 0.005:
        return 0.0
    if x >= 0.995:
        return 1.0
    return x


def morph_weights(r, b, s):
    ab, as_ = abs(b), abs(s)
    return (1.0 - r,
            r * (1.0 - ab - as_),
            r * ab if b < 0 else 0.0,
            r * ab if b >= 0 else 0.0,
            r * as_ if s < 0 else 0.0,
            r * as_ if s >= 0 else 0.0)


def morph_gain(gram, r, b, s):
    """Raises the morph to the loaded IR's weighted energy, by at most 6 dB,
    never lowers it."""
    if gram[0] <= 1.0e-30:
        return 1.0
    w = morph_weights(r, b, s)
    energy = sum(w[i] * w[j] * gram[i * NUM_VARIANTS + j]
                 for i in range(NUM_VARIANTS) for j in range(NUM_VARIANTS))
    if energy <= 1.0e-30:
        return 1.0
    a = f32(math.sqrt(gram[0] / energy))
    if a <= 0.0:
        return 1.0
    d = max(f32(20.0 * math.log10(a)), -120.0)
    d = 0.0 if d < 0.0 else min(d, 6.0)
    return 10.0 ** (d / 20.0)


class Tilt:
    """The 500 Hz one-pole tilt of one channel."""

    def __init__(self, rate):
        self.c = math.exp(-3141.5928 / max(rate, 8000.0))
        self.state = 0.0

    def process(self, x, tilt_db):
        self.state = x + self.c * (self.state - x)
        if abs(tilt_db) > 1.0e-6:
            return self.state * db_to_gain(-tilt_db) + (x - self.state) * db_to_gain(tilt_db)
        return x


def convolve(x, ir, history_starts):
    """Direct convolution of x with ir. history_starts[i] is the first input
    sample the engines have heard at output sample i (they start from
    silence there)."""
    n, length = len(x), len(ir)
    reversed_x = x[::-1]
    out = [0.0] * n
    mul = operator.mul

    for i in range(n):
        taps = min(length, i - history_starts[i] + 1)
        if taps <= 0:
            continue
        start = n - 1 - i
        out[i] = sum(map(mul, ir[:taps], reversed_x[start:start + taps]))

    return out


def main(scene_path, output_path):
    with open(scene_path, encoding="utf-8") as f:
        scene = json.load(f)

    rate = float(scene["sampleRate"])
    x = scene["input"]
    channels = len(x)
    n = len(x[0])
    blocks = scene["blocks"]
    slots = scene["slots"]

    # Which blocks run the engines, and where each run of normal blocks starts.
    history_starts = [0] * n
    position, run_start, previous_post = 0, 0, False
    for block in blocks:
        post = block["params"]["postMode"] >= 0.5
        if previous_post and not post:
            run_start = position
        for i in range(position, position + block["size"]):
            history_starts[i] = run_start
        position += block["size"]
        previous_post = post
    assert position == n, "blocks must cover the input"

    # The six variant outputs of each slot, per channel.
    variant_out = []
    for slot in slots:
        per_variant = []
        for variant in slot["variants"]:
            per_variant.append([convolve(x[k], variant[min(k, len(variant) - 1)], history_starts)
                                for k in range(channels)])
        variant_out.append(per_variant)

    first = blocks[0]["params"]
    fx_bypass0 = first["fxBypass"] >= 0.5

    def tilt_of(v):
        return min(max(v, -6.0), 6.0)

    # Starting values as preparation sets them, without ramps.
    refine = LinearSmoother(rate, 0.02, 0.0 if fx_bypass0 else min(max(first["refine"] * 0.5, 0.0), 1.0))
    body = LinearSmoother(rate, 0.03, min(max(first["body"], -1.0), 1.0))
    soul = LinearSmoother(rate, 0.03, min(max(first["harsh"], -1.0), 1.0))
    blend = LinearSmoother(rate, 0.03, snap_blend(first["blend"]))
    level_a = LinearSmoother(rate, 0.03, db_to_gain(first["levelA"]))
    level_b = LinearSmoother(rate, 0.03, db_to_gain(first["levelB"]))
    tilt_a = LinearSmoother(rate, 0.03, 0.0 if fx_bypass0 else tilt_of(first["tiltA"]))
    tilt_b = LinearSmoother(rate, 0.03, 0.0 if fx_bypass0 else tilt_of(first["tiltB"]))
    post_tilt = LinearSmoother(rate, 0.03, 0.0 if fx_bypass0 else tilt_of(first["postTilt"]))
    output_ramp = LinearSmoother(rate, 0.006, 1.0)
    # The smoothers that advance in each mode; the others hold still.
    normal_smoothers = (refine, body, soul, blend, level_a, level_b, tilt_a, tilt_b, output_ramp)
    post_smoothers = (post_tilt, refine, body, soul, output_ramp)

    gains = [float(slot["gain"]) for slot in slots]
    tilts = [[Tilt(rate) for _ in range(channels)] for _ in slots]
    post_tilts = [Tilt(rate) for _ in range(channels)]
    ready = [bool(slot["ready"]) for slot in slots]

    out = [[0.0] * n for _ in range(channels)]
    moving = [0.0] * n
    position = 0

    for block in blocks:
        p = block["params"]
        fx_bypass = p["fxBypass"] >= 0.5
        post_mode = p["postMode"] >= 0.5
        morph_off = fx_bypass or post_mode

        output_ramp.set_target(min(max(block["outputRampTarget"], 0.0), 1.0))
        refine.set_target(0.0 if morph_off else min(max(p["refine"] * 0.5, 0.0), 1.0))
        body.set_target(0.0 if morph_off else min(max(p["body"], -1.0), 1.0))
        soul.set_target(0.0 if morph_off else min(max(p["harsh"], -1.0), 1.0))
        blend.set_target(snap_blend(p["blend"]))
        level_a.set_target(db_to_gain(p["levelA"]))
        level_b.set_target(db_to_gain(p["levelB"]))
        tilt_a.set_target(0.0 if fx_bypass else tilt_of(p["tiltA"]))
        tilt_b.set_target(0.0 if fx_bypass else tilt_of(p["tiltB"]))
        post_tilt.set_target(tilt_of(p["postTilt"]) if post_mode and not fx_bypass else 0.0)
        stereo_lr = not post_mode and channels >= 2 and p["stereoLr"] >= 0.5

        for i in range(position, position + block["size"]):
            advancing = post_smoothers if post_mode else normal_smoothers
            moving[i] = 1.0 if any(sm.moving() for sm in advancing) else 0.0

            if post_mode:
                tilt_now = post_tilt.next()
                refine.next()
                body.next()
                soul.next()
                for k in range(channels):
                    out[k][i] = post_tilts[k].process(x[k][i], tilt_now)
            else:
                r, b, s = refine.next(), body.next(), soul.next()
                w = snap_blend(blend.next())
                levels = (level_a.next(), level_b.next())
                slot_tilts = (tilt_a.next(), tilt_b.next())
                scale = [0.0, 0.0]

                for x_ in range(len(slots)):
                    if ready[x_]:
                        scale[x_] = morph_gain(slots[x_]["gram"], r, b, s) * gains[x_]

                weight_a = (1.0 - w if ready[1] else 1.0) if ready[0] else 0.0
                weight_b = (w if ready[0] else 1.0) if ready[1] else 0.0

                for k in range(channels):
                    y = [0.0, 0.0]
                    for x_ in range(len(slots)):
                        if not ready[x_]:
                            continue
                        v_out = variant_out[x_]
                        o, nn = v_out[ALIGNED][k][i], v_out[NEUTRAL][k][i]
                        v = nn
                        if abs(b) > VARIANT_THRESHOLD:
                            v = nn + abs(b) * ((v_out[BODY_PLUS][k][i] if b > 0 else v_out[BODY_MINUS][k][i]) - nn)
                        if abs(s) > VARIANT_THRESHOLD:
                            v = v + abs(s) * ((v_out[SOUL_PLUS][k][i] if s > 0 else v_out[SOUL_MINUS][k][i]) - nn)
                        y[x_] = tilts[x_][k].process(((v - o) * r + o) * scale[x_], slot_tilts[x_])

                    if stereo_lr:
                        mixed = y[0] * levels[0] if k == 0 else y[1] * levels[1]
                    else:
                        mixed = weight_a * levels[0] * y[0] + weight_b * levels[1] * y[1]

                    out[k][i] = mixed * MIX_TRIM

            ramp = output_ramp.next()
            for k in range(channels):
                out[k][i] *= ramp

        position += block["size"]

    result = array("d")
    for k in range(channels):
        result.extend(out[k])
    result.extend(moving)
    if sys.byteorder != "little":
        result.byteswap()
    with open(output_path, "wb") as f:
        result.tofile(f)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
