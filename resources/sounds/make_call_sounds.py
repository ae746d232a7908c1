#!/usr/bin/env python3
"""Writes the seven short sounds of the in-app call screen, one WAV each:
cantconnect, noDisturbing, busy, iOSBackground, nobodyAnswer (the failure and waiting tones
that end or hold a call), isBeConnecting and iOSWaiting (the connecting and waiting tones).

Made from sine waves so that the app ships no recorded sound. Run from this folder:
    python3 make_call_sounds.py
"""
import math
import struct
import wave

RATE = 8000
VOLUME = 0.3

# name: list of (frequency in Hz or 0 for silence, seconds)
SOUNDS = {
    "cantconnect": [(950, 0.3), (1400, 0.3), (1800, 0.3), (0, 0.2)],
    "noDisturbing": [(660, 0.25), (0, 0.1), (520, 0.25), (0, 0.1), (440, 0.4)],
    "busy": [(480, 0.35), (0, 0.35), (480, 0.35), (0, 0.35), (480, 0.35)],
    "iOSBackground": [(523, 0.2), (659, 0.2), (784, 0.3), (0, 0.2)],
    "nobodyAnswer": [(440, 0.4), (0, 0.2), (349, 0.6)],
    "isBeConnecting": [(425, 1.0), (0, 1.0)],
    "iOSWaiting": [(440, 0.8), (0, 2.0)],
}


def samples(parts):
    for freq, seconds in parts:
        count = int(RATE * seconds)
        for i in range(count):
            if freq == 0:
                yield 0.0
                continue
            # Short fades at both ends so the tones do not click.
            edge = min(1.0, i / (RATE * 0.01), (count - i) / (RATE * 0.01))
            yield VOLUME * edge * math.sin(2 * math.pi * freq * i / RATE)


def main():
    for name, parts in SOUNDS.items():
        with wave.open(name + ".wav", "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples(parts)))


if __name__ == "__main__":
    main()
