#pragma once
// The archive reader: a process of its own, so that a decoder that fails on a hostile archive
// takes only itself down, never the scan and its run catalogue. It reads the archive on its
// standard input with libarchive, in memory, and sends each member through its standard output
// (archive_protocol.h). No path is ever made from a member's name.

namespace diskcat::scan {

// The name diskcat-scan is started under to be the archive reader.
inline constexpr const char* kArchiveReaderName = "diskcat-scan-archive-reader";

// Runs the reader; returns the exit status.
int RunArchiveReader();

}  // namespace diskcat::scan
