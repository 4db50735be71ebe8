/*
 * Builds synthetic diskette captures from a raw image of 512-byte sectors, repeatable for the same
 * options. TrackCells lays out one revolution of a track with one byte a cell, 1 for a flux
 * transition. WriteHfe packs those cells straight into bits, while TrackFlux turns them into
 * nanoseconds between transitions, with speed error and jitter, for WriteScp and KryoFluxStream to
 * encode in ticks of their own. Sector faults go in at the cell stage and so reach each container;
 * jitter and speed never reach an HFE file.
 */
#include "flux_encoder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace diskcat::flux_testing {
namespace {

// CRC-16-CCITT bit by bit, preset FFFFh: the controller's own arithmetic.
std::uint16_t Crc(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      // The register's top bit is compared with the next data bit before the shift discards it;
      // the polynomial goes in only when they differ.
      const bool top = ((crc >> 15) & 1) != ((byte >> bit) & 1);
      crc = static_cast<std::uint16_t>(crc << 1);
      if (top) crc ^= 0x1021;
    }
  }
  return crc;
}

// Appends a track's cells, two for each data bit, clock first. The last data bit is carried from
// call to call, because the MFM clock of a byte's first bit depends on the bit before it.
class CellWriter {
 public:
  explicit CellWriter(Density density) : density_(density) {}
  void Byte(std::uint8_t byte, unsigned count = 1) {
    for (unsigned n = 0; n < count; ++n) {
      for (int bit = 7; bit >= 0; --bit) {
        const bool data = (byte >> bit) & 1;
        // FM clocks every bit, MFM only a zero that follows a zero. So 4Eh after a zero bit
        // becomes 10 01 00 10 01 01 01 00, which is 9254h.
        const bool clock = density_ == Density::kFm ? true : (!previous_ && !data);
        cells_.push_back(clock);
        cells_.push_back(data);
        previous_ = data;
      }
    }
  }
  void Bytes(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) Byte(byte);
  }
  // 16 cells as given: the MFM sync bytes with a clock left out (A1h: 4489h, C2h: 5224h).
  void Pattern(unsigned cells, bool last_data) {
    for (int bit = 15; bit >= 0; --bit) cells_.push_back((cells >> bit) & 1);
    // The caller passes the pattern's last data bit, 1 for A1h and 0 for C2h, so that the next
    // byte's first clock comes out right.
    previous_ = last_data;
  }
  // An FM mark: data bits with a clock pattern other than all ones.
  void FmMark(std::uint8_t data, std::uint8_t clock) {
    // FEh with clock C7h gives the cells F57Eh. Byte sets every FM clock, so ordinary data written
    // at this alignment cannot look like a mark.
    for (int bit = 7; bit >= 0; --bit) {
      cells_.push_back((clock >> bit) & 1);
      cells_.push_back((data >> bit) & 1);
    }
    previous_ = data & 1;
  }
  std::size_t size() const { return cells_.size(); }
  std::vector<std::uint8_t>& cells() { return cells_; }

 private:
  Density density_;
  bool previous_ = false;
  std::vector<std::uint8_t> cells_;
};

bool HasFault(const std::vector<Fault>& faults, FaultKind kind, unsigned c, unsigned h, unsigned s) {
  return std::any_of(faults.begin(), faults.end(), [&](const Fault& f) {
    return f.kind == kind && f.cylinder == c && f.head == h && f.sector == s;
  });
}

std::size_t TrackCellCount(const DisketteShape& shape) {
  // Data bits in one turn, times two cells each: 250 kbit/s at 300 rpm gives 100000 cells, 500
  // kbit/s at 360 rpm gives 166667 after rounding.
  return static_cast<std::size_t>(std::llround(shape.data_kbit * 1000.0 * 60 / shape.rpm * 2));
}

// Half a data bit: 2000 ns at 250 kbit/s, 1000 ns at 500.
double CellNs(const DisketteShape& shape) { return 500000.0 / shape.data_kbit; }

void MarkStart(CellWriter& out, const DisketteShape& shape, std::uint8_t mark) {
  if (shape.density == Density::kMfm) {
    out.Byte(0x00, 12);
    // Byte would write A1h as 44A9h. The pattern 4489h lacks one of those clocks, which lets a
    // decoder tell the sync from data and find the byte boundaries.
    for (int i = 0; i < 3; ++i) out.Pattern(0x4489, true);
    out.Byte(mark);
  } else {
    out.Byte(0x00, 6);
    out.FmMark(mark, 0xC7);
  }
}

std::vector<std::uint8_t> CrcBytes(const DisketteShape& shape, std::uint8_t mark, const std::vector<std::uint8_t>& field) {
  std::vector<std::uint8_t> covered;
  // In MFM the CRC also covers the three sync bytes, which take it from FFFFh to CDB4h before the
  // mark; in FM it starts at the mark itself.
  if (shape.density == Density::kMfm) covered = {0xA1, 0xA1, 0xA1};
  covered.push_back(mark);
  covered.insert(covered.end(), field.begin(), field.end());
  const std::uint16_t crc = Crc(covered);
  return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
}

void Sector(CellWriter& out, const std::string& raw, const DisketteShape& shape, unsigned c, unsigned h, unsigned s,
            bool corrupt) {
  const std::uint8_t gap = shape.density == Density::kMfm ? 0x4E : 0xFF;
  // The final 2 is the size code: 128 shifted left by 2 is 512 bytes.
  const std::vector<std::uint8_t> id = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                        static_cast<std::uint8_t>(s), 2};
  MarkStart(out, shape, 0xFE);
  out.Bytes(id);
  out.Bytes(CrcBytes(shape, 0xFE, id));
  out.Byte(gap, shape.density == Density::kMfm ? 22 : 11);
  // The image runs by cylinder, then head, then sector, with sectors counted from 1. With 2 heads
  // and 9 sectors, cylinder 1, head 1, sector 3 is block 29, at byte 14848.
  const std::size_t at = ((std::size_t{c} * shape.heads + h) * shape.sectors + (s - 1)) * 512;
  std::vector<std::uint8_t> data(512, 0);
  // A sector that does not lie wholly inside the image stays all zeros, with a CRC that matches.
  if (at + 512 <= raw.size()) std::copy(raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + 512), data.begin());
  const std::vector<std::uint8_t> crc = CrcBytes(shape, 0xFB, data);
  // The flip must come after the CRC is computed: the stored CRC then belongs to the original
  // data, and the sector is found but fails its check.
  if (corrupt) data[100] ^= 0x10;
  MarkStart(out, shape, 0xFB);
  out.Bytes(data);
  out.Bytes(crc);
  out.Byte(gap, shape.gap3);
}

// A drive's timing noise: uniform in [-spread, spread], from a seed, the same on every build.
// (SplitMix64, kept here rather than std::mt19937 so that the encoder's hottest loop stays in
// this file's own optimised code.)
class Jitter {
 public:
  Jitter(std::uint64_t seed, double spread) : state_(seed), spread_(spread) {}
  double Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits are as many as a double holds exactly, so the result cannot round up to 1.
    const double unit = static_cast<double>(z >> 11) * 0x1.0p-53;  // [0, 1)
    return (2 * unit - 1) * spread_;
  }

 private:
  std::uint64_t state_;
  double spread_;
};

std::vector<std::uint8_t> Rotated(std::vector<std::uint8_t> cells, double shift) {
  // The shift is a fraction of a turn: 0.25 of 100000 cells starts the track at cell 25000, and
  // the cells before it move to the end. The remainder makes a full turn the same as none. Cells
  // must not be empty, nor the shift negative.
  const std::size_t by = static_cast<std::size_t>(shift * static_cast<double>(cells.size())) % cells.size();
  std::rotate(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(by), cells.end());
  return cells;
}

void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Set32(std::string& out, std::size_t at, std::uint32_t value) {
  // Overwrites four bytes that must already be in the string, low byte first; it never lengthens
  // it.
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

DisketteShape ShapeOfImage(std::uint64_t bytes) {
  // Whole kilobytes decide, so up to 1023 extra bytes do not change the shape. The values are
  // cylinders, heads, sectors, kbit/s, rpm, density and the gap after each sector.
  switch (bytes / 1024) {
    case 160: return {40, 1, 8, 250, 300, Density::kMfm, 80};
    case 180: return {40, 1, 9, 250, 300, Density::kMfm, 80};
    case 320: return {40, 2, 8, 250, 300, Density::kMfm, 80};
    case 360: return {40, 2, 9, 250, 300, Density::kMfm, 80};
    case 720: return {80, 2, 9, 250, 300, Density::kMfm, 80};
    case 1200: return {80, 2, 15, 500, 360, Density::kMfm, 54};
    case 1440: return {80, 2, 18, 500, 300, Density::kMfm, 84};
    default: throw std::invalid_argument("no diskette of that size");
  }
}

std::vector<std::uint8_t> TrackCells(const std::string& raw, const DisketteShape& shape, unsigned cylinder,
                                     unsigned head, const std::vector<Fault>& faults, unsigned revolution) {
  CellWriter out(shape.density);
  const bool mfm = shape.density == Density::kMfm;
  const std::uint8_t gap = mfm ? 0x4E : 0xFF;
  out.Byte(gap, mfm ? 80 : 40);
  if (mfm) {
    out.Byte(0x00, 12);
    for (int i = 0; i < 3; ++i) out.Pattern(0x5224, false);
    out.Byte(0xFC);
  } else {
    out.Byte(0x00, 6);
    out.FmMark(0xFC, 0xD7);
  }
  out.Byte(gap, mfm ? 50 : 26);
  for (unsigned s = 1; s <= shape.sectors; ++s) {
    if (HasFault(faults, FaultKind::kMissing, cylinder, head, s)) {
      // The missing sector is written to a scratch track only to measure it, then replaced by gap
      // bytes of the same length, 16 cells each, so the sectors after it keep their places.
      CellWriter blank(shape.density);
      Sector(blank, raw, shape, cylinder, head, s, false);
      out.Byte(gap, static_cast<unsigned>(blank.size() / 16));
      continue;
    }
    // A weak sector is bad in revolution 0 alone and reads well in later ones; a bad one fails in
    // each.
    const bool corrupt = HasFault(faults, FaultKind::kBad, cylinder, head, s) ||
                         (revolution == 0 && HasFault(faults, FaultKind::kWeak, cylinder, head, s));
    Sector(out, raw, shape, cylinder, head, s, corrupt);
  }
  const std::size_t length = TrackCellCount(shape);
  // For a 360K track, 146 opening bytes and nine sectors of 654 make 6032 of the 6250 bytes
  // available. A larger gap or more sectors can exceed that.
  if (out.size() > length) throw std::invalid_argument("the sectors do not fit on the track");
  while (out.size() < length) out.Byte(gap);
  // The padding goes in whole bytes and may overshoot: the 166667 cells of a 1200K track are
  // reached at 166672, and five are cut off.
  out.cells().resize(length);
  return out.cells();
}

std::vector<std::vector<double>> TrackFlux(const std::string& raw, const DisketteShape& shape, unsigned cylinder,
                                           unsigned head, const FluxOptions& options) {
  // Each track side has its own noise. With 80 cylinders the added part is at most 159, below
  // 7919, so tracks of neighbouring seeds do not share a sequence.
  Jitter jitter(options.seed * 7919 + cylinder * 2 + head, options.jitter_ns);
  const double cell_ns = CellNs(shape) / options.speed;
  std::vector<std::vector<double>> revolutions(options.revolutions);
  // Time and cell count run on across revolutions, so the interval that spans the index is whole
  // and is counted as the first of the next revolution.
  double last_transition = 0;
  std::uint64_t cell = 0;
  for (unsigned r = 0; r < options.revolutions; ++r) {
    const std::vector<std::uint8_t> cells =
        Rotated(TrackCells(raw, shape, cylinder, head, options.faults, r), options.index_shift);
    // Growing these a transition at a time costs more than writing them, under the sanitizers.
    revolutions[r].reserve(cells.size() / 2);
    for (const std::uint8_t transition : cells) {
      ++cell;
      if (!transition) continue;
      // Noise moves the transition's own time and does not add up. With 2000 ns cells, transitions
      // at cells 2 and 4 shifted by +100 and -50 ns give intervals of 4100 and 3850.
      const double at = static_cast<double>(cell) * cell_ns + (options.jitter_ns > 0 ? jitter.Next() : 0);
      revolutions[r].push_back(at - last_transition);
      last_transition = at;
    }
  }
  return revolutions;
}

std::string WriteScp(const std::string& raw, const DisketteShape& shape, const FluxOptions& options) {
  std::string out = "SCP";
  out += {0x19, 0x04, static_cast<char>(options.revolutions), 0, static_cast<char>(shape.cylinders * 2 - 1), 0x01, 0,
          static_cast<char>(shape.heads == 1 ? 1 : 0), 0};
  Put32(out, 0);  // checksum, set last
  out.append(168 * 4, '\0');
  // Two bytes a transition, and about one transition in every two cells.
  out.reserve(out.size() + TrackCellCount(shape) * options.revolutions * shape.heads * shape.cylinders);
  for (unsigned c = 0; c < shape.cylinders; ++c) {
    for (unsigned h = 0; h < shape.heads; ++h) {
      // Numbers count two sides even for a one-sided diskette, whose odd table slots stay 0. The
      // table has 168 slots, which allows 84 cylinders at most.
      const unsigned number = c * 2 + h;
      const std::size_t header = out.size();
      Set32(out, 0x10 + number * 4, static_cast<std::uint32_t>(header));
      out += "TRK";
      out.push_back(static_cast<char>(number));
      const std::vector<std::vector<double>> revolutions = TrackFlux(raw, shape, c, h, options);
      // Room for each revolution's 12-byte entry, filled in below once its data's place and length
      // are known.
      out.append(revolutions.size() * 12, '\0');
      for (std::size_t r = 0; r < revolutions.size(); ++r) {
        const std::size_t data = out.size();
        std::uint32_t ticks_total = 0;
        for (const double ns : revolutions[r]) {
          std::uint32_t ticks = static_cast<std::uint32_t>(std::llround(ns / 25));
          ticks_total += ticks;
          // A sample holds 16 bits, high byte first unlike the headers, and each zero sample adds
          // 65536 ticks: 70000 ticks become 0000h, 1170h.
          for (; ticks > 0xFFFF; ticks -= 0x10000) out.append(2, '\0');
          out.push_back(static_cast<char>(ticks >> 8));
          out.push_back(static_cast<char>(ticks & 0xFF));
        }
        const std::size_t entry = header + 4 + r * 12;
        Set32(out, entry, ticks_total);
        Set32(out, entry + 4, static_cast<std::uint32_t>(revolutions[r].size()));
        // Counted from the track's own header, not from the start of the file.
        Set32(out, entry + 8, static_cast<std::uint32_t>(data - header));
      }
    }
  }
  std::uint32_t sum = 0;
  // Runs after the table and entries are filled in, since the sum covers them. The cast keeps
  // bytes from 80h up from being added as negative numbers where char is signed.
  for (std::size_t i = 0x10; i < out.size(); ++i) sum += static_cast<std::uint8_t>(out[i]);
  Set32(out, 0x0C, sum);
  return out;
}

std::string WriteHfe(const std::string& raw, const DisketteShape& shape, const FluxOptions& options, int version) {
  std::string out(512, '\xFF');
  const std::string signature = version == 3 ? "HXCHFEV3" : "HXCPICFE";
  out.replace(0, 8, signature);
  out[8] = 0;
  out[9] = static_cast<char>(shape.cylinders);
  out[10] = static_cast<char>(shape.heads);
  out[11] = shape.density == Density::kMfm ? 0x00 : 0x02;
  out[12] = static_cast<char>(shape.data_kbit & 0xFF);
  out[13] = static_cast<char>(shape.data_kbit >> 8);
  out[14] = static_cast<char>(shape.rpm & 0xFF);
  out[15] = static_cast<char>(shape.rpm >> 8);
  out[16] = 0x07;  // generic Shugart interface
  out[17] = 0x01;
  out[18] = 1;  // the track table in block 1
  out[19] = 0;
  std::string table(512, '\xFF');
  std::string tracks;
  const std::size_t first_block = 2;
  for (unsigned c = 0; c < shape.cylinders; ++c) {
    std::string sides[2];
    for (unsigned h = 0; h < shape.heads; ++h) {
      // HFE holds a single revolution here, number 0, so a weak sector is bad in the file for
      // good.
      const std::vector<std::uint8_t> cells =
          Rotated(TrackCells(raw, shape, c, h, options.faults, 0), options.index_shift);
      if (version == 3) sides[h].push_back('\xF1');  // the index, as an opcode
      for (std::size_t i = 0; i < cells.size(); i += 8) {
        unsigned byte = 0;
        // The earliest cell goes into the lowest bit: cells 1 0 0 1 0 0 1 0 pack to 49h.
        for (unsigned bit = 0; bit < 8 && i + bit < cells.size(); ++bit) byte |= unsigned{cells[i + bit]} << bit;
        sides[h].push_back(static_cast<char>(byte));
        if (version == 3 && i == 800) sides[h].push_back('\xF0');  // a no-op inside a gap
      }
    }
    if (shape.heads == 1) sides[1].assign(sides[0].size(), '\0');
    const std::size_t length = std::max(sides[0].size(), sides[1].size());
    for (auto& side : sides) side.resize(length, '\0');
    // Tracks grow by whole 512-byte blocks, so this division is exact. A side of 12500 bytes takes
    // 49 blocks, which puts the second track at block 51.
    const std::size_t block = first_block + tracks.size() / 512;
    table[c * 4] = static_cast<char>(block & 0xFF);
    table[c * 4 + 1] = static_cast<char>(block >> 8);
    // The length covers both sides and must fit in 16 bits: 25000 for a 360K track, 50000 for a
    // 1440K one.
    table[c * 4 + 2] = static_cast<char>((length * 2) & 0xFF);
    table[c * 4 + 3] = static_cast<char>((length * 2) >> 8);
    for (std::size_t at = 0; at < length; at += 256) {
      for (auto& side : sides) {
        // Each block holds 256 bytes of side 0, then 256 of side 1. A short last part is filled
        // with zeros, which the table's length leaves out.
        std::string part = side.substr(at, 256);
        part.resize(256, '\0');
        tracks += part;
      }
    }
  }
  return out + table + tracks;
}

std::string KryoFluxStream(const std::vector<std::vector<double>>& revolutions, bool with_index) {
  constexpr double kSampleHz = 24027428.5714285;  // the device's sample clock, as its text block says
  std::string out;
  std::size_t transitions = 0;
  for (const std::vector<double>& revolution : revolutions) transitions += revolution.size();
  out.reserve(transitions * 2 + 4096);
  // These blocks bypass the position count, which covers only what goes through the stream helper
  // below.
  auto oob = [&out](int type, const std::string& payload) {
    out.push_back(0x0D);
    out.push_back(static_cast<char>(type));
    Put16(out, static_cast<unsigned>(payload.size()));
    out += payload;
  };
  oob(4, std::string("sck=24027428.5714285, ick=3003428.5714285") + '\0');
  std::size_t position = 0;  // bytes of flux and no-op blocks so far
  auto stream = [&out, &position](const std::string& bytes) {
    out += bytes;
    position += bytes.size();
  };
  std::uint32_t index_count = 0;
  for (std::size_t r = 0; r < revolutions.size(); ++r) {
    for (std::size_t i = 0; i < revolutions[r].size(); ++i) {
      const std::size_t starts = position;
      std::uint64_t ticks = static_cast<std::uint64_t>(std::llround(revolutions[r][i] * kSampleHz / 1e9));
      std::string bytes;
      for (; ticks >= 0x10000; ticks -= 0x10000) bytes.push_back(0x0B);
      // First bytes up to 0Dh are block codes, so one byte serves only for 0Eh to FFh. Below 800h
      // two bytes are used, the rest take 0Ch and two more: 96 ticks give 60h, 300 give 01h 2Ch,
      // 5000 give 0Ch 13h 88h.
      if (ticks >= 0x0E && ticks <= 0xFF) {
        bytes.push_back(static_cast<char>(ticks));
      } else if (ticks < 0x800) {
        bytes += {static_cast<char>(ticks >> 8), static_cast<char>(ticks & 0xFF)};
      } else {
        bytes += {0x0C, static_cast<char>(ticks >> 8), static_cast<char>(ticks & 0xFF)};
      }
      stream(bytes);
      if (i == 0 && with_index) {
        std::string index;
        // The index refers to the position where the revolution's first flux block began, although
        // its own block is written after that flux.
        Put32(index, static_cast<std::uint32_t>(starts));
        Put32(index, 0);
        Put32(index, index_count += 1000);
        oob(2, index);
      }
      if (i == 500) stream(std::string("\x09\x00", 2));  // a two-byte no-op
      if (i == 1000) {
        std::string info;
        Put32(info, static_cast<std::uint32_t>(position));
        Put32(info, 10);
        oob(1, info);
      }
    }
  }
  std::string end;
  Put32(end, static_cast<std::uint32_t>(position));
  Put32(end, 0);
  oob(3, end);
  out += "\x0D\x0D\x0D\x0D";
  return out;
}

void WriteKryoFlux(const std::string& raw, const DisketteShape& shape, const FluxOptions& options,
                   const std::string& folder) {
  for (unsigned c = 0; c < shape.cylinders; ++c) {
    for (unsigned h = 0; h < shape.heads; ++h) {
      char name[64];
      // The name brings its own slash, so the folder is given without one; cylinder 5, head 1
      // becomes track05.1.raw.
      std::snprintf(name, sizeof name, "/track%02u.%u.raw", c, h);
      std::ofstream(folder + name, std::ios::binary) << KryoFluxStream(TrackFlux(raw, shape, c, h, options));
    }
  }
}

}  // namespace diskcat::flux_testing
