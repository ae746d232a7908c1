#!/usr/bin/env python3
"""Writes the short sounds of calls, one WAV each.

Into this folder, the seven of the in-app call screen: cantconnect, noDisturbing, busy,
iOSBackground, nobodyAnswer (the failure and waiting tones that end or hold a call),
isBeConnecting and iOSWaiting (the connecting and waiting tones).

Into ../sip, the three the SIP core plays itself: ring (a called phone rings), ringback (the
caller hears the other side ring) and hold (a call put on hold hears it). The core has no
sounds of its own on the machine; it is pointed at these.

Made from sine waves so that the app ships no recorded sound. Run from anywhere:
    python3 resources/sounds/make_call_sounds.py
"""
import math
import os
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

# The SIP core loops each of these while it plays: the pauses are part of the pattern.
SIP_SOUNDS = {
    "ring": [(784, 0.1), (659, 0.1)] * 5 + [(0, 0.4)] + [(784, 0.1), (659, 0.1)] * 5 + [(0, 1.6)],
    "ringback": [(425, 1.0), (0, 3.0)],
    "hold": [(523, 0.3), (659, 0.3), (784, 0.3), (659, 0.3), (0, 0.8)],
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


def write(path, parts):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples(parts)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, parts in SOUNDS.items():
        write(os.path.join(here, name + ".wav"), parts)
    for name, parts in SIP_SOUNDS.items():
        write(os.path.join(here, "..", "sip", name + ".wav"), parts)


if __name__ == "__main__":
    main()
