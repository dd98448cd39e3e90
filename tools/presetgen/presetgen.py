#!/usr/bin/python3
"""Writes Tonvik's 31 factory presets (assets/presets/*.zlm) from the table below.

Every preset starts from the parameter defaults and changes only what its sound needs; every
value is checked against its parameter's range and step before anything is written.

Usage, from the repo root:
    python3 tools/presetgen/presetgen.py            # (re)write assets/presets
    python3 tools/presetgen/presetgen.py --check    # fail when the files differ from the table
"""

import math
import os
import sys

# Factory cabs by catalogue index (the cab index parameters count 1..25).
AGATE = {"I": 1, "II": 2, "III": 3}
BERYL = {"I": 4, "II": 5, "III": 6}
CORAL = {"I": 7, "II": 8, "III": 9}
DIAMOND = {"I": 10, "II": 11, "III": 12}
GARNET = {"I": 13, "II": 14, "III": 15}
JADE = {"I": 16, "II": 17, "III": 18}
OPAL = {"I": 19, "II": 20}
QUARTZ = {"I": 21, "II": 22}
RUBY = {"I": 23, "II": 24}
TOPAZ = {"I": 25}

OFF, SAFE, AGGRO = 0, 1, 2          # clipMode
DUAL_MONO, SUM_TO_MONO = 0, 1       # monoStereoMode
HPF_OFF, LPF_OFF = 0, 20001

# (id, kind, minimum, maximum, step, default, decimals) in the order of the parameter layout.
# kind: "bool", "choice", "int", "float", "hpf" (0 or 10..20000), "lpf" (10..20000 or 20001).
PARAMETERS = [
    ("bypassOn", "bool", 0, 1, 1, 0, 1),
    ("outputGain", "float", -24, 24, 0, 0, 2),
    ("clipMode", "choice", 0, 2, 1, SAFE, 1),
    ("monoStereoMode", "choice", 0, 1, 1, DUAL_MONO, 1),
    ("push", "float", 0, 100, 0, 0, 1),
    ("size", "float", 0, 100, 0, 0, 1),
    ("cab1Index", "int", 1, 25, 1, 1, 1),
    ("cab2Index", "int", 1, 25, 1, 10, 1),
    ("cab1On", "bool", 0, 1, 1, 1, 1),
    ("cab1PhaseFlip", "bool", 0, 1, 1, 0, 1),
    ("cab1Vol", "float", -60, 10, 0.1, 0, 2),
    ("cab1Delay", "float", 0, 2, 0.001, 0, 3),
    ("cab2On", "bool", 0, 1, 1, 1, 1),
    ("cab2PhaseFlip", "bool", 0, 1, 1, 0, 1),
    ("cab2Vol", "float", -60, 10, 0.1, 0, 2),
    ("cab2Delay", "float", 0, 2, 0.001, 0, 3),
    ("cabBlend", "float", 0, 1, 0.01, 0, 2),
    ("shortRoomMix", "float", 0, 1, 0.01, 0, 2),
    ("unmudOn", "bool", 0, 1, 1, 0, 1),
    ("unmudThresh", "float", -48, 0, 0.1, -6, 2),
    ("cabEqHPF", "hpf", 0, 20000, 1, 80, 1),
    ("cabEqLPF", "lpf", 10, 20001, 1, 9000, 1),
    ("eq60", "float", -12, 12, 0.1, 0, 2),
    ("eq125", "float", -12, 12, 0.1, 0, 2),
    ("eq250", "float", -12, 12, 0.1, 0, 2),
    ("eq500", "float", -12, 12, 0.1, 0, 2),
    ("eq1k", "float", -12, 12, 0.1, 0, 2),
    ("eq2k", "float", -12, 12, 0.1, 0, 2),
    ("eq4k", "float", -12, 12, 0.1, 0, 2),
    ("eq8k", "float", -12, 12, 0.1, 0, 2),
    ("cabEqBypass", "bool", 0, 1, 1, 1, 1),
]


def one_cab(index, **rest):
    """A single cab: cab 2 switched off."""
    return dict(cab1Index=index, cab2On=0, **rest)


def two_cabs(first, second, blend, **rest):
    """Both cabs on, blended (0 = first only, 1 = second only)."""
    return dict(cab1Index=first, cab2Index=second, cabBlend=blend, **rest)


def eq(hpf, lpf, **bands):
    """The equaliser switched in: high-pass and low-pass cutoffs in Hz plus band gains in dB."""
    return {"cabEqBypass": 0, "cabEqHPF": hpf, "cabEqLPF": lpf, **bands}


PRESETS = {
    "Default": {},

    # Doom and sludge: the dark off-axis AGATE mics, heavy push and size, top end rolled away.
    "Agate Sludge": {
        **two_cabs(AGATE["III"], AGATE["II"], 0.35),
        **eq(hpf=40, lpf=5500, eq60=2.0, eq125=3.0, eq250=1.5, eq500=-2.0, eq1k=-1.0,
             eq2k=-1.5, eq4k=-3.0, eq8k=-4.0),
        "push": 70, "size": 65, "shortRoomMix": 0.10, "outputGain": -4.0,
    },
    # Sounds big at bedroom level: a compact 1x12 with some 4x12 body, size and a little room.
    "Bedroom Hero": {
        **two_cabs(TOPAZ["I"], CORAL["II"], 0.30),
        **eq(hpf=70, lpf=8000, eq125=1.5, eq500=-1.5, eq2k=1.0),
        "push": 35, "size": 40, "shortRoomMix": 0.18, "outputGain": -2.0,
    },
    "Beryl Hammer": {
        **two_cabs(BERYL["I"], BERYL["II"], 0.40),
        **eq(hpf=90, lpf=7500, eq125=1.0, eq500=-2.5, eq1k=1.5, eq2k=2.0),
        "push": 60, "size": 45, "outputGain": -3.0,
    },
    "Beryl Plated Crunch": {
        **two_cabs(BERYL["II"], BERYL["III"], 0.25),
        **eq(hpf=75, lpf=9500, eq250=-1.0, eq1k=2.0, eq2k=1.5, eq4k=1.0),
        "push": 45, "size": 25, "shortRoomMix": 0.08, "outputGain": -2.0,
    },
    # Two BERYL mics a third of a millisecond apart sweep a comb; summed with a wide room.
    "Beryl Waves": {
        **two_cabs(BERYL["I"], BERYL["III"], 0.50, cab2Delay=0.35),
        **eq(hpf=60, lpf=10000, eq4k=1.0, eq8k=1.5),
        "monoStereoMode": SUM_TO_MONO, "push": 15, "size": 20, "shortRoomMix": 0.35,
        "outputGain": -1.0,
    },
    "Cab Ride Home": {
        **two_cabs(JADE["II"], AGATE["III"], 0.40),
        **eq(hpf=70, lpf=6500, eq250=1.0, eq2k=-1.5, eq4k=-2.0),
        "push": 10, "size": 15, "shortRoomMix": 0.22,
    },
    # Warm and aged, like the wine: both RUBY cabs, soft top.
    "Cab Sav": {
        **two_cabs(RUBY["II"], RUBY["I"], 0.30),
        **eq(hpf=60, lpf=7000, eq125=1.5, eq250=1.0, eq4k=-1.5, eq8k=-2.5),
        "push": 25, "size": 35, "shortRoomMix": 0.12, "outputGain": -1.0,
    },
    # Clean country snap: a bright 2x10, scooped low mids, lifted presence.
    "Chicken Pickin'": {
        **one_cab(JADE["I"]),
        **eq(hpf=100, lpf=12000, eq250=-2.0, eq500=-1.0, eq2k=2.0, eq4k=3.0, eq8k=1.5),
        "push": 10, "shortRoomMix": 0.06,
    },
    "Chug Life": {
        **two_cabs(DIAMOND["I"], CORAL["I"], 0.40),
        **eq(hpf=90, lpf=8000, eq60=-1.0, eq125=2.0, eq250=-1.0, eq500=-3.0, eq1k=-1.0,
             eq2k=1.5, eq4k=2.0, eq8k=-2.0),
        "unmudOn": 1, "unmudThresh": -20.0, "push": 55, "size": 50, "outputGain": -3.5,
    },
    "Coral Reef Blues": {
        **two_cabs(CORAL["II"], CORAL["III"], 0.30),
        **eq(hpf=70, lpf=7000, eq500=1.0, eq1k=2.0, eq4k=-1.0),
        "push": 35, "size": 30, "shortRoomMix": 0.15, "outputGain": -2.0,
    },
    "Diamond Block Party": {
        **two_cabs(DIAMOND["I"], DIAMOND["II"], 0.50),
        **eq(hpf=70, lpf=9500, eq60=1.5, eq125=1.0, eq2k=1.0, eq4k=2.0),
        "monoStereoMode": SUM_TO_MONO, "clipMode": AGGRO, "push": 50, "size": 55,
        "shortRoomMix": 0.12, "outputGain": -3.0,
    },
    # Tight and gated: UNMUD holds the lows, a high HPF and a deep 500 Hz cut.
    "Diamond Gates": {
        **two_cabs(DIAMOND["II"], DIAMOND["III"], 0.20),
        **eq(hpf=110, lpf=8500, eq125=1.0, eq500=-3.5, eq2k=2.0, eq4k=1.5),
        "unmudOn": 1, "unmudThresh": -18.0, "clipMode": AGGRO, "push": 60, "size": 30,
        "outputGain": -4.0,
    },
    "Diamond Signals": {
        **two_cabs(DIAMOND["I"], DIAMOND["III"], 0.50, cab2Delay=0.12),
        **eq(hpf=85, lpf=11000, eq1k=1.5, eq2k=2.5, eq8k=1.0),
        "push": 30, "size": 20, "shortRoomMix": 0.10, "outputGain": -1.5,
    },
    # Tight and bright: lows cut hard and held by UNMUD, presence and air lifted.
    "Djent Lemonade": {
        **one_cab(CORAL["I"]),
        **eq(hpf=120, lpf=12000, eq60=-3.0, eq125=-1.0, eq250=-2.0, eq500=-3.0, eq1k=1.0,
             eq2k=3.0, eq4k=4.0, eq8k=2.0),
        "unmudOn": 1, "unmudThresh": -16.0, "clipMode": AGGRO, "push": 40, "size": 10,
        "outputGain": -2.5,
    },
    # Tames fizz: dark off-axis mic, low LPF, the top two bands pulled down.
    "Fizz Buster": {
        **two_cabs(CORAL["III"], RUBY["I"], 0.30),
        **eq(hpf=80, lpf=5200, eq2k=-1.0, eq4k=-3.0, eq8k=-5.0),
        "push": 45, "size": 20, "outputGain": -1.0,
    },
    "Garage Days": {
        **two_cabs(QUARTZ["II"], AGATE["I"], 0.35),
        **eq(hpf=80, lpf=7500, eq500=1.5, eq1k=1.0, eq8k=-2.0),
        "push": 65, "size": 35, "shortRoomMix": 0.20, "outputGain": -3.0,
    },
    "Garnet Doom": {
        **two_cabs(GARNET["II"], GARNET["III"], 0.40),
        **eq(hpf=35, lpf=4500, eq60=3.0, eq125=2.0, eq1k=-2.0, eq4k=-3.5, eq8k=-5.0),
        "clipMode": AGGRO, "push": 75, "size": 80, "shortRoomMix": 0.12, "outputGain": -5.0,
    },
    "Garnet Glow": {
        **two_cabs(GARNET["I"], GARNET["II"], 0.30),
        **eq(hpf=70, lpf=7500, eq250=1.5, eq500=1.0, eq4k=-1.0, eq8k=-2.0),
        "push": 25, "size": 20, "shortRoomMix": 0.18, "outputGain": -1.0,
    },
    "Garnet Tower Clean": {
        **two_cabs(GARNET["I"], GARNET["III"], 0.20),
        **eq(hpf=75, lpf=10500, eq125=1.0, eq2k=1.0, eq4k=1.5),
        "size": 10, "shortRoomMix": 0.14,
    },
    "Indie Sparkle": {
        **two_cabs(JADE["I"], QUARTZ["I"], 0.35),
        **eq(hpf=95, lpf=14000, eq250=-1.5, eq2k=1.5, eq4k=2.5, eq8k=3.0),
        "push": 12, "size": 5, "shortRoomMix": 0.20, "outputGain": -0.5,
    },
    "Jade Hour": {
        **two_cabs(JADE["II"], JADE["III"], 0.40),
        **eq(hpf=55, lpf=6000, eq125=1.0, eq250=1.0, eq2k=-1.0, eq4k=-2.5, eq8k=-3.0),
        "push": 5, "size": 15, "shortRoomMix": 0.16,
    },
    "Lead Me On": {
        **two_cabs(RUBY["I"], CORAL["II"], 0.35),
        **eq(hpf=100, lpf=8000, eq500=1.0, eq1k=3.0, eq2k=1.5, eq8k=-2.0),
        "push": 70, "size": 40, "shortRoomMix": 0.22, "outputGain": -4.0,
    },
    "Load Bearing Riffs": {
        **two_cabs(CORAL["I"], DIAMOND["I"], 0.50),
        **eq(hpf=60, lpf=8500, eq60=2.0, eq125=2.5, eq500=-2.0, eq2k=1.0),
        "unmudOn": 1, "unmudThresh": -24.0, "push": 60, "size": 70, "outputGain": -4.5,
    },
    # A boomy 1x15 cleaned up: UNMUD working hard, a high HPF, low mids cut.
    "Mud Be Gone": {
        **two_cabs(OPAL["I"], AGATE["I"], 0.40),
        **eq(hpf=140, lpf=10000, eq125=-2.0, eq250=-3.0, eq500=-1.0, eq2k=1.0),
        "unmudOn": 1, "unmudThresh": -30.0,
    },
    "Palm Mute Paradise": {
        **two_cabs(CORAL["II"], DIAMOND["III"], 0.30),
        **eq(hpf=85, lpf=8000, eq60=1.0, eq125=3.0, eq250=-1.5, eq500=-2.5, eq2k=1.5),
        "unmudOn": 1, "unmudThresh": -22.0, "push": 55, "size": 60, "outputGain": -3.5,
    },
    # A little 1x10 made large: lots of size and a stereo room.
    "Small Room Big Dreams": {
        **one_cab(GARNET["I"]),
        **eq(hpf=60, lpf=9000, eq125=2.0, eq4k=1.0),
        "monoStereoMode": SUM_TO_MONO, "push": 20, "size": 75, "shortRoomMix": 0.40,
        "outputGain": -2.0,
    },
    # Two 4x12s, summed into a big stereo room with size near the top.
    "Stadium Sized": {
        **two_cabs(DIAMOND["I"], CORAL["I"], 0.50, cab2Delay=0.25),
        **eq(hpf=70, lpf=10000, eq60=1.0, eq125=1.5, eq4k=1.5, eq8k=1.0),
        "monoStereoMode": SUM_TO_MONO, "push": 45, "size": 85, "shortRoomMix": 0.65,
        "outputGain": -4.0,
    },
    "Sunday Morning Clean": {
        **two_cabs(OPAL["II"], JADE["II"], 0.35),
        **eq(hpf=60, lpf=8500, eq250=0.5, eq4k=-1.0, eq8k=-1.5),
        "size": 10, "shortRoomMix": 0.20,
    },
    "Tight Like Skinny Jeans": {
        **one_cab(TOPAZ["I"]),
        **eq(hpf=130, lpf=9500, eq60=-2.5, eq125=-1.0, eq500=-1.5, eq2k=2.0, eq4k=1.5),
        "unmudOn": 1, "unmudThresh": -18.0, "push": 45, "size": 10, "outputGain": -2.0,
    },
    # An open-back American 1x12 against an off-axis British 4x12, cab 2 slightly late.
    "Two Cabs Are Better Than One": {
        **two_cabs(AGATE["I"], DIAMOND["III"], 0.50, cab2Delay=0.15, cab2Vol=-1.0),
        **eq(hpf=75, lpf=10000),
        "push": 30, "size": 30, "shortRoomMix": 0.10, "outputGain": -1.5,
    },
}

EXPECTED_NAMES = [
    "Agate Sludge", "Bedroom Hero", "Beryl Hammer", "Beryl Plated Crunch", "Beryl Waves",
    "Cab Ride Home", "Cab Sav", "Chicken Pickin'", "Chug Life", "Coral Reef Blues", "Default",
    "Diamond Block Party", "Diamond Gates", "Diamond Signals", "Djent Lemonade", "Fizz Buster",
    "Garage Days", "Garnet Doom", "Garnet Glow", "Garnet Tower Clean", "Indie Sparkle",
    "Jade Hour", "Lead Me On", "Load Bearing Riffs", "Mud Be Gone", "Palm Mute Paradise",
    "Small Room Big Dreams", "Stadium Sized", "Sunday Morning Clean",
    "Tight Like Skinny Jeans", "Two Cabs Are Better Than One",
]


def check_value(preset, pid, kind, lo, hi, step, value):
    where = f"{preset}: {pid} = {value}"
    if kind == "hpf":
        ok = value == HPF_OFF or (10 <= value <= 20000 and value == int(value))
    elif kind == "lpf":
        ok = value == LPF_OFF or (10 <= value <= 20000 and value == int(value))
    else:
        ok = lo <= value <= hi
        if ok and step:
            steps = (value - lo) / step
            ok = math.isclose(steps, round(steps), abs_tol=1e-6)
    if not ok:
        raise ValueError(f"{where} is not a legal value")


def render(name, settings):
    unknown = set(settings) - {p[0] for p in PARAMETERS}
    if unknown:
        raise ValueError(f"{name}: unknown parameters {sorted(unknown)}")
    if settings.get("bypassOn", 0) != 0:
        raise ValueError(f"{name}: factory presets are stored with the bypass off")

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<tonvikParams>"]
    for pid, kind, lo, hi, step, default, decimals in PARAMETERS:
        value = settings.get(pid, default)
        check_value(name, pid, kind, lo, hi, step, value)
        lines.append(f'  <PARAM id="{pid}" value="{value:.{decimals}f}"/>')
    lines.append("</tonvikParams>")
    return "\n".join(lines) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    folder = os.path.join(root, "assets", "presets")

    if sorted(PRESETS) != sorted(EXPECTED_NAMES):
        raise ValueError("the preset table must hold exactly the 31 shipped names")

    os.makedirs(folder, exist_ok=True)
    stale = []
    for name in EXPECTED_NAMES:
        text = render(name, PRESETS[name])
        path = os.path.join(folder, name + ".zlm")
        current = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if current == text:
            continue
        if check:
            stale.append(name)
        else:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
            print(f"wrote {os.path.relpath(path, root)}")

    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
