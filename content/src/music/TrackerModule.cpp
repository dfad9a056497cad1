/*
 * Turns a module description into the bytes of a tracker file. The writer checks the counts and
 * the order list first, then appends title, sample headers, orders, tag, pattern cells and sound
 * to one growing vector. No offsets are stored, so the order of the calls alone decides where each
 * field lands. The helpers check each value as they append it and throw on a misfit, which drops
 * the bytes built so far.
 */
#include "TrackerModule.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The players' period for each note at finetune 0, C-1 to B-3.
constexpr std::array<uint16_t, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};
constexpr size_t kSampleSlots = 31;
// A length is stored as a 16-bit count of two-byte words, hence 131070 bytes at most.
constexpr size_t kMaxSoundBytes = 2 * 0xFFFF;
constexpr size_t kOrderSlots = 128;
constexpr size_t kMaxPatterns = 64;

void putText(std::vector<uint8_t>& out, const std::string& text, size_t width)
{
    if (text.size() > width)
        throw std::invalid_argument("tracker module: text longer than " + std::to_string(width) + ": " + text);
    out.insert(out.end(), text.begin(), text.end());
    // Text that fills the width gets no terminating zero.
    out.insert(out.end(), width - text.size(), 0);
}

// Halves the byte count and writes it high byte first: 5632 bytes become 2816 words, stored as
// 0x0B 0x00.
void putWord(std::vector<uint8_t>& out, size_t bytes)
{
    const size_t words = bytes / 2;
    out.push_back(static_cast<uint8_t>(words >> 8));
    out.push_back(static_cast<uint8_t>(words));
}

void putSampleHeader(std::vector<uint8_t>& out, const TrackerSample& sample)
{
    const size_t size = sample.sound.size();
    const bool looped = sample.loopLength > 0;
    if (size % 2 || size > kMaxSoundBytes || sample.volume > 64 || sample.loopStart % 2 || sample.loopLength % 2
        || sample.loopStart + sample.loopLength > size)
        throw std::invalid_argument("tracker module: sample " + sample.name + " does not fit the layout");
    putText(out, sample.name, 22);
    putWord(out, size);
    out.push_back(0);  // finetune
    out.push_back(sample.volume);
    putWord(out, looped ? sample.loopStart : 0);
    putWord(out, looped ? sample.loopLength : 2);  // one word: no loop
}

void putCell(std::vector<uint8_t>& out, const TrackerCell& cell)
{
    if (cell.sample < 0 || cell.sample > static_cast<int>(kSampleSlots) || cell.note < TrackerCell::kNoNote
        || cell.note >= static_cast<int>(kPeriods.size()) || cell.effect > 0xF)
        throw std::invalid_argument("tracker module: a pattern cell does not fit the layout");
    // Period 0 marks a cell without a note; the range check above keeps the index inside the
    // table.
    const unsigned period = cell.note == TrackerCell::kNoNote ? 0 : kPeriods[static_cast<size_t>(cell.note)];
    const unsigned sample = static_cast<unsigned>(cell.sample);
    // The sample number is split around the 12-bit period: sample 17, note 12 (period 428) and
    // effect 0xC give 0x11 0xAC 0x1C.
    out.push_back(static_cast<uint8_t>((sample & 0xF0) | (period >> 8)));
    out.push_back(static_cast<uint8_t>(period));
    out.push_back(static_cast<uint8_t>(((sample & 0x0F) << 4) | cell.effect));
    out.push_back(cell.parameter);
}

} // namespace

std::vector<uint8_t> writeTrackerModule(const TrackerModule& module)
{
    if (module.samples.size() > kSampleSlots || module.patterns.empty() || module.patterns.size() > kMaxPatterns
        || module.orders.empty() || module.orders.size() > kOrderSlots)
        throw std::invalid_argument("tracker module: counts do not fit the layout");
    // Needs a non-empty order list, which the check above ensures.
    if (*std::max_element(module.orders.begin(), module.orders.end()) >= module.patterns.size())
        throw std::invalid_argument("tracker module: an order names a missing pattern");

    std::vector<uint8_t> out;
    putText(out, module.title, 20);
    // Unused slots still take a 30-byte header, so the order count sits at byte 950.
    for (size_t slot = 0; slot < kSampleSlots; ++slot)
        putSampleHeader(out, slot < module.samples.size() ? module.samples[slot] : TrackerSample{});
    out.push_back(static_cast<uint8_t>(module.orders.size()));
    out.push_back(0);  // the song restarts at position 0
    out.insert(out.end(), module.orders.begin(), module.orders.end());
    out.insert(out.end(), kOrderSlots - module.orders.size(), 0);
    putText(out, "M.K.", 4);
    for (const TrackerPattern& pattern : module.patterns)
        for (const auto& row : pattern.rows)
            for (const TrackerCell& cell : row)
                putCell(out, cell);
    // Sounds follow in slot order without separators; the header lengths alone tell them apart.
    for (const TrackerSample& sample : module.samples)
        out.insert(out.end(), sample.sound.begin(), sample.sound.end());
    return out;
}
