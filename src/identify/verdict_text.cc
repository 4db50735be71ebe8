/*
 * Renders verdicts as text, or counts them per DAT for the summary. Both ways use the indexes in a
 * GameMatch to reach into `dats`, so the list passed must be the one the matcher was built on, in
 * the same order. Names from DATs and diskettes go through ShownFileName here, while `where` must
 * come already shown.
 */
#include "identify/verdict_text.h"

#include "text/shown_file_name.h"

namespace diskcat::identify {
namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string GameOf(const GameMatch& match, const std::vector<DatFile>& dats) {
  const DatFile& dat = dats[match.dat];
  return "\"" + text::ShownFileName(dat.games[match.game].name) + "\" in " + text::ShownFileName(dat.name);
}

void AppendFiles(char sign, const std::vector<std::string>& names, std::string& out) {
  for (const std::string& name : names) {
    out.append("  ").push_back(sign);
    out.append(" ").append(text::ShownFileName(name)).append("\n");
  }
}

}  // namespace

std::string VerdictText(const std::string& where, const DisketteVerdict& verdict, const std::vector<DatFile>& dats) {
  std::string out;
  if (verdict.unknown()) return where + ": unknown\n";
  for (const GameMatch& match : verdict.whole) {
    out += where + ": " + GameOf(match, dats);
    // Extra files do not stop a game from being whole, so they are only counted here, as in " (and
    // 2 other files)"; a near match lists them by name.
    if (!match.extra.empty()) out += " (and " + Counted(match.extra.size(), "other file", "other files") + ")";
    out += "\n";
  }
  // Match clears `near` when a game is whole, so for its verdicts only one of the two loops
  // prints. A game of four roms with three found by hash gives "3 of 4 files", and the fourth
  // follows under - or ~.
  for (const GameMatch& match : verdict.near) {
    const std::size_t roms = dats[match.dat].games[match.game].roms.size();
    out += where + ": near " + GameOf(match, dats) + ": " + std::to_string(match.held) + " of " +
           Counted(roms, "file", "files") + "\n";
    AppendFiles('-', match.missing, out);
    for (const GameMatch::Damaged& damaged : match.damaged) {
      out += "  ~ " + text::ShownFileName(damaged.rom) + (damaged.on_diskette ? " (damaged on the diskette)" : "") + "\n";
    }
    AppendFiles('+', match.extra, out);
  }
  return out;
}

void VerdictTally::Count(const DisketteVerdict& verdict) {
  ++diskettes_;
  if (verdict.unknown()) ++unknown_;
  // Flags per DAT make several matching games of one DAT count as one diskette. A diskette whole
  // in DATs 0 and 2 adds one to both, so the counts can add up to more than the diskettes.
  std::vector<bool> identified_in(identified_.size(), false), near_in(near_.size(), false);
  for (const GameMatch& match : verdict.whole) identified_in[match.dat] = true;
  for (const GameMatch& match : verdict.near) near_in[match.dat] = true;
  for (std::size_t d = 0; d < identified_.size(); ++d) {
    if (identified_in[d]) ++identified_[d];
    else if (near_in[d]) ++near_[d];
  }
}

std::string VerdictTally::Text(const std::vector<DatFile>& dats) const {
  std::string out;
  for (std::size_t d = 0; d < dats.size(); ++d) {
    out += text::ShownFileName(dats[d].name) + " (" + text::ShownFileName(dats[d].path) + ", " +
           Counted(dats[d].games.size(), "game", "games") + "): " + std::to_string(identified_[d]) + " identified, " +
           std::to_string(near_[d]) + " near\n";
  }
  out += "unknown: " + std::to_string(unknown_) + " of " + Counted(diskettes_, "diskette", "diskettes") + "\n";
  return out;
}

}  // namespace diskcat::identify
