// The door every program opens a catalogue through: an append cut short is undone or kept out,
// the open never waits, and what is no catalogue file is refused by name.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue_door.h"
#include "support/temp_directory.h"
#include "support/unfinished_append.h"

using namespace diskcat::catalogue;

namespace diskcat::testing {
namespace {

const std::string kOld = "[OLD]\r\nREADME   TXT        12 01-01-90  12:00a\r\n";
const std::string kHalf = "[NEW]\r\nGAME     EXE    ";

class CatalogueDoorTest : public InTemporaryDirectory {
 protected:
  // dirz.udt as an append left it when it was killed part-way: the record in place, half a
  // listing after the old bytes (its first byte where a Ctrl-Z ended them). Returns the record's
  // descriptor, still locked.
  int CutShortAppend(const std::string& old) {
    WriteFile("dirz.udt", old);
    const bool marked = !old.empty() && old.back() == '\x1A';
    return LeaveUnfinishedAppend("dirz.udt", (marked ? "[" : "") + kHalf);
  }
};

TEST_F(CatalogueDoorTest, AWriterHasTheUnfinishedAppendUndoneFirst) {
  for (const std::string& old : {kOld, kOld + "\x1A"}) {
    ::close(CutShortAppend(old));
    WriteFile(".dirz.udt.rollback-new", "left by a kill");
    const OpenedCatalogue opened = OpenCatalogue("dirz.udt", CatalogueAccess::kSettle, CatalogueKind::kRegularFile);
    ASSERT_TRUE(opened.fd) << opened.error.Reason();
    EXPECT_EQ(opened.end, old.size());
    EXPECT_EQ(opened.notice, "");
    EXPECT_EQ(FileContent("dirz.udt"), old);
    EXPECT_EQ(DirectoryListing(), "dirz.udt");
  }
}

TEST_F(CatalogueDoorTest, AReaderThatMayNotWriteReadsOnlyTheBytesBeforeTheAppend) {
  for (const std::string& old : {kOld, kOld + "\x1A"}) {
    ::close(CutShortAppend(old));
    const std::string cut_short = FileContent("dirz.udt");
    const OpenedCatalogue opened = OpenCatalogue("dirz.udt", CatalogueAccess::kReadOnly, CatalogueKind::kRegularFile);
    ASSERT_TRUE(opened.fd) << opened.error.Reason();
    EXPECT_EQ(opened.end, kOld.size());  // the Ctrl-Z that the append took off is no data
    EXPECT_NE(opened.notice.find("an append to it has not finished"), std::string::npos) << opened.notice;
    EXPECT_EQ(FileContent("dirz.udt"), cut_short);
    EXPECT_EQ(DirectoryListing(), ".dirz.udt.rollback dirz.udt");
    ::unlink(".dirz.udt.rollback");
  }
}

TEST_F(CatalogueDoorTest, AnAppendStillUnderWayIsReadAroundNotUndone) {
  const int held = CutShortAppend(kOld);
  const std::string under_way = FileContent("dirz.udt");
  const OpenedCatalogue opened = OpenCatalogue("dirz.udt", CatalogueAccess::kSettle, CatalogueKind::kRegularFile);
  ASSERT_TRUE(opened.fd) << opened.error.Reason();
  EXPECT_EQ(opened.end, kOld.size());
  EXPECT_NE(opened.notice, "");
  EXPECT_EQ(FileContent("dirz.udt"), under_way);
  ::close(held);
}

TEST_F(CatalogueDoorTest, ARecordThatDoesNotFitIsNeverApplied) {
  WriteFile("dirz.udt", kOld + kHalf);
  WriteFile(".dirz.udt.rollback", "DSKCATRB but damaged");
  const OpenedCatalogue settling = OpenCatalogue("dirz.udt", CatalogueAccess::kSettle, CatalogueKind::kRegularFile);
  EXPECT_FALSE(settling.fd);
  EXPECT_NE(settling.error.Reason().find("is damaged or not a rollback record"), std::string::npos) << settling.error.Reason();
  // Nothing tells a reader where the append began: the end of the file cannot be trusted.
  const OpenedCatalogue reading = OpenCatalogue("dirz.udt", CatalogueAccess::kReadOnly, CatalogueKind::kRegularFile);
  EXPECT_FALSE(reading.fd);
  EXPECT_NE(reading.error.Reason().find("cannot be read (it is damaged or not a rollback record): the end of the "
                                        "file cannot be trusted"),
            std::string::npos)
      << reading.error.Reason();
  EXPECT_EQ(FileContent("dirz.udt"), kOld + kHalf);
}

TEST_F(CatalogueDoorTest, AFifoWithoutAWriterOpensAtOnceAndIsRefusedWhereAFileIsNeeded) {
  ASSERT_EQ(::mkfifo("run.fifo", 0600), 0);
  const OpenedCatalogue stream = OpenCatalogue("run.fifo", CatalogueAccess::kReadOnly, CatalogueKind::kAnyReadable);
  ASSERT_TRUE(stream.fd) << stream.error.Reason();
  EXPECT_FALSE(stream.regular);
  char byte;
  EXPECT_EQ(::read(stream.fd.get(), &byte, 1), 0);  // no writer: the end, not a wait
  const OpenedCatalogue file = OpenCatalogue("run.fifo", CatalogueAccess::kSettle, CatalogueKind::kRegularFile);
  EXPECT_FALSE(file.fd);
  EXPECT_EQ(file.error.Reason(), "is not a regular file");
}

TEST_F(CatalogueDoorTest, WhatIsNoCatalogueFileIsRefusedByName) {
  MakeDirectory("BOX");
  const struct {
    const char* path;
    CatalogueKind kind;
    const char* problem;
    int error;
  } cases[] = {
      {"BOX", CatalogueKind::kAnyReadable, "is a directory, not a catalogue", EISDIR},
      {"missing.cat", CatalogueKind::kAnyReadable, "No such file or directory", ENOENT},
      {"/dev/zero", CatalogueKind::kRegularFile, "is not a regular file", EINVAL},
  };
  for (const auto& c : cases) {
    const OpenedCatalogue opened = OpenCatalogue(c.path, CatalogueAccess::kReadOnly, c.kind);
    EXPECT_FALSE(opened.fd) << c.path;
    EXPECT_EQ(opened.error.Reason(), c.problem);
    EXPECT_EQ(opened.error.code(), c.error) << c.path;
  }
}

}  // namespace
}  // namespace diskcat::testing
