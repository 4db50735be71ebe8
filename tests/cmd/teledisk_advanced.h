#pragma once
// Teledisk's advanced compression, for test images: dsktrans writes only Teledisk's normal form,
// so the advanced form is made from it here.

#include <string>

namespace diskcat::cmd::testing {

// The same image in advanced form: signature "td", the header's CRC made anew, and everything
// after the 12-byte header coded by LZSS with adaptive Huffman codes (4 KiB window, matches of 3
// to 60 bytes). Without `with_matches` every byte is written as a literal.
std::string AdvancedTeledisk(const std::string& normal, bool with_matches = true);

}  // namespace diskcat::cmd::testing
