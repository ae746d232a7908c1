#!/usr/bin/env python3
"""Writes notice.wav: the short two-note chime played when a notice arrives.

Made from sine waves so that the app ships no recorded sound. Run from this folder:
    python3 make_notice_sound.py
"""
import math
import struct
import wave

RATE = 22050
NOTES = [(880.0, 0.09), (1318.5, 0.16)]  # A5 then E6, seconds
VOLUME = 0.35


def samples():
    for freq, seconds in NOTES:
        count = int(RATE * seconds)
        for i in range(count):
            t = i / RATE
            # Quick attack, exponential fade: a soft bell rather than a click.
            envelope = min(1.0, i / (RATE * 0.004)) * math.exp(-6.0 * t / seconds)
            yield VOLUME * envelope * math.sin(2 * math.pi * freq * t)


def main():
    with wave.open("notice.wav", "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples()))


if __name__ == "__main__":
    main()
