#!/usr/bin/python3
"""Plot the magnitude responses of Tonvik's 25 factory cabinet IRs.

Measures the committed WAV files (it does not re-run the model): each file is
zero-padded to 65536 samples, FFT'd, lightly smoothed (1/12 octave, power
average) for legibility and shifted so its mean level over 100 Hz-8 kHz is 0 dB.
One panel per cabinet (gem), one line per mic position; the other 24 are drawn
faintly behind for context.

Usage (from the repo root, with Debian's python3-matplotlib and python3-numpy):
    /usr/bin/python3 tools/irgen/plot_factory_irs.py [assets/irs] [docs/factory-irs.png]
It also prints the smallest pairwise dB RMS differences over 100 Hz-8 kHz.
"""

import itertools
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

GEMS = [
    ("AGATE", ["I", "II", "III"], "1x12 open back, American ceramic"),
    ("BERYL", ["I", "II", "III"], "2x12 closed back, British 25 W"),
    ("CORAL", ["I", "II", "III"], "4x12 closed back, British 30 W"),
    ("DIAMOND", ["I", "II", "III"], "4x12 closed back, British 75 W"),
    ("GARNET", ["I", "II", "III"], "1x10 open back, small combo"),
    ("JADE", ["I", "II", "III"], "2x10 open back, alnico tens"),
    ("OPAL", ["I", "II"], "1x15 open back, aluminium cap"),
    ("QUARTZ", ["I", "II"], "4x10 open back, tweed"),
    ("RUBY", ["I", "II"], "2x12 closed back, British alnico"),
    ("TOPAZ", ["I"], "1x12 closed back, compact"),
]
MIC_LABEL = {"I": "I  cap, on axis", "II": "II  cap edge", "III": "III  off axis"}
MIC_COLOUR = {"I": "#d62728", "II": "#1f77b4", "III": "#2ca02c"}

FS = 44100
N = 65536


def read_wav24(path):
    data = open(path, "rb").read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE" or data[36:40] != b"data":
        raise ValueError(f"{path}: not a canonical 44-byte-header WAV")
    n = int.from_bytes(data[40:44], "little")
    b = np.frombuffer(data[44:44 + n], dtype=np.uint8).reshape(-1, 3).astype(np.int32)
    v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
    v = np.where(v >= 1 << 23, v - (1 << 24), v)
    return v / 8388608.0


def smoothed_db(x, fraction):
    spectrum = np.abs(np.fft.rfft(x, N)) ** 2
    f = np.fft.rfftfreq(N, 1.0 / FS)
    c = np.concatenate([[0.0], np.cumsum(spectrum)])
    lo = np.searchsorted(f, f * 2 ** (-fraction / 2))
    hi = np.maximum(np.searchsorted(f, f * 2 ** (fraction / 2)), lo + 1)
    return f, 10 * np.log10((c[hi] - c[lo]) / (hi - lo) + 1e-30)


def main():
    irs = sys.argv[1] if len(sys.argv) > 1 else "assets/irs"
    out = sys.argv[2] if len(sys.argv) > 2 else "docs/factory-irs.png"

    plot_f = np.geomspace(20, 20000, 1200)
    band_f = np.geomspace(100, 8000, 304)
    curves, raw = {}, {}
    for gem, mics, _ in GEMS:
        for mic in mics:
            name = f"{gem} {mic}"
            x = read_wav24(os.path.join(irs, name + ".wav"))
            f, db = smoothed_db(x, 1 / 12)
            offset = np.mean(np.interp(band_f, f, db))
            curves[name] = np.interp(plot_f, f, db) - offset
            spectrum_db = 20 * np.log10(np.abs(np.fft.rfft(x, N)) + 1e-12)
            raw[name] = np.interp(band_f, f, spectrum_db)

    fig, axes = plt.subplots(2, 5, figsize=(20, 8.4), sharex=True, sharey=True)
    for ax, (gem, mics, description) in zip(axes.flat, GEMS):
        for other in curves.values():
            ax.semilogx(plot_f, other, color="0.85", linewidth=0.6, zorder=1)
        for mic in mics:
            ax.semilogx(plot_f, curves[f"{gem} {mic}"], color=MIC_COLOUR[mic], linewidth=1.5,
                        label=MIC_LABEL[mic], zorder=3)
        ax.set_title(f"{gem}\n{description}", fontsize=11)
        ax.axvspan(100, 8000, color="#fff3d6", zorder=0)
        ax.grid(True, which="major", color="0.75", linewidth=0.5)
        ax.grid(True, which="minor", color="0.9", linewidth=0.3)
        ax.set_xlim(20, 20000)
        ax.set_ylim(-60, 18)
        ax.set_xticks([20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000])
        ax.set_xticklabels(["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"], fontsize=8)
        ax.legend(loc="lower left", fontsize=8, frameon=True)
    for ax in axes[:, 0]:
        ax.set_ylabel("dB (0 dB = mean over 100 Hz-8 kHz)")
    for ax in axes[1, :]:
        ax.set_xlabel("Hz")
    fig.suptitle("Tonvik factory cabinet IRs: magnitude responses measured from assets/irs/*.wav "
                 "(1/12-octave smoothing; shaded: 100 Hz-8 kHz distinctness band; grey: the other IRs)",
                 fontsize=12)
    fig.tight_layout(rect=(0, 0, 1, 0.95))
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    fig.savefig(out, dpi=80)
    print(f"wrote {out}")

    diffs = []
    for a, b in itertools.combinations(raw, 2):
        d = raw[a] - raw[b]
        diffs.append((np.sqrt(np.mean(d ** 2)), np.sqrt(np.mean((d - d.mean()) ** 2)), a, b))
    print("closest pairs (dB RMS over 100 Hz-8 kHz, unsmoothed; plain / mean removed):")
    for plain, shape, a, b in sorted(diffs, key=lambda t: t[1])[:5]:
        print(f"  {a:12s} vs {b:12s} {plain:5.2f} / {shape:5.2f}")


if __name__ == "__main__":
    main()
