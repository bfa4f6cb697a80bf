#!/usr/bin/env python3
"""Reference vectors for Hollvane's Refine curve design.

Run from anywhere (Python 3.9 or later, standard library only):

    python3 tools/make_refine_vectors.py          # writes tests/unit/fixtures/refine_reference.json
    python3 tools/make_refine_vectors.py --check  # compares with the committed file

It takes a few seconds. This is a second, independent implementation
of the design, written from its description rather than from the C++: the
four limit curves are typed in below, everything is computed in double
precision (float only where the design itself rounds to float), and the FFT is
the radix-2 transform of tools/radix2_fft.py. The unit tests hold the plug-in's single-precision
design to these numbers within float accuracy.

What it writes, for the C++ tests to read:

* the four limit curves;
* corrections of three measured band curves given directly (a flat one, a
  tilted one and an irregular one), each for several (amount, body, soul);
* for three impulse responses (factory IR LEAD, a synthetic stereo IR at
  48 kHz, a short IR at 96 kHz): the measured band curve, the correction of
  each of the slot engine's five variants and one more setting, and samples
  of the designed variant IRs.

The design has two steps that are not continuous: a band counts as outside
the broad corridor when its broad response passes a limit at all, and the
broad correction counts where the smoothed share of outside bands exceeds
2 %. Near either edge a float and a double design could part ways, so the
script checks that every case keeps clear of both and stops if one does not.
"""

import argparse
import json
import math
import random
import struct
import sys
from pathlib import Path

from radix2_fft import fft

ROOT = Path(__file__).resolve().parent.parent
FACTORY_IRS = ROOT / "resources" / "factory-irs"
DEFAULT_OUT = ROOT / "tests" / "unit" / "fixtures" / "refine_reference.json"

NUM_BANDS = 192
LOWEST_HZ = 70.0
HIGHEST_HZ = 12000.0

# How far (dB) a broad response must stay from a limit, and a share of
# outside bands from the 2 % threshold, for float and double to agree.
BROAD_MARGIN_DB = 1e-3
OUTSIDE_MARGIN = 1e-4


def f32(x):
    """x rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---------------------------------------------------------------------------
# The limit corridor, in dB relative to the measured curve's median level,
# twelve bands a line.

BROAD_UPPER = [
    2.718319, 2.8787253, 3.0480278, 3.224553, 3.406398, 3.591482, 3.7776165, 3.9625742, 4.144162, 4.3202887, 4.4890227, 4.695988,  # 0-11
    5.028445, 5.3481526, 5.6383557, 5.878984, 6.160716, 6.413811, 6.6373787, 6.8310003, 6.994681, 7.1287894, 7.23401, 7.3113003,  # 12-23
    7.361853, 7.387058, 7.388479, 7.367844, 7.327026, 7.268024, 7.192946, 7.1039844, 7.003385, 6.8933973, 6.776223, 6.6539674,  # 24-35
    6.5285773, 6.401777, 6.2750144, 6.1494207, 6.025772, 5.909607, 5.81594, 5.719531, 5.620581, 5.5192184, 5.4155016, 5.3094277,  # 36-47
    5.2009354, 5.0899425, 4.9709463, 4.846741, 4.7296124, 4.6070323, 4.4785695, 4.3437667, 4.2021437, 4.0532007, 3.8964264, 3.7313054,  # 48-59
    3.55734, 3.3740852, 3.181189, 2.9784403, 2.7658327, 2.5436282, 2.3124228, 2.1561944, 2.003758, 1.8491255, 1.6449914, 1.4136003,  # 60-71
    1.1827409, 0.9552801, 0.73419225, 0.5878863, 0.45165902, 0.32584178, 0.21085647, 0.10674708, 0.01313715, -0.07078026, -0.14622205, -0.21476018,  # 72-83
    -0.27823484, -0.33865175, -0.3980614, -0.47830242, -0.5869959, -0.6976717, -0.8103674, -0.9247534, -0.989374, -1.0374246, -1.0845288, -1.1297472,  # 84-95
    -1.1721416, -1.2523432, -1.3428531, -1.4298383, -1.4732815, -1.5099655, -1.5386293, -1.5581989, -1.5677707, -1.5666095, -1.554141, -1.5299119,  # 96-107
    -1.4935857, -1.4449704, -1.3840227, -1.3108672, -1.2258277, -1.1294723, -1.0226394, -0.9064258, -0.7822269, -0.65177506, -0.5171214, -0.38058016,  # 108-119
    -0.2446842, -0.13023102, -0.03367942, 0.0557498, 0.18636727, 0.3202522, 0.43301636, 0.5015769, 0.55173874, 0.5830199, 0.5955041, 0.58980036,  # 120-131
    0.56697285, 0.52845466, 0.47592145, 0.41115397, 0.33589965, 0.2517097, 0.15984043, 0.09657673, 0.02898223, -0.05227414, -0.11995656, -0.24936694,  # 132-143
    -0.3718377, -0.5174504, -0.6892686, -0.88201207, -1.063289, -1.2838912, -1.5483519, -1.8610785, -2.2263203, -2.6480808, -3.1300247, -3.638552,  # 144-155
    -4.141006, -4.7037196, -5.3307076, -6.025448, -6.7905903, -7.627571, -8.536326, -9.515018, -10.559814, -11.545475, -12.569456, -13.630216,  # 156-167
    -14.719646, -15.828647, -16.9475, -18.066309, -19.175426, -20.265867, -21.329702, -22.360321, -23.346193, -24.238628, -25.08858, -25.870892,  # 168-179
    -26.591131, -27.267536, -27.902515, -28.49817, -29.0561, -29.577291, -30.062157, -30.51064, -30.922377, -31.296907, -31.63392, -31.933445,  # 180-191
]

BROAD_LOWER = [
    -2.1211023, -1.8028249, -1.4588948, -1.091604, -0.7039103, -0.29936606, 0.11798145, 0.54371166, 0.9731684, 1.4016044, 1.8243263, 2.23683,  # 0-11
    2.6349225, 3.014826, 3.3732612, 3.703925, 3.980158, 4.236948, 4.46702, 4.670234, 4.8468924, 4.9976716, 5.0890646, 5.113083,  # 12-23
    5.127468, 5.1332226, 5.161088, 5.196201, 5.2210274, 5.2366304, 5.244039, 5.244227, 5.2381024, 5.1565146, 5.0594816, 4.955708,  # 24-35
    4.847096, 4.756045, 4.699136, 4.6403036, 4.579508, 4.513062, 4.4122114, 4.312214, 4.213383, 4.1158223, 4.019446, 3.923987,  # 36-47
    3.8290346, 3.6973689, 3.5614076, 3.4229972, 3.2815678, 3.136576, 2.9874713, 2.833701, 2.6747022, 2.509889, 2.3386462, 2.1603415,  # 48-59
    1.9743451, 1.780076, 1.5770663, 1.3650118, 1.1438485, 0.9577343, 0.78615457, 0.6159143, 0.38732275, 0.11374258, -0.16047727, -0.4321311,  # 60-71
    -0.69767666, -0.9534165, -1.1956424, -1.4207921, -1.62569, -1.8154843, -2.0050461, -2.1717598, -2.3148282, -2.4062705, -2.4611285, -2.4977007,  # 72-83
    -2.519529, -2.5304356, -2.534262, -2.53461, -2.5346444, -2.5369287, -2.5432887, -2.5547473, -2.571544, -2.5932028, -2.5965097, -2.5753002,  # 84-95
    -2.5559185, -2.5384629, -2.5584364, -2.6656358, -2.7605698, -2.7875907, -2.7832472, -2.7643716, -2.7782822, -2.8040628, -2.8204443, -2.8263302,  # 96-107
    -2.8207147, -2.802719, -2.7715821, -2.7266765, -2.6675498, -2.577643, -2.4772656, -2.4033802, -2.3011625, -2.2164135, -2.1522124, -2.0823038,  # 108-119
    -2.0081933, -1.9316161, -1.8208077, -1.699403, -1.5751123, -1.4512383, -1.3311008, -1.2388598, -1.1850318, -1.1408454, -1.1061914, -1.0806785,  # 120-131
    -1.0637041, -1.0545322, -1.0523573, -1.0564741, -1.0663667, -1.0818166, -1.1029781, -1.1304109, -1.165108, -1.2218317, -1.359946, -1.4462194,  # 132-143
    -1.5037845, -1.5873632, -1.775791, -1.9871432, -2.2232559, -2.4859958, -2.7773118, -3.0993, -3.4542248, -3.844515, -4.272832, -4.8556,  # 144-155
    -5.5133715, -6.24014, -7.038571, -7.924881, -8.88745, -9.919837, -11.017106, -12.172214, -13.376052, -14.617656, -15.884544, -17.163176,  # 156-167
    -18.43946, -19.699385, -20.929619, -22.1181, -23.254543, -24.330812, -25.341118, -26.282112, -27.152788, -27.954237, -28.689262, -29.361956,  # 168-179
    -29.977207, -30.540228, -31.056126, -31.52958, -31.964615, -32.41096, -32.957855, -33.46932, -33.94522, -34.38496, -34.78772, -35.15277,  # 180-191
]

DETAIL_UPPER = [
    0.12518863, 0.21234362, 0.37665197, 0.5551134, 0.708856, 0.8324466, 1.0453935, 1.2210892, 1.373445, 1.4617374, 1.5764534, 1.7578305,  # 0-11
    1.879171, 1.9344834, 1.9672039, 2.0413277, 2.0781171, 2.099289, 2.094486, 2.0268874, 1.9570476, 1.887931, 1.8315492, 1.7877882,  # 12-23
    1.744081, 1.7326608, 1.730621, 1.7203711, 1.6520201, 1.6251562, 1.5933746, 1.5131718, 1.4367527, 1.3974669, 1.3317899, 1.2660792,  # 24-35
    1.2405714, 1.2655392, 1.2503135, 1.2170724, 1.2618021, 1.3231943, 1.324161, 1.2812616, 1.2886679, 1.2850711, 1.3050015, 1.3373234,  # 36-47
    1.3357141, 1.3642455, 1.3849673, 1.4124186, 1.4371814, 1.4533844, 1.4707953, 1.4770169, 1.4739872, 1.4570082, 1.4382474, 1.4022388,  # 48-59
    1.3457823, 1.386467, 1.4164995, 1.4684758, 1.5247871, 1.5546293, 1.5790173, 1.5979444, 1.6252809, 1.6444937, 1.6347549, 1.5778273,  # 60-71
    1.4304918, 1.2567233, 1.0412241, 0.80889165, 0.4640512, 0.10201225, -0.18926431, -0.30586538, -0.17842829, -0.12531863, 0.2775646, 0.93674874,  # 72-83
    1.2902555, 1.6615262, 1.8816756, 1.9429193, 1.9013655, 1.8735553, 1.8418925, 1.7968615, 1.7323924, 1.6142955, 1.5392298, 1.3533363,  # 84-95
    1.1276037, 1.0443659, 0.97704655, 0.89796597, 0.856316, 0.7628695, 0.7104515, 0.6601022, 0.74734235, 0.8551731, 0.9499345, 1.0337837,  # 96-107
    0.97425276, 1.0202348, 0.9661076, 0.98691636, 0.9964077, 1.0462723, 1.0458603, 1.0407654, 1.0807629, 1.090273, 1.0266987, 0.9173937,  # 108-119
    0.88182235, 0.9080808, 1.0167218, 1.1925067, 1.4806411, 1.7447748, 2.0542986, 2.2432637, 2.380045, 2.3657773, 2.1596556, 1.9391842,  # 120-131
    1.7728884, 1.5508453, 1.2928444, 1.0522637, 0.8491686, 0.8171626, 0.8103809, 0.86653715, 1.071765, 1.3716668, 1.6240561, 1.9174287,  # 132-143
    2.1634357, 2.2087765, 2.235468, 2.2976, 2.3286452, 2.2654512, 2.319831, 2.3431053, 2.3679168, 2.449305, 2.6163425, 2.8184125,  # 144-155
    3.0954554, 3.2930834, 3.4963632, 3.810389, 4.0474052, 4.091603, 4.356462, 4.5078335, 4.4340644, 4.0755277, 3.7827508, 3.5518248,  # 156-167
    3.339475, 2.973881, 2.3451276, 0.09808939, -1.923872, -3.1699395, -2.8142116, -2.1529515, -1.4252192, -1.3743129, -0.96309114, 0.28430808,  # 168-179
    1.6414043, 2.512171, 2.942022, 2.9774218, 2.194499, 1.0479513, 0.10289084, -0.63060296, -1.14178, -1.2679733, -1.1370009, -0.8117781,  # 180-191
]

DETAIL_LOWER = [
    -2.3748114, -2.2876563, -2.123348, -1.9448867, -1.791144, -1.6675534, -1.4546065, -1.2789108, -1.126555, -1.0382626, -0.92354655, -0.74216944,  # 0-11
    -0.620829, -0.5655166, -0.53279614, -0.45867226, -0.42188296, -0.40071112, -0.40551403, -0.47311258, -0.5429524, -0.6120691, -0.6684509, -0.71221185,  # 12-23
    -0.755919, -0.7673392, -0.769379, -0.7796289, -0.8479799, -0.8748438, -0.90662545, -0.9868282, -1.0632473, -1.1025331, -1.1682101, -1.2339208,  # 24-35
    -1.2594286, -1.2344608, -1.2496865, -1.2829276, -1.2381979, -1.1768057, -1.175839, -1.2187384, -1.2113321, -1.2149289, -1.1949985, -1.1626766,  # 36-47
    -1.1642859, -1.1357545, -1.1150327, -1.0875814, -1.0628186, -1.0466156, -1.0292047, -1.0229831, -1.0260128, -1.0429918, -1.0617526, -1.0977612,  # 48-59
    -1.1542177, -1.113533, -1.0835005, -1.0315242, -0.97521293, -0.9453707, -0.9209828, -0.90205556, -0.87471914, -0.85550636, -0.86524516, -0.9221727,  # 60-71
    -1.0695082, -1.2432767, -1.4587759, -1.6911083, -2.0359488, -2.477467, -2.8878334, -3.1661658, -3.1235805, -2.6253185, -2.2224355, -1.5632513,  # 72-83
    -1.2097445, -0.8384738, -0.61832446, -0.55708075, -0.5986344, -0.6264447, -0.6581075, -0.70313853, -0.76760757, -0.8857045, -0.9607703, -1.1466637,  # 84-95
    -1.3723963, -1.4556341, -1.5229535, -1.6020341, -1.643684, -1.7371305, -1.7895485, -1.8398978, -1.7526577, -1.6448269, -1.5500655, -1.4662163,  # 96-107
    -1.5257473, -1.4797652, -1.5338924, -1.5130836, -1.5035923, -1.4537277, -1.4541397, -1.4592346, -1.4192371, -1.409727, -1.4733013, -1.5826063,  # 108-119
    -1.6181777, -1.5919192, -1.4832782, -1.3074933, -1.0193589, -0.7552252, -0.44570127, -0.25673634, -0.1199551, -0.13422267, -0.34034434, -0.5608158,  # 120-131
    -0.72711164, -0.9491548, -1.2071556, -1.4477363, -1.6508313, -1.6828374, -1.6896192, -1.6334628, -1.428235, -1.1283332, -0.8759439, -0.58257127,  # 132-143
    -0.33656436, -0.29122344, -0.264532, -0.20239998, -0.17135477, -0.23454875, -0.18016918, -0.15689465, -0.13208324, -0.05069505, 0.11634261, 0.31841263,  # 144-155
    0.59545547, 0.7930833, 0.9963632, 1.0463319, 1.212789, 1.591603, 1.8564619, 2.0078337, 1.9340643, 1.5755275, 0.15156859, -1.6548232,  # 156-167
    -2.4301674, -3.4670603, -4.76878, -5.104787, -5.243633, -5.774605, -6.292535, -6.258832, -6.028343, -4.665777, -3.4837728, -2.2156918,  # 168-179
    -1.0656325, 0.01217114, 0.442022, -0.27567413, -0.86452395, -1.4520487, -2.3971093, -3.1306028, -3.64178, -3.7679732, -3.637001, -3.311778,  # 180-191
]

# The C++ holds the limits as float constants; so does this design.
LIMITS = [[f32(v) for v in row] for row in (BROAD_UPPER, BROAD_LOWER, DETAIL_UPPER, DETAIL_LOWER)]

# Band centres: computed in double, stored as float.
BANDS = [f32(LOWEST_HZ * (HIGHEST_HZ / LOWEST_HZ) ** (i / (NUM_BANDS - 1))) for i in range(NUM_BANDS)]


# ---------------------------------------------------------------------------
# The design's building blocks.

def gaussian_smooth(values, sigma):
    if not values or sigma <= 0.01:
        return list(values)
    h = max(1, math.ceil(4.0 * sigma))
    weights = [math.exp(-0.5 * (k / sigma) ** 2) for k in range(-h, h + 1)]
    total = math.fsum(weights)
    weights = [w / total for w in weights]
    n = len(values)
    return [math.fsum(weights[k + h] * values[min(max(j + k, 0), n - 1)] for k in range(-h, h + 1))
            for j in range(n)]


def curve_median(values):
    if not values:
        return 0.0
    s = sorted(values)
    n = len(s)
    return s[n // 2] if n % 2 == 1 else 0.5 * (s[n // 2 - 1] + s[n // 2])


def smooth_step(x):
    x = min(max(x, 0.0), 1.0)
    return 3 * x * x - 2 * x * x * x


def interpolate_curve(curve, frequency):
    if not curve:
        return 0.0
    f = min(max(frequency, LOWEST_HZ), HIGHEST_HZ)
    p = next((i for i, centre in enumerate(BANDS) if centre >= f), NUM_BANDS)
    if p == 0:
        return curve[0]
    if p == NUM_BANDS:
        return curve[-1]
    t = (math.log(f) - math.log(BANDS[p - 1])) / max(math.log(BANDS[p]) - math.log(BANDS[p - 1]), 1e-8)
    return curve[p - 1] + t * (curve[p] - curve[p - 1])


def fft_order_for(n):
    for order in range(1, 23):
        if 2 ** order >= n:
            return order
    return 22


def clamp(x, lo, hi):
    return min(max(x, lo), hi)


class Design:
    """designRefineCorrection, keeping what the margin checks need."""

    def __init__(self, measured, amount, body, soul):
        self.result = [0.0] * NUM_BANDS
        self.broad_margin = math.inf
        self.outside_margin = math.inf
        if len(measured) != NUM_BANDS:
            return

        a, b, s = clamp(amount, 0, 2), clamp(body, -1, 1), clamp(soul, -1, 1)
        m = gaussian_smooth(measured, 0.8)
        level = curve_median([m[i] for i in range(NUM_BANDS) if 120.0 <= BANDS[i] <= 5000.0])
        m = [v - level for v in m]

        broad = gaussian_smooth(m, 8.0)
        fine = gaussian_smooth(m, 2.4)
        upper, lower, detail_upper, detail_lower = LIMITS

        broad_corr, outside, detail_corr = [], [], []
        for i in range(NUM_BANDS):
            if broad[i] < lower[i]:
                broad_corr.append(lower[i] - broad[i])
            elif broad[i] > upper[i]:
                broad_corr.append(upper[i] - broad[i])
            else:
                broad_corr.append(0.0)
            outside.append(1.0 if broad_corr[i] != 0.0 else 0.0)
            self.broad_margin = min(self.broad_margin, abs(broad[i] - lower[i]), abs(broad[i] - upper[i]))

            detail = fine[i] - broad[i]
            if detail < detail_lower[i]:
                detail_corr.append(detail_lower[i] - detail)
            elif detail > detail_upper[i]:
                detail_corr.append(detail_upper[i] - detail)
            else:
                detail_corr.append(0.0)

        s_broad = gaussian_smooth(broad_corr, 2.0)
        s_outside = gaussian_smooth(outside, 2.0)
        s_detail = gaussian_smooth(detail_corr, 1.2)
        self.shares = s_outside

        for i in range(NUM_BANDS):
            # Only where the threshold decides anything.
            if 0.0 < s_outside[i] < 1.0 and s_broad[i] != 0.0:
                self.outside_margin = min(self.outside_margin, abs(s_outside[i] - 0.02))

            x = (s_broad[i] if s_outside[i] > 0.02 else 0.0) + 0.2 * s_detail[i]
            x = clamp(x, -8.0, 8.0)
            f = BANDS[i]
            low = 1.0 if f <= 500 else 0.0 if f >= 1600 else 1.0 - smooth_step((f - 500) / 1100)
            high = 0.0 if f <= 1400 else 1.0 if f >= 3200 else smooth_step((f - 1400) / 1800)
            y = x + abs(x) * (low * b + high * s)
            self.result[i] = clamp(y, -12.0, 12.0) * a


class Variants:
    """designRefineVariant for one IR: the spectra and measured curve once,
    then any number of designs."""

    def __init__(self, channels, sample_rate):
        self.channels = channels
        self.rate = sample_rate
        n = len(channels[0])
        self.n = n
        self.size = 2 ** fft_order_for(max(2 * n, 32768))
        m = self.size
        self.spectra = [fft([complex(x) for x in ch] + [0j] * (m - n)) for ch in channels]

        count = len(channels)
        mag = [sum(abs(spectrum[k]) for spectrum in self.spectra) / count for k in range(m // 2 + 1)]
        self.measured = []
        for centre in BANDS:
            p = f32(f32(m * centre) / sample_rate)
            lo = min(math.floor(p), m // 2)
            hi = min(lo + 1, m // 2)
            v = mag[lo] + (mag[hi] - mag[lo]) * (p - lo)
            self.measured.append(20.0 * math.log10(max(v, 1e-12)))

    def bin_gain(self, corr, k):
        m = self.size
        f = f32((k if k <= m // 2 else m - k) * self.rate / m)
        if f < 70.0:
            db = corr[0]
        elif f <= 12000.0:
            db = interpolate_curve(corr, f)
        elif f < 16000.0:
            db = (16000.0 - f) / 4000.0 * corr[-1]
        else:
            db = 0.0
        return 10.0 ** (db / 20.0) if db > -100.0 else 0.0

    def design(self, amount, body, soul):
        """The correction curve (with its design) and the variant IR."""
        a = clamp(amount, 0, 2)
        correction = Design(self.measured, a, clamp(body, -1, 1), clamp(soul, -1, 1))
        out = [list(ch) for ch in self.channels]

        if a > 1e-4:
            gains = [self.bin_gain(correction.result, k) for k in range(self.size)]
            for c, spectrum in enumerate(self.spectra):
                time = fft([x * g for x, g in zip(spectrum, gains)], inverse=True)
                out[c] = [x.real for x in time[:self.n]]

        peak = max(abs(x) for ch in out for x in ch)
        if peak > 1e-9:
            scale = 10.0 ** -0.05 / peak
            out = [[x * scale for x in ch] for ch in out]

        if self.n >= 16:
            for ch in out:
                for j in range(16):
                    ch[self.n - 16 + j] *= 1.0 - j / 15.0

        return correction, out


# ---------------------------------------------------------------------------
# The cases.

# (amount, body, soul): the slot engine's five variants and one more.
SETTINGS = [(2.0, 0.0, 0.0), (2.0, -1.0, 0.0), (2.0, 1.0, 0.0), (2.0, 0.0, -1.0), (2.0, 0.0, 1.0), (1.3, 0.4, -0.6)]

# Of these the variant IRs are written in part.
SAMPLED_SETTINGS = [(2.0, 0.0, 0.0), (2.0, 1.0, 0.0), (2.0, 0.0, -1.0), (1.3, 0.4, -0.6)]


def read_factory_ir(file_name):
    """A 24-bit PCM mono WAV file's samples, as JUCE reads them (int / 2^23)."""
    data = (FACTORY_IRS / file_name).read_bytes()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    pos = 12
    while pos + 8 <= len(data):
        chunk_id = data[pos:pos + 4]
        size = struct.unpack_from("<I", data, pos + 4)[0]
        if chunk_id == b"data":
            payload = data[pos + 8:pos + 8 + size]
            return [int.from_bytes(payload[i:i + 3], "little", signed=True) / 8388608.0
                    for i in range(0, len(payload), 3)]
        pos += 8 + size + (size & 1)
    raise ValueError(file_name + " has no data chunk")


def synthetic_stereo_ir(length):
    """Two channels of a made-up cabinet: a few decaying resonances and a
    decaying noise, different in each channel; float values."""
    rng = random.Random(0x52454631)
    rate = 48000.0
    modes = [(95.0, 0.9, 0.020), (180.0, -0.6, 0.012), (1250.0, 0.5, 0.004), (2900.0, 0.7, 0.0025),
             (5200.0, -0.4, 0.0015), (9000.0, 0.25, 0.0008)]
    channels = []
    for c in range(2):
        detune = 1.0 + 0.03 * c
        channel = []
        for n in range(length):
            t = n / rate
            x = sum(amp * math.exp(-t / decay) * math.sin(2 * math.pi * hz * detune * t)
                    for hz, amp, decay in modes)
            x += 0.3 * math.exp(-t / 0.003) * rng.uniform(-1.0, 1.0)
            channel.append(f32(0.5 * x))
        channels.append(channel)
    return channels


def short_ir(length):
    """A bright, short response: a spike, a quick echo and a decaying
    alternation; float values."""
    rng = random.Random(0x53484F52)
    samples = []
    for n in range(length):
        x = 0.8 * math.exp(-n / 18.0) * (1 if n % 2 == 0 else -0.55)
        x += 0.15 * math.exp(-n / 60.0) * rng.uniform(-1.0, 1.0)
        samples.append(f32(x))
    samples[0] = 1.0
    samples[7] = f32(samples[7] + 0.45)
    return [samples]


def corridor_with_bumps(bumps):
    """The middle of the broad corridor plus Gaussian bumps (band, width in
    bands, height in dB); float values."""
    middle = [(u + l) / 2 for u, l in zip(LIMITS[0], LIMITS[1])]
    return [f32(middle[i] + sum(height * math.exp(-0.5 * ((i - band) / width) ** 2) for band, width, height in bumps))
            for i in range(NUM_BANDS)]


# The shares of outside bands that a broad response, smoothed over eight
# bands, can give next to 2 % come from narrow patterns only: a gap of nine
# bands inside the corridor between violations (its middle band gives 0.023)
# and a violation of a single band (0.027 four bands away). Without them any
# threshold from 0.0143 to 0.0229 would give the same designs.
NARROW_PATTERNS = {
    "a gap of nine bands": ([(158.76, 7.12, -1.337), (138.05, 10.45, -2.926), (120.56, 3.83, -2.309)], (0.02, 0.025)),
    "a violation of one band": ([(140.6, 10.1, -1.61), (34.0, 9.0, 0.39)], (0.025, 0.03)),
}


def measured_curves():
    """Band curves given to designRefineCorrection directly."""
    flat = [0.0] * NUM_BANDS
    tilted = [f32(-25.0 + 6.0 * math.log2(BANDS[i] / 1000.0) - 0.002 * (i - 96) ** 2) for i in range(NUM_BANDS)]
    bumpy = [f32(4.0 * math.sin(0.13 * i) + 2.0 * math.sin(0.71 * i + 1.0) - 0.09 * i) for i in range(NUM_BANDS)]
    curves = [("flat", flat), ("tilted", tilted), ("irregular", bumpy)]

    for name, (bumps, (low, high)) in NARROW_PATTERNS.items():
        curve = corridor_with_bumps(bumps)
        if not any(low < share < high for share in Design(curve, 2.0, 0.0, 0.0).shares):
            sys.exit(f"{name}: no share of outside bands between {low} and {high}")
        curves.append((name, curve))

    return curves


def sample_indices(n):
    head = list(range(0, min(n, 48)))
    spread = list(range(48, n - 16, max(1, (n - 64) // 24)))
    tail = list(range(max(0, n - 16), n))
    return sorted(set(head + spread + tail))


def check_margins(name, design):
    if design.broad_margin < BROAD_MARGIN_DB or design.outside_margin < OUTSIDE_MARGIN:
        sys.exit(f"{name}: too close to a limit ({design.broad_margin:.2e} dB) or to the 2 % "
                 f"threshold ({design.outside_margin:.2e}); float and double designs may differ")


def build():
    doc = {
        "about": "Reference vectors for the Refine design, written by tools/make_refine_vectors.py; do not edit.",
        "limitCurves": LIMITS,
        "corrections": [],
        "variants": [],
    }

    for name, measured in measured_curves():
        entry = {"name": name, "measured": measured, "settings": []}
        for amount, body, soul in SETTINGS + [(1.0, 0.0, 0.0), (2.5, 3.0, -7.0)]:
            design = Design(measured, amount, body, soul)
            check_margins(f"{name} {amount} {body} {soul}", design)
            entry["settings"].append({"amount": amount, "body": body, "soul": soul, "correction": design.result})
        doc["corrections"].append(entry)

    sources = [
        ("factory LEAD", {"factoryResource": "LEAD_wav"}, read_factory_ir("LEAD.wav"), 44100.0, None),
        ("synthetic stereo at 48 kHz", None, None, 48000.0, synthetic_stereo_ir(1500)),
        ("short at 96 kHz", None, None, 96000.0, short_ir(200)),
    ]

    for name, source, mono, rate, channels in sources:
        channels = channels or [mono]
        variants = Variants(channels, rate)
        entry = {"name": name, "sampleRate": rate, "numChannels": len(channels), "numSamples": len(channels[0]),
                 "source": source or {"samples": channels}, "measured": variants.measured, "designs": []}
        indices = sample_indices(len(channels[0]))

        for amount, body, soul in SETTINGS:
            sampled = (amount, body, soul) in SAMPLED_SETTINGS
            if sampled:
                design, out = variants.design(amount, body, soul)
            else:
                design, out = Design(variants.measured, amount, body, soul), None
            check_margins(f"{name} {amount} {body} {soul}", design)
            item = {"amount": amount, "body": body, "soul": soul, "correction": design.result}
            if out is not None:
                item["sampleIndices"] = indices
                item["samples"] = [[ch[i] for i in indices] for ch in out]
            entry["designs"].append(item)
            print(f"{name}: {amount} {body} {soul} done", file=sys.stderr)

        doc["variants"].append(entry)

    return doc


def number(x):
    """Ten significant digits: far below float accuracy, and enough to give
    back every float input (IR samples, limits) exactly."""
    return json.dumps(x) if isinstance(x, int) else json.dumps(float(f"{x:.10g}"))


def to_json(value, indent=0):
    """JSON with lists of numbers eight to a line, so that the file reads and
    diffs as tables."""
    pad = " " * indent
    inner = " " * (indent + 1)
    if isinstance(value, dict):
        items = [f"{inner}{json.dumps(k)}: {to_json(v, indent + 1).lstrip()}" for k, v in value.items()]
        return pad + "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and value and all(isinstance(x, (int, float)) for x in value):
        lines = [", ".join(number(x) for x in value[i:i + 8]) for i in range(0, len(value), 8)]
        return pad + "[" + (",\n" + inner).join(lines) + "]"
    if isinstance(value, list):
        return pad + "[\n" + ",\n".join(to_json(v, indent + 1) for v in value) + "\n" + pad + "]"
    return pad + json.dumps(value)


def numbers_close(a, b, path="$"):
    if isinstance(a, dict) and isinstance(b, dict):
        if a.keys() != b.keys():
            return f"{path}: keys differ"
        for key in a:
            problem = numbers_close(a[key], b[key], f"{path}.{key}")
            if problem:
                return problem
        return None
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return f"{path}: lengths differ"
        for i, (x, y) in enumerate(zip(a, b)):
            problem = numbers_close(x, y, f"{path}[{i}]")
            if problem:
                return problem
        return None
    if isinstance(a, float) or isinstance(b, float):
        # Another platform's libm may differ in the last digits.
        return None if math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12) else f"{path}: {a} != {b}"
    return None if a == b else f"{path}: {a!r} != {b!r}"


def main():
    parser = argparse.ArgumentParser(description="Write the Refine design's reference vectors.")
    parser.add_argument("--out", type=Path, default=DEFAULT_OUT, help="file to write")
    parser.add_argument("--check", action="store_true", help="compare with the file instead of writing it")
    args = parser.parse_args()

    doc = build()

    if args.check:
        problem = numbers_close(json.loads(args.out.read_text()), json.loads(to_json(doc)))
        if problem:
            sys.exit(f"{args.out} differs: {problem}")
        print(f"{args.out} matches")
        return

    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text(to_json(doc) + "\n")
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
