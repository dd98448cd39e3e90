// Tonvik factory cabinet impulse-response synthesiser (see CabIrSynth.h and
// docs/factory-irs.md).
//
// Determinism: everything is computed in double precision with a fixed-size FFT,
// a fixed-seed integer PRNG (splitmix64) and no std::random distributions, so
// the output depends only on this file (and the C library's sin/cos/exp/log).
// Build without -ffast-math (checked below) and without FMA contraction
// (tools/irgen/CMakeLists.txt passes -ffp-contract=off).

#include "CabIrSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <stdexcept>

#if defined(__FAST_MATH__)
 #error "CabIrSynth must not be compiled with -ffast-math: the factory IRs must be reproducible bit for bit."
#endif

namespace tonvik::irsynth
{
namespace
{

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kSampleRate = static_cast<double> (kFactoryIrSampleRate);

// Size of the fine frequency grid / FFT on which each response is built. At
// 44.1 kHz the bin spacing is 0.67 Hz, and the 1.49 s span is well over twice
// the longest IR, which keeps cepstral aliasing negligible.
constexpr int kFftSize = 65536;

// Peak level of every file: -1 dBFS.
constexpr double kPeakLevelDb = -1.0;

//==============================================================================
// Catalogue

const std::vector<FactoryIrInfo>& catalogue()
{
    static const std::vector<FactoryIrInfo> entries {
        { "AGATE I", 16579 },    { "AGATE II", 10751 },   { "AGATE III", 16579 },
        { "BERYL I", 16579 },    { "BERYL II", 16133 },   { "BERYL III", 9173 },
        { "CORAL I", 22050 },    { "CORAL II", 8820 },    { "CORAL III", 9173 },
        { "DIAMOND I", 22050 },  { "DIAMOND II", 9173 },  { "DIAMOND III", 8821 },
        { "GARNET I", 10475 },   { "GARNET II", 22050 },  { "GARNET III", 9173 },
        { "JADE I", 16579 },     { "JADE II", 10751 },    { "JADE III", 16579 },
        { "OPAL I", 22048 },     { "OPAL II", 8820 },
        { "QUARTZ I", 8820 },    { "QUARTZ II", 22004 },
        { "RUBY I", 8820 },      { "RUBY II", 22050 },
        { "TOPAZ I", 8820 },
    };
    return entries;
}

//==============================================================================
// Deterministic PRNG (splitmix64): identical output on every platform.

struct SplitMix64
{
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1), exactly representable (53 random bits). */
    double uniform() { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform in [lo, hi). */
    double range (double lo, double hi) { return lo + (hi - lo) * uniform(); }

    /** Zero-mean, unit-variance-ish noise: sum of four uniforms (Irwin-Hall). */
    double noise() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772; }
};

//==============================================================================
// Radix-2 FFT (in place, iterative). Twiddles are computed directly with
// cos/sin per index (no recurrences), so accuracy does not drift.

class Fft
{
public:
    explicit Fft (int size) : n (size), twiddles (static_cast<std::size_t> (size / 2)), bitReversed (static_cast<std::size_t> (size))
    {
        for (int k = 0; k < n / 2; ++k)
        {
            const double angle = -2.0 * kPi * static_cast<double> (k) / static_cast<double> (n);
            twiddles[static_cast<std::size_t> (k)] = Complex (std::cos (angle), std::sin (angle));
        }

        int bits = 0;
        while ((1 << bits) < n)
            ++bits;

        for (int i = 0; i < n; ++i)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                if ((i >> b) & 1)
                    r |= 1 << (bits - 1 - b);
            bitReversed[static_cast<std::size_t> (i)] = r;
        }
    }

    /** Forward transform: X[k] = sum x[n] e^{-2 pi i k n / N}. */
    void forward (std::vector<Complex>& data) const { transform (data, false); }

    /** Inverse transform, including the 1/N scale. */
    void inverse (std::vector<Complex>& data) const
    {
        transform (data, true);
        const double scale = 1.0 / static_cast<double> (n);
        for (auto& x : data)
            x = Complex (x.real() * scale, x.imag() * scale);
    }

private:
    void transform (std::vector<Complex>& data, bool inverseDirection) const
    {
        for (int i = 0; i < n; ++i)
        {
            const int j = bitReversed[static_cast<std::size_t> (i)];
            if (j > i)
                std::swap (data[static_cast<std::size_t> (i)], data[static_cast<std::size_t> (j)]);
        }

        for (int len = 2; len <= n; len <<= 1)
        {
            const int half = len / 2;
            const int step = n / len;

            for (int start = 0; start < n; start += len)
            {
                for (int k = 0; k < half; ++k)
                {
                    const Complex& t = twiddles[static_cast<std::size_t> (k * step)];
                    const double wr = t.real();
                    const double wi = inverseDirection ? -t.imag() : t.imag();

                    Complex& a = data[static_cast<std::size_t> (start + k)];
                    Complex& b = data[static_cast<std::size_t> (start + k + half)];

                    const double br = b.real() * wr - b.imag() * wi;
                    const double bi = b.real() * wi + b.imag() * wr;

                    b = Complex (a.real() - br, a.imag() - bi);
                    a = Complex (a.real() + br, a.imag() + bi);
                }
            }
        }
    }

    int n;
    std::vector<Complex> twiddles;
    std::vector<int> bitReversed;
};

//==============================================================================
// Analogue-prototype responses evaluated on the j*omega axis (no bilinear
// warping: the grid is the real frequency axis). Each returns |H(f)|^2 or H(f).

double sq (double x) { return x * x; }

/** |a s^2 + b s + c|^2 at s = j w. */
double quadMagSq (double a, double b, double c, double w)
{
    return sq (c - a * w * w) + sq (b * w);
}

/** Second-order high-pass (speaker/enclosure low-frequency resonance). */
double highPass2MagSq (double f, double f0, double q)
{
    const double w = f / f0;
    return sq (w * w) / quadMagSq (1.0, 1.0 / q, 1.0, w);
}

/** First-order high-pass. */
double highPass1MagSq (double f, double f0)
{
    const double w = f / f0;
    return (w * w) / (1.0 + w * w);
}

/** Second-order low-pass. */
double lowPass2MagSq (double f, double f0, double q)
{
    const double w = f / f0;
    return 1.0 / quadMagSq (1.0, 1.0 / q, 1.0, w);
}

/** Peaking (bell) filter, gain in dB at f0 (positive = peak, negative = dip). */
double peakMagSq (double f, double f0, double q, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = f / f0;
    return quadMagSq (1.0, a / q, 1.0, w) / quadMagSq (1.0, 1.0 / (a * q), 1.0, w);
}

/** Low shelf (gain in dB below f0), Q = 1/sqrt(2). */
double lowShelfMagSq (double f, double f0, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = f / f0;
    const double b = std::sqrt (a) * 1.4142135623730951;
    return sq (a) * quadMagSq (1.0, b, a, w) / quadMagSq (a, b, 1.0, w);
}

/** High shelf (gain in dB above f0), Q = 1/sqrt(2). */
double highShelfMagSq (double f, double f0, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = f / f0;
    const double b = std::sqrt (a) * 1.4142135623730951;
    return sq (a) * quadMagSq (a, b, 1.0, w) / quadMagSq (1.0, b, a, w);
}

/** First-order low-pass as a complex (causal, minimum-phase) response. */
Complex lowPass1 (double f, double f0)
{
    const double x = f / f0;
    const double d = 1.0 + x * x;
    return Complex (1.0 / d, -x / d);
}

/** e^{-j 2 pi f tau}: a pure delay of tau seconds. */
Complex delay (double f, double tauSeconds)
{
    const double phase = -2.0 * kPi * f * tauSeconds;
    return Complex (std::cos (phase), std::sin (phase));
}

//==============================================================================
// The physical model's parameters.

struct Mode
{
    double hz, gainDb, q;
};

/** One cabinet (one gem): speaker, enclosure and cone. */
struct Cabinet
{
    const char* gem;
    bool closedBack;

    // Low-frequency resonance of the speaker in its enclosure: closed back = the
    // sealed box's fc / Qtc (bump), open back = free-air-ish fs / Qts.
    double resonanceHz, resonanceQ;

    // Enclosure/panel colouration in the low mids (cavity mode or baffle dip).
    Mode lowMid;

    // Broad rise of the cone's upper-mid output (the "voice" of the speaker).
    Mode presence;

    // Cone break-up: the main peaks and dips in the 1.5-5 kHz region.
    std::array<Mode, 4> breakup;

    // Steep high-frequency roll-off corner (cone stops radiating efficiently).
    double rolloffHz;

    // Open back only: the back wave wrapping round the cabinet, arriving inverted
    // and low-passed after a short delay (cancels the low end, adds a comb).
    double backWaveGain, backWaveDelayMs, backWaveLowPassHz;

    // Height of the speaker above the floor, expressed as the extra path of the
    // floor reflection for the cap position.
    double floorDelayMs;

    // Time constant of the slow diffuse decay (cabinet/room) after the main
    // impulse, and its level relative to the direct sound.
    double diffuseDecayMs, diffuseLevelDb;

    std::uint64_t seed;
};

// Ten cabinets. The speaker descriptions are the inspiration, not a claim that a
// particular product was measured.
const std::array<Cabinet, 10>& cabinets()
{
    static const std::array<Cabinet, 10> cabs { {
        // AGATE: 1x12 open-back combo, American-voiced ceramic speaker. Bright,
        // glassy, loose low end.
        { "AGATE", false, 104.0, 0.75, { 450.0, 3.0, 0.9 }, { 2400.0, 5.0, 0.7 },
          { { { 1900.0, 3.5, 4.0 }, { 3300.0, -5.0, 5.0 }, { 4300.0, 4.0, 4.0 }, { 1450.0, -1.0, 3.0 } } },
          6200.0, 0.38, 0.95, 1200.0, 1.6, 45.0, -26.0, 0xA6A7E001ULL },

        // BERYL: 2x12 closed back, British 25 W "greenback" style. Mid-forward,
        // warm, early roll-off.
        { "BERYL", true, 78.0, 1.35, { 280.0, -2.0, 1.2 }, { 1700.0, 6.5, 1.0 },
          { { { 1500.0, 3.0, 3.0 }, { 2600.0, -5.0, 4.0 }, { 3400.0, 3.0, 5.0 }, { 4600.0, -3.0, 5.0 } } },
          4900.0, 0.0, 0.0, 0.0, 2.0, 30.0, -30.0, 0xBE7F1002ULL },

        // CORAL: 4x12 closed back, British 30 W "V-type". Aggressive 2.5-4.5 kHz
        // presence, tight bottom.
        { "CORAL", true, 85.0, 1.5, { 700.0, -4.0, 1.2 }, { 2800.0, 7.0, 1.0 },
          { { { 2100.0, -3.0, 4.0 }, { 3000.0, 4.0, 4.0 }, { 4500.0, 5.0, 5.0 }, { 1500.0, 3.0, 3.0 } } },
          5800.0, 0.0, 0.0, 0.0, 2.6, 35.0, -30.0, 0xC02A1003ULL },

        // DIAMOND: 4x12 closed back, 75 W British speaker. Scooped mids, big low
        // end, hard 4-5 kHz edge.
        { "DIAMOND", true, 90.0, 1.6, { 750.0, -4.0, 0.9 }, { 3800.0, 6.0, 0.9 },
          { { { 1800.0, 2.0, 5.0 }, { 2500.0, -3.0, 5.0 }, { 5000.0, 5.0, 4.0 }, { 3300.0, -2.0, 6.0 } } },
          6800.0, 0.0, 0.0, 0.0, 2.8, 35.0, -30.0, 0xD1A30004ULL },

        // GARNET: 1x10 open-back small combo. Little bass, honky mids, bright.
        { "GARNET", false, 128.0, 0.7, { 900.0, 2.0, 1.0 }, { 3000.0, 4.0, 0.8 },
          { { { 2200.0, 4.0, 5.0 }, { 3700.0, -5.0, 5.0 }, { 4900.0, 3.0, 6.0 }, { 1650.0, -2.0, 4.0 } } },
          7000.0, 0.45, 0.70, 1800.0, 1.2, 40.0, -25.0, 0x6A27E005ULL },

        // JADE: 2x10 open back, American alnico tens. Sparkly, quick, light bass.
        { "JADE", false, 115.0, 0.8, { 600.0, -3.0, 1.2 }, { 3400.0, 5.0, 0.8 },
          { { { 1600.0, -3.0, 5.0 }, { 2900.0, 5.0, 5.0 }, { 4100.0, 2.0, 6.0 }, { 2200.0, -3.0, 5.0 } } },
          7500.0, 0.40, 0.80, 2000.0, 1.5, 45.0, -26.0, 0x1ADE0006ULL },

        // OPAL: 1x15 open back, aluminium-cap fifteen. Deep but loose, extended
        // and clanky top.
        { "OPAL", false, 72.0, 0.7, { 380.0, 2.0, 0.8 }, { 4200.0, 5.0, 0.9 },
          { { { 2000.0, -4.0, 4.0 }, { 3200.0, 3.0, 6.0 }, { 4800.0, 4.0, 5.0 }, { 1500.0, 1.5, 4.0 } } },
          7000.0, 0.42, 1.40, 1000.0, 1.8, 50.0, -24.0, 0x09A10007ULL },

        // QUARTZ: 4x10 open back, tweed-style. Round low mids, soft top.
        { "QUARTZ", false, 108.0, 0.85, { 380.0, 3.0, 0.9 }, { 2000.0, 3.0, 0.6 },
          { { { 1700.0, 3.0, 5.0 }, { 2400.0, -6.0, 5.0 }, { 3500.0, 4.0, 5.0 }, { 4600.0, -2.0, 5.0 } } },
          4600.0, 0.42, 1.60, 900.0, 2.2, 50.0, -25.0, 0x0A27F008ULL },

        // RUBY: 2x12 closed back, British alnico "blue" style. Chimey, bright,
        // singing upper mids.
        { "RUBY", true, 100.0, 1.1, { 1000.0, 4.0, 1.2 }, { 3200.0, 7.0, 1.6 },
          { { { 1600.0, -3.0, 5.0 }, { 2300.0, 4.0, 5.0 }, { 3900.0, -5.0, 4.0 }, { 4700.0, 3.0, 6.0 } } },
          6000.0, 0.0, 0.0, 0.0, 2.1, 30.0, -30.0, 0x2B1E0009ULL },

        // TOPAZ: 1x12 closed back, compact box. High, peaky box resonance,
        // boxy low mids scooped out, dark top.
        { "TOPAZ", true, 112.0, 1.8, { 400.0, -4.0, 1.0 }, { 2500.0, 6.0, 1.0 },
          { { { 2800.0, 3.0, 4.0 }, { 3600.0, -5.0, 5.0 }, { 4400.0, 3.0, 5.0 }, { 1600.0, -3.0, 5.0 } } },
          4800.0, 0.0, 0.0, 0.0, 1.4, 25.0, -32.0, 0x70FA200AULL },
    } };
    return cabs;
}

/** One microphone position (the numeral: I = cap, II = cap edge, III = off-axis). */
struct MicPosition
{
    double proximityDb;                      // close-mic bass boost (low shelf at 160 Hz)
    double hfShelfHz, hfShelfDb;             // darkening away from the cap
    double rolloffScale;                     // roll-off corner relative to the cab's
    double breakupScale;                     // how strongly the break-up modes show
    Mode positionMode;                       // colouration of this spot on the cone
    double offAxisGain, offAxisDelayMs;      // path difference across the cone (comb)
    double floorGain, floorExtraDelayMs, floorLowPassHz; // floor reflection
};

const std::array<MicPosition, 3>& micPositions()
{
    static const std::array<MicPosition, 3> mics { {
        // I: dead centre on the dust cap, ~2 cm: brightest, most proximity boost.
        { 3.0, 2500.0, 0.0, 1.00, 1.00, { 3000.0, 1.0, 1.0 }, 0.0, 0.0, 0.14, 0.0, 3500.0 },
        // II: cap edge, ~3 cm: darker, a little more low mid, break-up softened.
        { 2.5, 2200.0, -5.0, 0.85, 0.85, { 850.0, 2.0, 0.8 }, 0.20, 0.05, 0.18, 0.25, 3000.0 },
        // III: cone edge, 45 degrees off axis, ~10 cm: darkest, comb from the
        // path difference across the cone, less proximity, stronger floor bounce.
        { 0.5, 2800.0, -8.0, 0.75, 0.70, { 1200.0, -2.0, 1.0 }, 0.45, 0.11, 0.26, 0.60, 2500.0 },
    } };
    return mics;
}

struct Voice
{
    const Cabinet* cab;
    const MicPosition* mic;
    int micIndex;   // 0, 1, 2
};

Voice voiceFor (int catalogueIndex)
{
    const std::string name = factoryIrInfo (catalogueIndex).name;
    const auto space = name.find (' ');
    const std::string gem = name.substr (0, space);
    const std::string numeral = name.substr (space + 1);

    const int micIndex = numeral == "I" ? 0 : numeral == "II" ? 1 : 2;

    for (const auto& cab : cabinets())
        if (gem == cab.gem)
            return { &cab, &micPositions()[static_cast<std::size_t> (micIndex)], micIndex };

    throw std::logic_error ("CabIrSynth: no cabinet for " + name);
}

//==============================================================================
// Synthesis

/** |H(f)|^2 of speaker + enclosure + microphone (the minimum-phase part). */
std::vector<double> magnitudeSquaredResponse (const Voice& v, const std::vector<Mode>& detailModes)
{
    const Cabinet& cab = *v.cab;
    const MicPosition& mic = *v.mic;
    const double rolloff = cab.rolloffHz * mic.rolloffScale;

    std::vector<double> magSq (static_cast<std::size_t> (kFftSize / 2 + 1));

    for (int k = 0; k <= kFftSize / 2; ++k)
    {
        // Bin 0 (DC) is evaluated just above 0 Hz to avoid log(0).
        const double f = std::max (0.25, static_cast<double> (k) * kSampleRate / static_cast<double> (kFftSize));

        double m = highPass2MagSq (f, cab.resonanceHz, cab.resonanceQ);

        // Open baffles lose more deep bass below resonance; closed boxes keep a
        // gentler subsonic slope.
        m *= highPass1MagSq (f, cab.closedBack ? 25.0 : 60.0);

        m *= peakMagSq (f, cab.lowMid.hz, cab.lowMid.q, cab.lowMid.gainDb);
        m *= peakMagSq (f, cab.presence.hz, cab.presence.q, cab.presence.gainDb);

        for (const auto& mode : cab.breakup)
            m *= peakMagSq (f, mode.hz, mode.q, mode.gainDb * mic.breakupScale);

        for (const auto& mode : detailModes)
            m *= peakMagSq (f, mode.hz, mode.q, mode.gainDb);

        // Steep roll-off: 4th-order Butterworth at the corner, plus a 2nd-order
        // section higher up so that the slope keeps steepening.
        m *= lowPass2MagSq (f, rolloff, 0.5411961001461970);
        m *= lowPass2MagSq (f, rolloff, 1.3065629648763766);
        m *= lowPass2MagSq (f, rolloff * 1.7, 0.7071067811865476);

        // Microphone: proximity effect, position colouration, darkening, and the
        // capsule's own presence peak (dynamic mic).
        m *= lowShelfMagSq (f, 160.0, mic.proximityDb);
        m *= peakMagSq (f, mic.positionMode.hz, mic.positionMode.q, mic.positionMode.gainDb);
        m *= highShelfMagSq (f, mic.hfShelfHz, mic.hfShelfDb);
        if (v.micIndex == 0)
            m *= peakMagSq (f, 5200.0, 1.5, 3.0);
        else
            m *= peakMagSq (f, 5200.0, 1.5, 1.5);

        magSq[static_cast<std::size_t> (k)] = m;
    }

    return magSq;
}

/** Minimum-phase spectrum (full N bins) for a magnitude-squared half spectrum,
    via the real cepstrum. */
std::vector<Complex> minimumPhaseSpectrum (const std::vector<double>& magSq, const Fft& fft)
{
    const int n = kFftSize;

    double peak = 0.0;
    for (double m : magSq)
        peak = std::max (peak, m);

    // Floor at -100 dB re the peak keeps the log (and the cepstrum) well behaved.
    const double floorSq = peak * 1.0e-10;

    std::vector<Complex> buf (static_cast<std::size_t> (n));
    for (int k = 0; k <= n / 2; ++k)
    {
        const double logMag = 0.5 * std::log (magSq[static_cast<std::size_t> (k)] + floorSq);
        buf[static_cast<std::size_t> (k)] = Complex (logMag, 0.0);
        if (k > 0 && k < n / 2)
            buf[static_cast<std::size_t> (n - k)] = Complex (logMag, 0.0);
    }

    fft.inverse (buf);   // real cepstrum

    // Fold the cepstrum onto positive quefrencies (causal part).
    for (int i = 1; i < n / 2; ++i)
        buf[static_cast<std::size_t> (i)] = Complex (2.0 * buf[static_cast<std::size_t> (i)].real(), 0.0);
    buf[0] = Complex (buf[0].real(), 0.0);
    buf[static_cast<std::size_t> (n / 2)] = Complex (buf[static_cast<std::size_t> (n / 2)].real(), 0.0);
    for (int i = n / 2 + 1; i < n; ++i)
        buf[static_cast<std::size_t> (i)] = Complex (0.0, 0.0);

    fft.forward (buf);

    for (auto& x : buf)
    {
        const double mag = std::exp (x.real());
        x = Complex (mag * std::cos (x.imag()), mag * std::sin (x.imag()));
    }

    return buf;
}

Complex mul (Complex a, Complex b)
{
    return Complex (a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

std::vector<double> synthesise (int catalogueIndex)
{
    const Voice v = voiceFor (catalogueIndex);
    const Cabinet& cab = *v.cab;
    const MicPosition& mic = *v.mic;
    const int frames = factoryIrInfo (catalogueIndex).frameCount;
    const int n = kFftSize;

    static const Fft fft (kFftSize);

    // Small, irregular cone and surround modes: fixed per cabinet, plus a few
    // that only show at this mic position.
    std::vector<Mode> detail;
    {
        SplitMix64 cabRng { cab.seed };
        for (int i = 0; i < 4; ++i)
        {
            const double hz = std::exp (cabRng.range (std::log (1200.0), std::log (6000.0)));
            const double gain = cabRng.range (-3.0, 3.0) * mic.breakupScale;
            const double q = cabRng.range (5.0, 12.0);
            detail.push_back ({ hz, gain, q });
        }

        const std::uint64_t micSeed = cab.seed * std::uint64_t { 31 } + std::uint64_t { 1 } + static_cast<std::uint64_t> (v.micIndex);
        SplitMix64 micRng { micSeed };
        for (int i = 0; i < 4; ++i)
        {
            const double hz = std::exp (micRng.range (std::log (1000.0), std::log (5500.0)));
            const double gain = micRng.range (-3.5, 3.5);
            const double q = micRng.range (4.0, 9.0);
            detail.push_back ({ hz, gain, q });
        }
    }

    const auto magSq = magnitudeSquaredResponse (v, detail);
    auto spectrum = minimumPhaseSpectrum (magSq, fft);

    // Acoustic paths that are delayed copies of the cone's output.
    const double floorDelay = (cab.floorDelayMs + mic.floorExtraDelayMs) * 1.0e-3;
    for (int k = 0; k <= n / 2; ++k)
    {
        const double f = static_cast<double> (k) * kSampleRate / static_cast<double> (n);
        Complex path (1.0, 0.0);

        // Floor reflection: delayed, low-passed copy.
        path += mic.floorGain * mul (lowPass1 (f, mic.floorLowPassHz), delay (f, floorDelay));

        // Off-axis: the far side of the cone arrives slightly later.
        if (mic.offAxisGain > 0.0)
            path = mul (path, Complex (1.0, 0.0) + mic.offAxisGain * delay (f, mic.offAxisDelayMs * 1.0e-3));

        // Open back: inverted back wave diffracting round the cabinet.
        if (! cab.closedBack)
            path = mul (path, Complex (1.0, 0.0) - cab.backWaveGain * mul (lowPass1 (f, cab.backWaveLowPassHz),
                                                                          delay (f, cab.backWaveDelayMs * 1.0e-3)));

        auto& bin = spectrum[static_cast<std::size_t> (k)];
        bin = mul (bin, path);
        if (k > 0 && k < n / 2)
            spectrum[static_cast<std::size_t> (n - k)] = std::conj (bin);
    }

    // Diffuse decay: exponentially decaying noise (cabinet ring-down and the room
    // around it), coloured by the same speaker response and a darker room.
    std::vector<Complex> diffuse (static_cast<std::size_t> (n));
    {
        const std::uint64_t diffuseSeed = cab.seed ^ (std::uint64_t { 0x5EED0000 } + static_cast<std::uint64_t> (v.micIndex));
        SplitMix64 rng { diffuseSeed };
        const double onset = 0.0025 + 0.0005 * static_cast<double> (v.micIndex);
        const double rise = 0.002;
        const double tau = cab.diffuseDecayMs * 1.0e-3;
        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double> (i) / kSampleRate;
            double env = 0.0;
            if (t >= onset)
            {
                const double r = t - onset;
                const double ramp = r < rise ? 0.5 - 0.5 * std::cos (kPi * r / rise) : 1.0;
                env = ramp * std::exp (-r / tau);
            }
            diffuse[static_cast<std::size_t> (i)] = Complex (env * rng.noise(), 0.0);
        }
        fft.forward (diffuse);
        for (int k = 0; k < n; ++k)
        {
            const int kk = k <= n / 2 ? k : n - k;
            const double f = static_cast<double> (kk) * kSampleRate / static_cast<double> (n);
            Complex room = lowPass1 (f, 2500.0);
            if (k > n / 2)
                room = std::conj (room);
            diffuse[static_cast<std::size_t> (k)] = mul (mul (diffuse[static_cast<std::size_t> (k)], spectrum[static_cast<std::size_t> (k)]), room);
        }
        fft.inverse (diffuse);
    }

    fft.inverse (spectrum);

    double directEnergy = 0.0, diffuseEnergy = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        directEnergy += sq (spectrum[static_cast<std::size_t> (i)].real());
        diffuseEnergy += sq (diffuse[static_cast<std::size_t> (i)].real());
    }
    const double diffuseScale = std::sqrt (std::pow (10.0, cab.diffuseLevelDb / 10.0) * directEnergy / diffuseEnergy);

    // Natural decay: a gentle exponential envelope (damping of the whole
    // system), then a raised-cosine fade over the last 20% of the frame.
    const double envelopeTau = 0.060;
    const int fadeLength = frames / 5;

    std::vector<double> out (static_cast<std::size_t> (frames));
    double peak = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        double x = spectrum[static_cast<std::size_t> (i)].real() + diffuseScale * diffuse[static_cast<std::size_t> (i)].real();
        x *= std::exp (-t / envelopeTau);

        const int fromEnd = frames - 1 - i;
        if (fromEnd < fadeLength)
            x *= 0.5 - 0.5 * std::cos (kPi * static_cast<double> (fromEnd) / static_cast<double> (fadeLength));

        out[static_cast<std::size_t> (i)] = x;
        peak = std::max (peak, std::abs (x));
    }

    const double gain = std::pow (10.0, kPeakLevelDb / 20.0) / peak;
    for (auto& x : out)
        x *= gain;

    return out;
}

std::int32_t quantise24 (double x)
{
    const double scaled = std::round (x * 8388608.0);
    return static_cast<std::int32_t> (std::clamp (scaled, -8388608.0, 8388607.0));
}

void put16 (std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back (static_cast<std::uint8_t> (v & 0xff));
    b.push_back (static_cast<std::uint8_t> ((v >> 8) & 0xff));
}

void put32 (std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16 (b, v & 0xffff);
    put16 (b, v >> 16);
}

void putTag (std::vector<std::uint8_t>& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back (static_cast<std::uint8_t> (tag[i]));
}

} // namespace

//==============================================================================

const std::vector<FactoryIrInfo>& factoryIrCatalogue()
{
    return catalogue();
}

const FactoryIrInfo& factoryIrInfo (int catalogueIndex)
{
    if (catalogueIndex < 1 || catalogueIndex > kFactoryIrCount)
        throw std::out_of_range ("factory IR catalogue index out of range: " + std::to_string (catalogueIndex));

    return catalogue()[static_cast<std::size_t> (catalogueIndex - 1)];
}

std::string factoryIrFileName (int catalogueIndex)
{
    return std::string (factoryIrInfo (catalogueIndex).name) + ".wav";
}

std::vector<double> synthesiseFactoryIrSamplesUnquantised (int catalogueIndex)
{
    return synthesise (catalogueIndex);
}

std::vector<float> synthesiseFactoryIrSamples (int catalogueIndex)
{
    const auto samples = synthesise (catalogueIndex);
    std::vector<float> out;
    out.reserve (samples.size());
    for (double x : samples)
        out.push_back (static_cast<float> (static_cast<double> (quantise24 (x)) / 8388608.0));
    return out;
}

std::vector<std::uint8_t> synthesiseFactoryIrWav (int catalogueIndex)
{
    return encodeWav24Mono (synthesise (catalogueIndex), kFactoryIrSampleRate);
}

std::vector<std::uint8_t> encodeWav24Mono (const std::vector<double>& samples, int sampleRate)
{
    const auto dataBytes = static_cast<std::uint32_t> (samples.size() * 3);
    const std::uint32_t pad = dataBytes & 1u;

    std::vector<std::uint8_t> b;
    b.reserve (44 + dataBytes + pad);

    putTag (b, "RIFF");
    put32 (b, 36 + dataBytes + pad);
    putTag (b, "WAVE");

    putTag (b, "fmt ");
    put32 (b, 16);
    put16 (b, 1);                                              // integer PCM
    put16 (b, 1);                                              // mono
    put32 (b, static_cast<std::uint32_t> (sampleRate));
    put32 (b, static_cast<std::uint32_t> (sampleRate) * 3);   // byte rate
    put16 (b, 3);                                              // block align
    put16 (b, 24);                                             // bits per sample

    putTag (b, "data");
    put32 (b, dataBytes);

    for (double x : samples)
    {
        const auto v = static_cast<std::uint32_t> (quantise24 (x));
        b.push_back (static_cast<std::uint8_t> (v & 0xff));
        b.push_back (static_cast<std::uint8_t> ((v >> 8) & 0xff));
        b.push_back (static_cast<std::uint8_t> ((v >> 16) & 0xff));
    }

    if (pad != 0)
        b.push_back (0);

    return b;
}

} // namespace tonvik::irsynth
