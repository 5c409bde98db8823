"""Just enough of a Standard MIDI File writer for the training-material renderer."""

import struct


def _varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def write_midi(path, notes, program, ticks_per_second=960, channel=0):
    """notes: (start_s, duration_s, pitch, velocity). One track, tempo 60 bpm, so a tick is 1/960 s."""
    events = []
    for start, duration, pitch, velocity in notes:
        on = int(round(start * ticks_per_second))
        off = max(on + 1, int(round((start + duration) * ticks_per_second)))
        events.append((on, 1, bytes([0x90 | channel, pitch, velocity])))
        events.append((off, 0, bytes([0x80 | channel, pitch, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray()
    track += _varlen(0) + bytes([0xFF, 0x51, 0x03]) + (1000000).to_bytes(3, "big")
    track += _varlen(0) + bytes([0xC0 | channel, program])
    now = 0
    for tick, _, message in events:
        track += _varlen(tick - now) + message
        now = tick
    track += _varlen(ticks_per_second) + bytes([0xFF, 0x2F, 0x00])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_second))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
