#pragma once
// The exports of what an index holds, each one document written as the hits come:
//   dat    a Logiqx datafile: a game per diskette named by its volume name (made unique), a rom
//          per file with its DOS path, size and hashes; status="baddump" for a damaged file
//   dfxml  Digital Forensics XML: a volume per diskette, a fileobject per entry
//   sums   "SHA1  VOLUME/PATH/NAME.EXT" lines, as sha1sum writes them and checks them (-c) once
//          the files are copied off the diskettes into folders named by their volumes

#include <memory>

#include "find/find_options.h"
#include "find/hit_sink.h"

namespace diskcat::find {

// The sink of `format` (dat, dfxml or sums).
std::unique_ptr<HitSink> MakeContentExport(HitFormat format, Output& output);

// A hit's DOS path ("SUB\FILE.TXT") in UTF-8, with `separator` between its parts.
std::string DosPathOf(const Hit& hit, char separator);

}  // namespace diskcat::find
