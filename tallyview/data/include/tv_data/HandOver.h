#pragma once
// The request a second instance hands to the running one: its argument vector, at most
// kMaxHandOverArguments arguments of at most kMaxHandOverArgumentBytes bytes each.
// Layout: "TVH1", the count, then per argument its length and bytes (numbers 4 bytes,
// little-endian).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr size_t kMaxHandOverArguments = 16;
constexpr size_t kMaxHandOverArgumentBytes = 4096;
constexpr size_t kMaxHandOverBytes = 8 + kMaxHandOverArguments * (4 + kMaxHandOverArgumentBytes);

// Empty when the arguments exceed the limits.
std::vector<uint8_t> EncodeHandOver(const std::vector<std::string>& arguments);
// None for anything malformed or beyond the limits, or an argument that is no clean UTF-8.
std::optional<std::vector<std::string>> DecodeHandOver(const std::vector<uint8_t>& bytes);
