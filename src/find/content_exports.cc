/*
 * Turns index hits into one of three documents as they arrive, without collecting them. ExportSink
 * keeps the order: head, then for each diskette its start, entries and end, then the tail; the
 * derived classes supply the text of those parts. It tells diskettes apart by image id, so the
 * hits of one diskette must come one after another, or it is opened a second time.
 */
#include "find/content_exports.h"

#include <cstdint>
#include <set>
#include <string>

#include "cli/version.h"
#include "find/hit_format.h"
#include "text/code_page_437.h"
#include "text/xml_text.h"

namespace diskcat::find {
namespace {

void Xml(std::string_view utf8, std::string& out) { text::AppendXmlText(utf8, out); }

// An attribute ` NAME="VALUE"`, when there is a value.
void Attribute(const char* name, const std::optional<std::string>& value, std::string& out) {
  // A value not recorded leaves the attribute out altogether rather than writing it empty.
  if (!value) return;
  out += ' ';
  out += name;
  out += "=\"";
  Xml(*value, out);
  out += '"';
}

// Writes a document: its head before the first hit, a part per diskette, its tail at the end.
class ExportSink : public HitSink {
 public:
  explicit ExportSink(Output& output) : output_(output) {}
  // Ignored, because a diskette is opened by its first hit; one without hits does not appear in
  // the document.
  void StartDiskette(std::string_view) override {}
  void Take(const Hit& hit) override {
    std::string& out = output_.text();
    if (!found_) Head(out);
    // The id is compared only once a hit has been found, so the initial 0 of diskette_ is never
    // mistaken for a real image id.
    if (!found_ || hit.diskette->image_id != diskette_) {
      if (found_) EndDiskette(out);
      diskette_ = hit.diskette->image_id;
      std::string volume;
      text::AppendCp437ToUtf8(hit.volume, volume);
      StartDiskette(hit, volume, out);
    }
    // Set only now: the tests above need to know whether an earlier hit wrote the head and left a
    // diskette open.
    found_ = true;
    Entry(hit, out);
    output_.MaybeFlush();
  }
  bool Finish() override {
    std::string& out = output_.text();
    // Without hits the head and tail are still written, so an XML export stays well formed; the
    // return value tells that nothing was found.
    if (!found_) Head(out);
    if (found_) EndDiskette(out);
    Tail(out);
    output_.Flush();
    return found_;
  }

 protected:
  // The parts with empty bodies are optional: the sums format has no head, diskette end or tail.
  virtual void Head(std::string&) {}
  virtual void StartDiskette(const Hit& hit, const std::string& volume, std::string& out) = 0;
  virtual void Entry(const Hit& hit, std::string& out) = 0;
  virtual void EndDiskette(std::string&) {}
  virtual void Tail(std::string&) {}

 private:
  Output& output_;
  bool found_ = false;
  std::int64_t diskette_ = 0;
};

class DatExport : public ExportSink {
 public:
  using ExportSink::ExportSink;

 private:
  void Head(std::string& out) override {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
           "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
           "<datafile>\n\t<header>\n\t\t<name>diskcat</name>\n\t\t<description>diskettes of a diskcat "
           "collection index</description>\n\t\t<version>";
    out += cli::kVersion;
    out += "</version>\n\t\t<author>diskcat-find</author>\n\t</header>\n";
  }
  // A DAT names each game once: a second diskette of the same name is "NAME (2)".
  void StartDiskette(const Hit&, const std::string& volume, std::string& out) override {
    std::string name = volume.empty() ? "NO NAME" : volume;
    // Counts up until the name is free: a third GAMES finds "GAMES (2)" taken and becomes "GAMES
    // (3)". A volume that really bears such a name is stepped over in the same way.
    for (int copy = 2; names_.contains(name); ++copy) name = (volume.empty() ? "NO NAME" : volume) + " (" + std::to_string(copy) + ")";
    names_.insert(name);
    out += "\t<game name=\"";
    Xml(name, out);
    out += "\">\n\t\t<description>";
    Xml(name, out);
    out += "</description>\n";
  }
  void Entry(const Hit& hit, std::string& out) override {
    if (hit.entry.is_directory) return;
    // Hits must come from an index: contents is dereferenced here, and the diskette in Take.
    const index::IndexEntry& e = *hit.contents;
    out += "\t\t<rom name=\"";
    Xml(DosPathOf(hit, '\\'), out);
    out += "\" size=\"" + std::to_string(e.size) + '"';
    Attribute("crc", e.crc32, out);
    Attribute("md5", e.md5, out);
    Attribute("sha1", e.sha1, out);
    Attribute("sha256", e.sha256, out);
    if (e.damaged()) out += " status=\"baddump\"";
    out += "/>\n";
  }
  void EndDiskette(std::string& out) override { out += "\t</game>\n"; }
  void Tail(std::string& out) override { out += "</datafile>\n"; }

  // The names given out so far in the whole document, with their numbers.
  std::set<std::string> names_;
};

class DfxmlExport : public ExportSink {
 public:
  using ExportSink::ExportSink;

 private:
  void Head(std::string& out) override {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" version=\"1.0\">\n"
           "  <metadata>\n    <dc:type>File System Listing</dc:type>\n  </metadata>\n"
           "  <creator version=\"1.0\">\n    <program>diskcat-find</program>\n    <version>";
    out += cli::kVersion;
    out += "</version>\n  </creator>\n";
  }
  void StartDiskette(const Hit& hit, const std::string& volume, std::string& out) override {
    out += "  <volume offset=\"0\">\n";
    if (!hit.diskette->file_system.empty()) {
      out += "    <ftype_str>";
      std::string lower;
      // Only A to Z are changed, whatever the locale: "FAT12" becomes "fat12".
      for (const char c : hit.diskette->file_system) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      Xml(lower, out);
      out += "</ftype_str>\n";
    }
    out += "    <volume_name>";
    Xml(volume, out);
    out += "</volume_name>\n    <image_filename>";
    Xml(ShownImage(*hit.diskette), out);
    out += "</image_filename>\n";
  }
  void Entry(const Hit& hit, std::string& out) override {
    const index::IndexEntry& e = *hit.contents;
    out += "    <fileobject>\n      <filename>";
    Xml(DosPathOf(hit, '/'), out);
    out += "</filename>\n      <name_type>";
    out += e.is_directory ? 'd' : 'r';
    out += "</name_type>\n      <filesize>" + std::to_string(e.size) + "</filesize>\n      <alloc>";
    out += e.deleted ? '0' : '1';
    out += "</alloc>\n";
    // Nineteen characters is the length of a full date and time with one separator at index 10:
    // "1992-04-10 06:00:00" becomes "1992-04-10T06:00:00". A time of another length is left out.
    if (e.modified && e.modified->size() == 19) {
      std::string iso = *e.modified;
      iso[10] = 'T';
      out += "      <mtime>";
      Xml(iso, out);
      out += "</mtime>\n";
    }
    // The pairs hold pointers to avoid copying the digests, so one star reaches the optional and
    // two reach its text.
    for (const auto& [name, digest] : {std::pair{"md5", &e.md5}, {"sha1", &e.sha1}, {"sha256", &e.sha256}}) {
      if (!*digest) continue;
      out += "      <hashdigest type=\"";
      out += name;
      out += "\">";
      Xml(**digest, out);
      out += "</hashdigest>\n";
    }
    out += "    </fileobject>\n";
  }
  void EndDiskette(std::string& out) override { out += "  </volume>\n"; }
  void Tail(std::string& out) override { out += "</dfxml>\n"; }
};

class SumsExport : public ExportSink {
 public:
  using ExportSink::ExportSink;

 private:
  // Writes nothing: the format has no line for a diskette, so the name is kept as the folder for
  // the entries that follow.
  void StartDiskette(const Hit&, const std::string& volume, std::string&) override {
    folder_ = volume.empty() ? "NO NAME" : volume;
  }
  // sha1sum's own form for a name with a backslash or a line end: the line starts with one,
  // and those are written as escapes.
  void Entry(const Hit& hit, std::string& out) override {
    const index::IndexEntry& e = *hit.contents;
    // An entry gets a line only with a hash of 40 lower-case hex digits; directories and files
    // without such a hash are passed over silently.
    if (e.is_directory || !e.sha1 || e.sha1->size() != 40 || e.sha1->find_first_not_of("0123456789abcdef") != std::string::npos) return;
    const std::string name = folder_ + '/' + DosPathOf(hit, '/');
    // The file's path already uses slashes, but the folder may hold a backslash: volume A\B with
    // X.TXT gives a line that starts with a backslash and names A\\B/X.TXT.
    const bool escaped = name.find_first_of("\\\n\r") != std::string::npos;
    if (escaped) out += '\\';
    out += *e.sha1;
    out += "  ";
    for (const char c : name) {
      if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else out += c;
    }
    out += '\n';
  }

  // Set by StartDiskette before the first entry of each diskette.
  std::string folder_;
};

}  // namespace

// Converts to UTF-8 before replacing separators. This can go byte by byte, because no byte of a
// multi-byte UTF-8 character equals a backslash.
std::string DosPathOf(const Hit& hit, char separator) {
  std::string path;
  text::AppendCp437ToUtf8(ShownName(hit, true), path);
  if (separator != '\\') {
    for (char& c : path) {
      if (c == '\\') c = separator;
    }
  }
  return path;
}

// Any format other than the first two gets the sums sink, so the caller must have checked that it
// is an export format.
std::unique_ptr<HitSink> MakeContentExport(HitFormat format, Output& output) {
  if (format == HitFormat::kDat) return std::make_unique<DatExport>(output);
  if (format == HitFormat::kDfxml) return std::make_unique<DfxmlExport>(output);
  return std::make_unique<SumsExport>(output);
}

}  // namespace diskcat::find
