#!/usr/bin/python3
"""Synthesises the game's sounds and music loops from the recipes below into OGG files.

    /usr/bin/python3 scripts/make_sounds.py            # writes data/Resources/Audio/*.ogg
    /usr/bin/python3 scripts/make_sounds.py --only merge --wav /tmp/merge.wav

Needs Debian's python3-numpy and vorbis-tools (oggenc). Every recipe is a function returning mono
samples at RATE; noise comes from a generator seeded per sound, and oggenc gets a fixed stream
serial, so running the script again reproduces the committed files byte for byte.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 22050
QUALITY = "0"  # oggenc quality: small files (the web build downloads them), clean enough for effects
MUSIC_QUALITY = "-1"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Resources", "Audio")


# ---- building blocks -------------------------------------------------------------------------

def t_of(seconds):
    return np.arange(int(seconds * RATE)) / RATE


def phase(freq):
    """Phase (radians) of a frequency that may change per sample."""
    f = np.broadcast_to(np.asarray(freq, dtype=float), np.shape(freq) if np.ndim(freq) else (1,))
    return 2 * np.pi * np.cumsum(f) / RATE


def sine(freq, n):
    return np.sin(phase(np.broadcast_to(freq, (n,)).astype(float)))


def saw(freq, n):
    p = np.cumsum(np.broadcast_to(freq, (n,)).astype(float)) / RATE
    return 2 * (p - np.floor(p + 0.5))


def square(freq, n, duty=0.5):
    p = np.cumsum(np.broadcast_to(freq, (n,)).astype(float)) / RATE
    return np.where((p % 1.0) < duty, 1.0, -1.0)


def tri(freq, n):
    return 2 * np.abs(saw(freq, n)) - 1


def sweep(f0, f1, n, curve=1.0):
    """Exponential glide from f0 to f1 over n samples."""
    x = np.linspace(0, 1, n) ** curve
    return f0 * (f1 / f0) ** x


def env(n, attack=0.005, decay=0.2, sustain=0.0, release=0.0, hold=0.0):
    """Attack, exponential decay towards sustain, optional hold and linear release."""
    t = np.arange(n) / RATE
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    d = sustain + (1 - sustain) * np.exp(-np.maximum(t - attack, 0) / max(decay, 1e-4))
    e = a * d
    if release > 0:
        end = n / RATE
        e *= np.clip((end - t) / release, 0, 1)
    return e


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may change per sample."""
    c = np.broadcast_to(np.asarray(cutoff, dtype=float), x.shape)
    a = 1 - np.exp(-2 * np.pi * c / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += a[i] * (x[i] - acc)
        y[i] = acc
    return y


def rumble(n, seed, cutoff):
    """Low noise: two one-pole passes, so no hiss is left above the rumble."""
    return lowpass(lowpass(noise(n, seed), cutoff), cutoff) * 3


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def bandpass(x, lo, hi):
    return lowpass(highpass(x, lo), hi)


def reverb(x, seconds=0.6, mix=0.2, seed=7, tail=True):
    """Convolution with a decaying noise burst: a small room."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    ir = rng.standard_normal(n) * np.exp(-np.arange(n) / (n / 6))
    ir = lowpass(ir, 4000)
    ir /= np.sqrt(np.sum(ir ** 2))
    size = len(x) + n
    wet = np.fft.irfft(np.fft.rfft(x, size) * np.fft.rfft(ir, size), size)
    dry = np.concatenate([x, np.zeros(n)])
    out = dry * (1 - mix) + wet * mix
    return out if tail else out[: len(x)]


def noise(n, seed):
    return np.random.default_rng(seed).uniform(-1, 1, n)


def bell(freq, n, decay=0.4, ratios=(1, 2.76, 5.4, 8.93), amps=(1, 0.5, 0.25, 0.12)):
    out = np.zeros(n)
    for r, a in zip(ratios, amps):
        out += a * sine(freq * r, n) * env(n, 0.002, decay / r ** 0.5)
    return out


def at(total, part, start):
    """Adds part into a buffer of `total` samples at `start` seconds."""
    s = int(start * RATE)
    end = min(total.shape[0], s + len(part))
    total[s:end] += part[: end - s]
    return total


def note(name):
    names = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((names[pitch] + 12 * (octave + 1) - 69) / 12)


def normalise(x, peak_db=-3.0):
    p = np.max(np.abs(x))
    return x if p == 0 else x / p * 10 ** (peak_db / 20)


# ---- effects ---------------------------------------------------------------------------------
# Each is told apart from its neighbours by its shape: clicks, pops, chimes, sweeps, clanks, thuds.

def s_tap():  # a dry wooden tick, very short
    n = int(0.05 * RATE)
    return sine(1800, n) * env(n, 0.001, 0.012) + 0.3 * highpass(noise(n, 1), 2000) * env(n, 0.0005, 0.004)


def s_start():  # a whoosh rising into a two-note horn call
    total = np.zeros(int(0.9 * RATE))
    n = int(0.35 * RATE)
    at(total, bandpass(noise(n, 2), 300, 3000) * np.linspace(0, 1, n) ** 2 * 0.5, 0)
    for i, (f, s) in enumerate(((note("C5"), 0.3), (note("G5"), 0.45))):
        m = int(0.4 * RATE)
        h = lowpass(saw(f, m), 3000) * env(m, 0.01, 0.25, 0.3, 0.1)
        at(total, h, s)
    return reverb(total, 0.5, 0.2)


def s_recruit():  # a round bubble pop, rising
    n = int(0.12 * RATE)
    return sine(sweep(320, 720, n, 0.6), n) * env(n, 0.002, 0.05)


def s_merge():  # a bell chime with a quick upward sparkle; the table raises its pitch per level
    total = np.zeros(int(0.7 * RATE))
    at(total, bell(note("E5"), int(0.6 * RATE), 0.35), 0)
    for i, f in enumerate((note("B5"), note("E6"), note("G#6"))):
        m = int(0.15 * RATE)
        at(total, 0.35 * sine(f, m) * env(m, 0.001, 0.05), 0.04 + 0.045 * i)
    return reverb(total, 0.4, 0.25)


def s_door_up():  # a bright rising sweep with sparkle
    n = int(0.45 * RATE)
    f = sweep(300, 1500, n)
    x = lowpass(saw(f, n), f * 3) * env(n, 0.02, 0.3, 0.0, 0.1) * 0.7
    x += 0.25 * sine(f * 2, n) * env(n, 0.05, 0.2)
    return reverb(x, 0.4, 0.2)


def s_door_down():  # a falling wah: a square gliding down with a wobble
    n = int(0.5 * RATE)
    f = sweep(620, 140, n) * (1 + 0.06 * np.sin(2 * np.pi * 9 * t_of(0.5)[:n]))
    return lowpass(square(f, n), 1800) * env(n, 0.01, 0.35, 0, 0.1) * 0.7


def s_trap_hit():  # a metal clank: inharmonic partials and a noise strike
    n = int(0.25 * RATE)
    x = bell(410, n, 0.09, ratios=(1, 1.47, 2.09, 2.56, 3.9), amps=(1, 0.8, 0.6, 0.5, 0.3))
    return x + 0.5 * highpass(noise(n, 3), 1500) * env(n, 0.0005, 0.01)


def s_trap_kill():  # a grinding buzz with a slicing swish
    n = int(0.35 * RATE)
    buzz = saw(115 * (1 + 0.03 * np.sin(2 * np.pi * 40 * t_of(0.35)[:n])), n)
    x = lowpass(buzz, 2500) * env(n, 0.003, 0.15) * 0.7
    x += bandpass(noise(n, 4), 2500, 8000) * env(n, 0.002, 0.06) * 0.6
    return x


def s_tower_shot():  # a hollow thump dropping in pitch
    n = int(0.25 * RATE)
    x = sine(sweep(260, 55, n, 0.5), n) * env(n, 0.001, 0.09)
    return x + 0.4 * lowpass(noise(n, 5), 900) * env(n, 0.001, 0.03)


def s_arrow():  # a thin "fwip": band noise sweeping down
    n = int(0.16 * RATE)
    x = noise(n, 6)
    y = lowpass(highpass(x, sweep(4000, 900, n)), sweep(9000, 2500, n))
    return y * env(n, 0.01, 0.05)


def s_sword_hit():  # a short bright "shing"
    n = int(0.22 * RATE)
    x = bell(1250, n, 0.07, ratios=(1, 1.73, 2.41, 3.3), amps=(1, 0.7, 0.5, 0.3))
    return x + 0.4 * highpass(noise(n, 8), 3000) * env(n, 0.0005, 0.008)


def s_soldier_fall():  # a soft falling "oof" on a triangle
    n = int(0.32 * RATE)
    f = sweep(330, 120, n) * (1 + 0.04 * np.sin(2 * np.pi * 14 * t_of(0.32)[:n]))
    return tri(f, n) * env(n, 0.005, 0.14) * 0.8


def s_enemy_fall():  # a lower grunt with a thud under it
    n = int(0.38 * RATE)
    x = lowpass(square(sweep(190, 65, n), n, 0.3), 1200) * env(n, 0.005, 0.16) * 0.6
    return x + rumble(n, 9, 300) * env(n, 0.001, 0.06)


def s_wall_hit():  # a heavy stone thud
    n = int(0.32 * RATE)
    x = sine(sweep(110, 55, n), n) * env(n, 0.001, 0.12)
    return x + 0.6 * rumble(n, 10, 700) * env(n, 0.001, 0.04)


def s_wall_collapse():  # rumbling rubble with cracks through it
    n = int(1.4 * RATE)
    total = rumble(n, 11, 220) * env(n, 0.02, 0.6) * 2.5
    rng = np.random.default_rng(12)
    for s in np.sort(rng.uniform(0, 0.9, 9)):
        m = int(0.08 * RATE)
        at(total, bandpass(noise(m, int(s * 1000)), 400, 3000) * env(m, 0.001, 0.02) * 0.7, s)
    return reverb(total, 0.6, 0.25)


def s_boss_hit():  # a deep boom with an iron ring
    n = int(0.45 * RATE)
    x = sine(sweep(90, 40, n), n) * env(n, 0.001, 0.18)
    return x + 0.35 * bell(240, n, 0.2, ratios=(1, 1.5, 2.2), amps=(1, 0.6, 0.4))


def s_boss_fall():  # a long falling boom into rumble
    n = int(1.6 * RATE)
    x = sine(sweep(120, 30, n, 0.6), n) * env(n, 0.005, 0.5)
    x += rumble(n, 13, 180) * env(n, 0.05, 0.7) * 2
    return reverb(x, 0.8, 0.3)


def s_victory():  # a brass arpeggio up to a held major chord
    total = np.zeros(int(2.0 * RATE))
    for i, nm in enumerate(("C5", "E5", "G5")):
        m = int(0.3 * RATE)
        at(total, lowpass(saw(note(nm), m), 2500) * env(m, 0.01, 0.15, 0.3, 0.05) * 0.5, 0.13 * i)
    m = int(1.5 * RATE)
    for nm in ("C5", "E5", "G5", "C6"):
        vib = 1 + 0.004 * np.sin(2 * np.pi * 5 * np.arange(m) / RATE)
        at(total, lowpass(saw(note(nm) * vib, m), 3000) * env(m, 0.02, 0.6, 0.4, 0.5) * 0.3, 0.42)
    return reverb(total, 0.8, 0.3)


def s_defeat():  # a sad falling trombone, wobbling on its last note
    total = np.zeros(int(2.0 * RATE))
    for i, nm in enumerate(("G4", "F#4", "F4")):
        m = int(0.35 * RATE)
        at(total, lowpass(saw(note(nm), m), 1200) * env(m, 0.03, 0.3, 0.5, 0.08) * 0.6, 0.38 * i)
    m = int(0.9 * RATE)
    wob = note("E4") * (1 + 0.025 * np.sin(2 * np.pi * 6 * np.arange(m) / RATE))
    at(total, lowpass(saw(wob, m), 1000) * env(m, 0.03, 0.6, 0.4, 0.3) * 0.6, 1.14)
    return reverb(total, 0.6, 0.2)


def s_coins():  # a two-step "ka-ching" on a bright square
    total = np.zeros(int(0.3 * RATE))
    for f, s in ((note("B5"), 0), (note("E6"), 0.06)):
        m = int(0.22 * RATE)
        at(total, square(f, m, 0.25) * env(m, 0.001, 0.07) * 0.4, s)
    return total


def s_puzzle_roll():  # two wooden knocks as the block tips over
    total = np.zeros(int(0.25 * RATE))
    for i, (f, s) in enumerate(((300, 0), (240, 0.09))):
        m = int(0.1 * RATE)
        knock = bandpass(noise(m, 20 + i), 200, 1500) * env(m, 0.001, 0.02) + 0.6 * sine(f, m) * env(m, 0.001, 0.03)
        at(total, knock, s)
    return total


def s_roll_blocked():  # a low two-pulse "nope" buzz
    total = np.zeros(int(0.3 * RATE))
    for s in (0, 0.14):
        m = int(0.1 * RATE)
        at(total, lowpass(square(110, m), 900) * env(m, 0.003, 0.2, 0, 0.02) * 0.7, s)
    return total


def s_undo():  # a reversed swoosh ending in a falling blip
    n = int(0.2 * RATE)
    sw = bandpass(noise(n, 30), 500, 4000) * np.linspace(0, 1, n) ** 3 * 0.6
    m = int(0.1 * RATE)
    total = np.zeros(int(0.3 * RATE))
    at(total, sw, 0)
    at(total, sine(sweep(900, 450, m), m) * env(m, 0.002, 0.04) * 0.7, 0.18)
    return total


def s_hurt():  # a dull short knock when a soldier takes a blow
    n = int(0.12 * RATE)
    return sine(sweep(200, 90, n), n) * env(n, 0.001, 0.04) + 0.3 * lowpass(noise(n, 31), 1200) * env(n, 0.001, 0.015)


# ---- music -----------------------------------------------------------------------------------
# Each loop is rendered with its tails (notes, reverb) wrapped onto its start, so the loop point
# is seamless.

def loop_render(length, events):
    """events: (start seconds, samples) pairs; returns exactly `length` seconds, tails wrapped."""
    n = int(round(length * RATE))
    buf = np.zeros(n + RATE * 3)
    for s, part in events:
        at(buf, part, s)
    out = buf[:n].copy()
    tail = buf[n:]
    out[: len(tail)] += tail[:n]
    return out


def wrap_reverb(x, seconds, mix):
    y = reverb(x, seconds, mix)
    out = y[: len(x)].copy()
    out[: len(y) - len(x)] += y[len(x):]
    return out


def m_menu():
    bpm, bars = 96, 8  # 8 bars of 4 beats: 20 s
    beat = 60 / bpm
    chords = [("C4", "E4", "G4"), ("A3", "C4", "E4"), ("F3", "A3", "C4"), ("G3", "B3", "D4")]
    ev = []
    for bar in range(bars):
        ch = chords[bar % 4]
        start = bar * 4 * beat
        m = int(4 * beat * RATE)
        pad = sum(lowpass(saw(note(nm) * 0.5 * (1 + 0.002 * k), m), 900) for k, nm in enumerate(ch))
        ev.append((start, pad * env(m, 0.4, 10, 1.0, 0.4) * 0.12))
        for i in range(8):  # plucked arpeggio on eighths
            nm = ch[i % 3]
            f = note(nm) * (2 if i % 4 == 3 else 1)
            k = int(0.4 * RATE)
            ev.append((start + i * beat / 2, bell(f, k, 0.25, ratios=(1, 2, 3), amps=(1, 0.3, 0.1)) * 0.18))
        root = note(ch[0]) / 2
        k = int(beat * 1.8 * RATE)
        for b in (0, 2):
            ev.append((start + b * beat, sine(root, k) * env(k, 0.01, 0.5) * 0.35))
    x = loop_render(bars * 4 * beat, ev)
    return wrap_reverb(x, 1.2, 0.3)


def m_run():
    bpm, bars = 128, 14  # 14 bars of 4 beats: 26.25 s
    beat = 60 / bpm
    prog = ["A2", "A2", "F2", "G2"]
    motif = ["A4", "C5", "E5", "D5", "C5", "E5", "G5", "E5"]
    ev = []
    kick_n = int(0.25 * RATE)
    kick = sine(sweep(140, 45, kick_n, 0.4), kick_n) * env(kick_n, 0.001, 0.08) * 0.6
    hat_n = int(0.05 * RATE)
    hat = highpass(noise(hat_n, 40), 6000) * env(hat_n, 0.001, 0.012) * 0.15
    snare_n = int(0.18 * RATE)
    snare = bandpass(noise(snare_n, 41), 800, 6000) * env(snare_n, 0.001, 0.05) * 0.3 + sine(190, snare_n) * env(snare_n, 0.001, 0.03) * 0.2
    for bar in range(bars):
        start = bar * 4 * beat
        root = note(prog[bar % 4])
        for b in range(4):
            ev.append((start + b * beat, kick))
            if b % 2 == 1:
                ev.append((start + b * beat, snare))
        for e in range(8):
            ev.append((start + (e + 0.5) * beat / 2, hat))
            k = int(beat / 2 * RATE)
            f = root * (2 if e % 2 else 1)
            ev.append((start + e * beat / 2, lowpass(saw(f, k), 700) * env(k, 0.003, 0.12) * 0.35))
        if bar % 4 in (1, 3) or bar >= 8:  # the lead comes and goes
            for e, nm in enumerate(motif):
                if (bar + e) % 5 == 4:
                    continue
                k = int(beat / 2 * 0.9 * RATE)
                sh = -12 if bar % 4 == 2 else 0
                f = note(nm) * 2 ** (sh / 12)
                ev.append((start + e * beat / 2, lowpass(square(f, k, 0.3), 2400) * env(k, 0.005, 0.12, 0.3, 0.03) * 0.11))
    x = loop_render(bars * 4 * beat, ev)
    return wrap_reverb(x, 0.7, 0.15)


EFFECTS = {
    "tap": s_tap, "start": s_start, "recruit": s_recruit, "merge": s_merge, "door_up": s_door_up,
    "door_down": s_door_down, "trap_hit": s_trap_hit, "trap_kill": s_trap_kill, "tower_shot": s_tower_shot,
    "arrow": s_arrow, "sword_hit": s_sword_hit, "soldier_fall": s_soldier_fall, "enemy_fall": s_enemy_fall,
    "wall_hit": s_wall_hit, "wall_collapse": s_wall_collapse, "boss_hit": s_boss_hit, "boss_fall": s_boss_fall,
    "victory": s_victory, "defeat": s_defeat, "coins": s_coins, "puzzle_roll": s_puzzle_roll,
    "roll_blocked": s_roll_blocked, "undo": s_undo, "hurt": s_hurt,
}
MUSIC = {"music_menu": m_menu, "music_run": m_run}


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", action="append", help="make only this sound (repeatable)")
    ap.add_argument("--wav", help="with one --only: also write the sound as a WAV file here")
    ap.add_argument("--out", default=OUT, help="folder for the OGG files")
    args = ap.parse_args()
    recipes = {**EFFECTS, **MUSIC}
    names = args.only or list(recipes)
    for n in names:
        if n not in recipes:
            sys.exit(f"make_sounds: no recipe named {n!r}")
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for i, name in enumerate(sorted(recipes)):
            if name not in names:
                continue
            x = recipes[name]()
            x = normalise(x, -6.0 if name in MUSIC else -3.0)
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, x)
            if args.wav and len(names) == 1:
                write_wav(args.wav, x)
            q = MUSIC_QUALITY if name in MUSIC else QUALITY
            out = os.path.join(args.out, name + ".ogg")
            subprocess.run(["oggenc", "-Q", "-q", q, "-s", str(1000 + i), "-o", out, wav], check=True)
            print(f"{name}: {len(x) / RATE:.2f} s, {os.path.getsize(out)} bytes")


if __name__ == "__main__":
    main()
