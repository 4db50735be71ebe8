#pragma once
// Teledisk's advanced compression: LZSS over a 4 KiB window (matches of 3 to 60 bytes) whose
// literals and match lengths are coded by an adaptive Huffman tree, and whose match distances by
// a fixed code for their top six bits followed by the low six bits as they are.

#include <cstdint>
#include <span>
#include <vector>

namespace diskcat::drive {

// The bytes `packed` stands for, up to `limit` of them: decoding stops at the end of the input
// (a code cut by it is dropped) or at the limit. Every input decodes to something; it is for the
// reader of the result to tell whether that is an image.
std::vector<std::uint8_t> InflateTeledisk(std::span<const std::uint8_t> packed, std::size_t limit);

}  // namespace diskcat::drive
