#!/usr/bin/env python3
"""Level over time of a raw audio capture (for example what SDL's disk driver writes).

Reads interleaved samples in the format the game's log names ("[audio] output: C channels at R Hz,
sample format F", F numbered as platform::SampleFormat) and prints one line per window: start second,
RMS level in dBFS over all channels, and peak in dBFS. Digital silence prints as -inf.

    python3 tools/audio_level/audio_level.py capture.raw --channels 2 --rate 48000 --format 8
"""
import argparse
import math
import struct
import sys

# platform::SampleFormat order: code -> (struct letter, bytes, offset to centre, full scale)
FORMATS = {
    0: ("b", 1, 0, 128.0),                 # I8
    1: ("h", 2, 0, 32768.0),               # I16
    2: ("i", 4, 0, 2147483648.0),          # I32
    3: ("q", 8, 0, 9223372036854775808.0),  # I64
    4: ("B", 1, 128, 128.0),               # U8
    5: ("H", 2, 32768, 32768.0),           # U16
    6: ("I", 4, 2147483648, 2147483648.0),  # U32
    7: ("Q", 8, 9223372036854775808, 9223372036854775808.0),  # U64
    8: ("f", 4, 0, 1.0),                   # F32
    9: ("d", 8, 0, 1.0),                   # F64
}


def db(value):
    return 20.0 * math.log10(value) if value > 0.0 else float("-inf")


def levels(data, channels, rate, fmt, window_s):
    letter, size, centre, scale = FORMATS[fmt]
    frame = size * channels
    window = max(1, int(round(rate * window_s))) * frame
    out = []
    for start in range(0, len(data) - len(data) % frame, window):
        chunk = data[start:start + window]
        chunk = chunk[:len(chunk) - len(chunk) % frame]
        count = len(chunk) // size
        if count == 0:
            break
        values = struct.unpack("<%d%s" % (count, letter), chunk)
        total = 0.0
        peak = 0.0
        for v in values:
            x = (v - centre) / scale
            total += x * x
            if abs(x) > peak:
                peak = abs(x)
        out.append((start // frame / rate, db(math.sqrt(total / count)), db(peak)))
    return out


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--channels", type=int, required=True)
    parser.add_argument("--rate", type=int, required=True)
    parser.add_argument("--format", type=int, required=True, choices=sorted(FORMATS),
                        help="sample format code as the game logs it")
    parser.add_argument("--window", type=float, default=1.0, help="seconds per line")
    args = parser.parse_args(argv)
    if args.channels <= 0 or args.rate <= 0 or args.window <= 0:
        parser.error("channels, rate and window must be positive")
    with open(args.file, "rb") as f:
        data = f.read()
    print("second\trms_db\tpeak_db")
    for second, rms, peak in levels(data, args.channels, args.rate, args.format, args.window):
        print("%.1f\t%.1f\t%.1f" % (second, rms, peak))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
