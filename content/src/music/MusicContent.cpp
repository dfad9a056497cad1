#include "MusicContent.h"

#include "TrackerModule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A sound played at note C-2 runs at this many samples per second.
constexpr double kSoundRate = 8287.0;
constexpr double kTwoPi = 6.283185307179586;

enum Instrument : int { Kick = 1, Snare, HiHat, Bass, Lead, Pad, Crash };
enum Channel : int { Drums = 0, BassLine = 1, Melody = 2, Backing = 3 };

constexpr uint8_t kEffectPatternBreak = 0xD;
constexpr uint8_t kEffectVolume = 0xC;
constexpr uint8_t kEffectSpeed = 0xF;  // parameters from 32 on set the tempo instead
constexpr uint8_t kTicksPerRow = 6;

// Deterministic noise in -1..1.
class Noise {
public:
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>((m_state >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }

private:
    uint32_t m_state = 0x51A7E5u;
};

std::vector<int8_t> toSound(const std::vector<double>& wave)
{
    std::vector<int8_t> sound;
    sound.reserve(wave.size() + 1);
    for (double v : wave)
        sound.push_back(static_cast<int8_t>(std::lround(std::clamp(v, -1.0, 1.0) * 127.0)));
    if (sound.size() % 2)
        sound.push_back(0);
    return sound;
}

size_t samplesFor(double seconds)
{
    return static_cast<size_t>(seconds * kSoundRate);
}

// A struck sound: `shape` gives each sample from its time and the noise source.
template <class Shape>
TrackerSample struck(const char* name, double seconds, uint8_t volume, Shape shape)
{
    Noise noise;
    std::vector<double> wave(samplesFor(seconds));
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = shape(static_cast<double>(i) / kSoundRate, noise);
    return {name, toSound(wave), volume};
}

TrackerSample kick()
{
    return struck("kick", 0.24, 64, [phase = 0.0](double t, Noise&) mutable {
        phase += kTwoPi * (48.0 + 120.0 * std::exp(-t / 0.025)) / kSoundRate;
        return 0.95 * std::sin(phase) * std::exp(-t / 0.09);
    });
}

TrackerSample snare()
{
    return struck("snare", 0.2, 56, [](double t, Noise& noise) {
        return 0.6 * noise.next() * std::exp(-t / 0.05) + 0.45 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.03);
    });
}

TrackerSample hiHat()
{
    return struck("hihat", 0.06, 40, [previous = 0.0](double t, Noise& noise) mutable {
        const double white = noise.next();
        const double hiss = white - previous;  // the difference keeps the high end
        previous = white;
        return 0.7 * hiss * std::exp(-t / 0.012);
    });
}

TrackerSample crash()
{
    return struck("crash", 1.4, 48, [smooth = 0.0](double t, Noise& noise) mutable {
        smooth = 0.6 * smooth + 0.4 * noise.next();
        return 0.9 * smooth * std::exp(-t / 0.45);
    });
}

// A tone of whole cycles of `cycle` samples, shaped by `level` over time; the last cycle loops,
// so the note holds at the level it reached.
template <class Wave, class Level>
TrackerSample tone(const char* name, size_t cycle, size_t cycles, uint8_t volume, Wave wave, Level level)
{
    std::vector<double> samples(cycle * cycles);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double x = static_cast<double>(i % cycle) / static_cast<double>(cycle);
        samples[i] = wave(x) * level(static_cast<double>(i) / kSoundRate);
    }
    // The looped cycle repeats the level reached at its start, so the loop has no step.
    const size_t last = samples.size() - cycle;
    for (size_t i = last; i < samples.size(); ++i)
        samples[i] = wave(static_cast<double>(i - last) / static_cast<double>(cycle)) * level(static_cast<double>(last) / kSoundRate);
    TrackerSample sample{name, toSound(samples), volume};
    sample.loopStart = last;
    sample.loopLength = cycle;
    return sample;
}

double harmonics(double x, int count, double (*weight)(int))
{
    double sum = 0;
    for (int k = 1; k <= count; ++k)
        sum += weight(k) * std::sin(kTwoPi * k * x);
    return sum;
}

// A 128-sample cycle sounds C2 at note C-2, so bass pitch p (MIDI) is note p - 24.
TrackerSample bass()
{
    return tone("bass", 128, 45, 60,
                [](double x) { return 0.55 * harmonics(x, 7, [](int k) { return 1.0 / k; }); },
                [](double t) { return 0.55 + 0.45 * std::exp(-t / 0.18); });
}

// 32 samples: C4 at C-2, lead pitch p is note p - 48. A hollow pulse that decays to a hold.
TrackerSample lead()
{
    return tone("lead", 32, 100, 52,
                [](double x) { return 0.5 * harmonics(x, 9, [](int k) { return k % 2 ? 1.0 / k : 0.35 / k; }); },
                [](double t) { return 0.4 + 0.6 * std::exp(-t / 0.12); });
}

// 64 samples: C3 at C-2, pad pitch p is note p - 36. Soft, swelling in.
TrackerSample pad()
{
    return tone("pad", 64, 50, 44,
                [](double x) { return 0.7 * harmonics(x, 3, [](int k) { return k == 1 ? 1.0 : 0.25 / k; }); },
                [](double t) { return std::min(1.0, 0.15 + t / 0.3); });
}

int pitchOf(const std::string& name)
{
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        throw std::invalid_argument("music: bad note " + name);
    int pitch = kSteps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++pitch;
        ++at;
    }
    return pitch + 12 * (std::atoi(name.c_str() + at) + 1);
}

struct Chord {
    int root;  // pitch class
    bool minor;

    static Chord named(const std::string& name)
    {
        return {pitchOf(name.substr(0, 1) + "0") % 12, name.size() > 1 && name[1] == 'm'};
    }
    // Chord tone `degree` (0 root, 1 third, 2 fifth, 3 octave, ...) above `base`, the lowest A
    // at or below the root in that octave range.
    int tone(int base, int degree) const
    {
        static const int kMajor[] = {0, 4, 7};
        static const int kMinor[] = {0, 3, 7};
        const int offset = (root - 9 + 12) % 12;
        return base + offset + 12 * (degree / 3) + (minor ? kMinor : kMajor)[degree % 3];
    }
};

std::vector<Chord> chords(const char* names)
{
    std::istringstream in(names);
    std::vector<Chord> out;
    for (std::string name; in >> name;)
        out.push_back(Chord::named(name));
    return out;
}

// The song as sections of whole patterns, each bar 16 rows with one chord.
class Score {
public:
    struct Section {
        int firstOrder;
        int orders;
        int rows;   // per pattern: 64, or 48 ending in a pattern break
        int tempo;  // beats per minute at four rows a beat
        std::vector<Chord> progression;  // repeats over the section's bars
    };

    explicit Score(int orders)
        : m_module{"Quarzel 99 demo", {}, std::vector<TrackerPattern>(static_cast<size_t>(orders)), {}}
    {
        for (int i = 0; i < orders; ++i)
            m_module.orders.push_back(static_cast<uint8_t>(i));
    }

    void begin(const Section& section)
    {
        m_section = section;
        for (int order = section.firstOrder; order < section.firstOrder + section.orders; ++order) {
            // Speed and tempo open every pattern, so a jump into any position plays it in time.
            cell(order, 0, Drums).effect = kEffectSpeed;
            cell(order, 0, Drums).parameter = kTicksPerRow;
            cell(order, 0, BassLine).effect = kEffectSpeed;
            cell(order, 0, BassLine).parameter = static_cast<uint8_t>(section.tempo);
            if (section.rows < TrackerPattern::kRows) {
                cell(order, section.rows - 1, Drums).effect = kEffectPatternBreak;
                cell(order, section.rows - 1, Drums).parameter = 0;
            }
        }
    }

    int bars() const { return m_section.orders * m_section.rows / 16; }
    int orderOfBar(int bar) const { return m_section.firstOrder + bar * 16 / m_section.rows; }
    const Chord& chordOfBar(int bar) const
    {
        return m_section.progression[static_cast<size_t>(bar) % m_section.progression.size()];
    }

    // A note in bar `bar` at row `row` (0..15) of the bar; volume -1 plays the sample's own
    // (the only choice on a pattern's first row, whose effect column keeps the tempo).
    void play(int bar, int row, Channel channel, Instrument instrument, int note, int volume = -1)
    {
        TrackerCell& target = at(bar, row, channel);
        target.note = note;
        target.sample = instrument;
        if (volume >= 0)
            setVolume(target, volume);
    }
    void silence(int bar, int row, Channel channel) { setVolume(at(bar, row, channel), 0); }

    void addInstrument(TrackerSample sample) { m_module.samples.push_back(std::move(sample)); }
    const TrackerModule& module() const { return m_module; }

private:
    TrackerCell& cell(int order, int row, int channel)
    {
        return m_module.patterns[static_cast<size_t>(order)].rows[static_cast<size_t>(row)][static_cast<size_t>(channel)];
    }
    TrackerCell& at(int bar, int row, Channel channel)
    {
        const int sectionRow = bar * 16 + row;
        return cell(m_section.firstOrder + sectionRow / m_section.rows, sectionRow % m_section.rows, channel);
    }
    static void setVolume(TrackerCell& target, int volume)
    {
        if (target.effect != 0)
            throw std::logic_error("music: a volume on a row whose effect column is taken");
        target.effect = kEffectVolume;
        target.parameter = static_cast<uint8_t>(std::clamp(volume, 0, 64));
    }

    TrackerModule m_module;
    Section m_section{};
};

// Instrument notes from pitches (MIDI numbers).
int bassNote(int pitch) { return pitch - 24; }
int leadNote(int pitch) { return pitch - 48; }
int padNote(int pitch) { return pitch - 36; }

constexpr int kBassBase = 33;  // A1
constexpr int kPadBase = 45;   // A2
constexpr int kLeadBase = 57;  // A3

void backingPad(Score& score, int bar, int volume)
{
    const Chord& chord = score.chordOfBar(bar);
    score.play(bar, 0, Backing, Pad, padNote(chord.tone(kPadBase, 0)), volume);
    score.play(bar, 8, Backing, Pad, padNote(chord.tone(kPadBase, 2)), volume);
}

void hiHats(Score& score, int bar)
{
    for (int row = 0; row < 16; row += 2)
        score.play(bar, row, Backing, HiHat, 24, row % 4 ? 40 : 22);
}

void arpeggio(Score& score, int bar, int step, int volume, const int* degrees, int count)
{
    const Chord& chord = score.chordOfBar(bar);
    for (int row = 0, i = 0; row < 16; row += step, ++i)
        score.play(bar, row, Melody, Lead, leadNote(chord.tone(kLeadBase, degrees[i % count])), volume);
}

// Sixteen tokens a bar: a note name, "." to hold, "-" to stop the note.
void melody(Score& score, int firstBar, const std::vector<const char*>& bars, int volume)
{
    for (size_t b = 0; b < bars.size(); ++b) {
        std::istringstream in(bars[b]);
        int row = 0;
        for (std::string token; in >> token; ++row) {
            const int bar = firstBar + static_cast<int>(b);
            if (token == "-")
                score.silence(bar, row, Melody);
            else if (token != ".")
                score.play(bar, row, Melody, Lead, leadNote(pitchOf(token)), volume);
        }
        if (row != 16)
            throw std::logic_error("music: a melody bar without 16 steps");
    }
}

const std::vector<const char*> kTheme = {
    "A4 . . . E5 . . . D5 . C5 . B4 . C5 .",
    "A4 . . . . . C5 . F5 . E5 . C5 . A4 .",
    "G4 . . . C5 . . . E5 . . . G5 . E5 .",
    "D5 . . . . . B4 . G4 . . . B4 . D5 .",
    "E5 . . . A5 . . . G5 . E5 . D5 . C5 .",
    "C5 . . . A4 . . . C5 . D5 . F5 . E5 .",
    "D5 . . . B4 . . . G4 . B4 . D5 . G5 .",
    "A5 . . . . . . . E5 . . . - . . .",
};

const std::vector<const char*> kCoda = {
    "D5 . . . . . . . F5 . . . E5 . . .",
    "C5 . . . . . A4 . . . . . C5 . . .",
    "E5 . . . . . . . C5 . . . A4 . . .",
    "B4 . . . . . . . D5 . . . - . . .",
};

// The intro: a pad alone, an arpeggio, bass, then drums, ending on a snare roll.
void intro(Score& score)
{
    score.begin({0, 9, 64, 116, chords("Am F C G")});
    static const int kUpDown[] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (int bar = 0; bar < score.bars(); ++bar) {
        const int order = score.orderOfBar(bar);
        const Chord& chord = score.chordOfBar(bar);
        backingPad(score, bar, 48);
        if (order >= 1)
            arpeggio(score, bar, 2, order == 1 ? 20 : order < 4 ? 30 : 40, kUpDown, 8);
        if (order >= 2)
            for (int row = 0; row < 16; row += 4)
                score.play(bar, row, BassLine, Bass, bassNote(chord.tone(kBassBase, row == 8 ? 3 : 0)));
        if (order >= 2)
            score.play(bar, 0, Drums, Kick, 12);
        if (order >= 4)
            score.play(bar, 8, Drums, Kick, 12);
        if (order >= 6) {
            score.play(bar, 4, Drums, Snare, 12);
            score.play(bar, 10, Drums, Kick, 12);
            score.play(bar, 12, Drums, Snare, 12);
        }
    }
    const int last = score.bars() - 1;
    for (int row : {8, 10, 12, 13, 14, 15})
        score.play(last, row, Drums, Snare, 12);
}

// Fast: arpeggios on every row over a breakbeat, three bars a pattern. The five patterns last
// 27.7 s: the intro's slide, the knot (11.52 s) and the feedback (15 s) take 27.1 s from the jump
// to position 9, so the cubes start just before position 14 and wait for its first beat.
void drive(Score& score)
{
    score.begin({9, 5, 48, 130, chords("Am G F Am G E Am G F Dm Em Am F G E")});
    static const int kRising[] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int bar = 0; bar < score.bars(); ++bar) {
        const Chord& chord = score.chordOfBar(bar);
        arpeggio(score, bar, 1, 34, kRising, 8);
        hiHats(score, bar);
        for (int row = 0; row < 16; row += 2)
            score.play(bar, row, BassLine, Bass, bassNote(chord.tone(kBassBase, row % 4 ? 3 : 0)));
        for (int row : {0, 6, 10})
            score.play(bar, row, Drums, Kick, 12);
        for (int row : {4, 12})
            score.play(bar, row, Drums, Snare, 12);
    }
}

// The theme over driving eighths, a breakdown, the theme again, and a build.
void theme(Score& score)
{
    score.begin({14, 10, 64, 125, chords("Am F C G Am F G Am")});
    static const int kEighths[] = {0, 0, 3, 0, 2, 0, 3, 2};
    static const int kBroken[] = {0, 2, 1, 3};
    for (int bar = 0; bar < score.bars(); ++bar) {
        const int order = score.orderOfBar(bar);
        const Chord& chord = score.chordOfBar(bar);
        const bool breakdown = order == 16 || order == 17;
        if (breakdown) {
            backingPad(score, bar, 44);
            arpeggio(score, bar, 4, 30, kBroken, 4);
            score.play(bar, 0, BassLine, Bass, bassNote(chord.tone(kBassBase, 0)));
            score.play(bar, 8, BassLine, Bass, bassNote(chord.tone(kBassBase, 3)));
            score.play(bar, 0, Drums, Kick, 12);
            continue;
        }
        hiHats(score, bar);
        for (int row = 0; row < 16; row += 2)
            score.play(bar, row, BassLine, Bass, bassNote(chord.tone(kBassBase, kEighths[row / 2])));
        for (int row : {0, 8, 11})
            score.play(bar, row, Drums, Kick, 12);
        for (int row : {4, 12})
            score.play(bar, row, Drums, Snare, 12);
        if (order >= 22)
            arpeggio(score, bar, 2, 36, kEighths, 8);
    }
    for (int firstBar : {0, 16, 24})
        melody(score, firstBar, kTheme, 44);
    const int last = score.bars() - 1;
    for (int row = 0; row < 16; ++row)
        if (row % 2 || row >= 8)
            score.play(last, row, Drums, Snare, 12);
}

// From the wipe to the credits' end: the wipe (4.1 s), the shadows (28 s), the walk (20 s), the
// explosion (16 s) and the credits (53.8 s and a 3 s fade) take 125 s; the seventeen patterns
// last 140.7 s, so a slow machine's loading does not let the song wrap before the demo ends.
// Opens with a crash where the picture wipes; the coda under the shadows and the walk; a build
// and a second crash for the explosion; then it thins out to the pad under the credits.
void finale(Score& score)
{
    constexpr int kFirst = 24, kOrders = 17;
    constexpr int kBlast = kFirst + 7;     // 57.9 s: the blast, 5.8 s into the explosion
    constexpr int kCredits = kFirst + 8;   // 66.2 s: the credits scroll from about here
    constexpr int kFading = kFirst + 14;   // 115.9 s: the credits' last lines and the fade
    score.begin({kFirst, kOrders, 64, 116, chords("Dm F Am G Dm F E Am")});
    for (int bar = 0; bar < score.bars(); ++bar) {
        const int order = score.orderOfBar(bar);
        const Chord& chord = score.chordOfBar(bar);
        backingPad(score, bar, order < kFading ? 48 : order == kFading ? 32 : 18);
        if (order < kCredits) {
            score.play(bar, 0, BassLine, Bass, bassNote(chord.tone(kBassBase, 0)));
            score.play(bar, 8, BassLine, Bass, bassNote(chord.tone(kBassBase, 2)), 40);
        } else if (bar % 4 == 0) {
            score.play(bar, 0, BassLine, Bass, bassNote(chord.tone(kBassBase, 0)));
        }
        if (order >= kFirst + 2 && order < kCredits) {
            score.play(bar, 0, Drums, Kick, 12);
            score.play(bar, 8, Drums, Kick, 12);
            score.play(bar, 12, Drums, Snare, 12);
        }
        if (order == kBlast - 1 && bar % 4 == 3)
            for (int row = 13; row < 16; ++row)
                score.play(bar, row, Drums, Snare, 12);
    }
    score.play(0, 0, Drums, Crash, 12);
    score.play((kBlast - kFirst) * 4, 0, Drums, Crash, 12);
    for (int firstBar : {8, 12, 16, 20, 32, 36})
        melody(score, firstBar, kCoda, 40);
}

} // namespace

std::vector<uint8_t> musicModule()
{
    Score score(41);
    score.addInstrument(kick());
    score.addInstrument(snare());
    score.addInstrument(hiHat());
    score.addInstrument(bass());
    score.addInstrument(lead());
    score.addInstrument(pad());
    score.addInstrument(crash());
    intro(score);
    drive(score);
    theme(score);
    finale(score);
    return writeTrackerModule(score.module());
}
