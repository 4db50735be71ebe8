/*
 * Checks what IndexWriter keeps from one run to the next and whom it lets in. Closing one writer
 * and opening another stands for separate scans: stored() shows what the index held when a writer
 * opened it. Write needs a Commit to last, while the marks made by SettleUnseen are found by the
 * next writer without one.
 */
#include "index/index_writer.h"

#include <gtest/gtest.h>

#include "support/temp_directory.h"

namespace diskcat::index {
namespace {

class IndexWriterTest : public diskcat::testing::InTemporaryDirectory {};

ImageRow RowFor(const std::string& path, std::uint64_t inode) {
  ImageRow row;
  row.file = {path, "", 1474560, 1000, 1, inode};
  row.outcome = "catalogued";
  row.read_name = row.volume_name = "DISK";
  row.listing = "A        TXT ...\r\n";
  return row;
}

TEST_F(IndexWriterTest, WhatABatchWroteIsStoredOnlyOnceCommitted) {
  {
    IndexWriter writer("i.db");
    writer.Write(RowFor("/box/a.img", 11));
    writer.Commit();
    writer.Write(RowFor("/box/b.img", 12));  // never committed: as if killed
  }
  IndexWriter writer("i.db");
  ASSERT_EQ(writer.stored().size(), 1u);
  const StoredImage& a = writer.stored().at({"/box/a.img", ""});
  EXPECT_TRUE(a.file.SameFileAs(RowFor("/box/a.img", 11).file));
  // The path, size and times agree and the inode alone differs, which is enough to make it another
  // file.
  EXPECT_FALSE(a.file.SameFileAs(RowFor("/box/a.img", 99).file));
  EXPECT_EQ(a.read_name, "DISK");
  EXPECT_EQ(a.listing, "A        TXT ...\r\n");
}

TEST_F(IndexWriterTest, OnlyImagesUnderTheScannedPathsAreMarkedMissingOrPruned) {
  {
    IndexWriter writer("i.db");
    // /boxes/c.img begins with the letters of /box but does not lie under it, so a bare prefix
    // comparison would wrongly touch it.
    for (const char* path : {"/box/a.img", "/box/sub/b.img", "/boxes/c.img", "/other/d.img"}) {
      writer.Write(RowFor(path, 1));
    }
    writer.Commit();
  }
  {
    // What a scan settles is what the index held when it began.
    IndexWriter writer("i.db");
    // With false, unseen images are marked missing and keep their rows; a.img is listed as seen,
    // so only b.img is marked.
    writer.SettleUnseen({"/box"}, {{"/box/a.img", ""}}, false);
  }
  {
    IndexWriter writer("i.db");
    std::vector<std::string> missing;
    for (const auto& [key, image] : writer.stored()) {
      if (image.missing) missing.push_back(key.first);
    }
    EXPECT_EQ(missing, std::vector<std::string>{"/box/sub/b.img"});
    // With true, unseen images are removed. A trailing slash makes no difference, and a path may
    // name an image itself: a.img, b.img and d.img go.
    writer.SettleUnseen({"/box/", "/other/d.img"}, {}, true);
  }
  IndexWriter writer("i.db");
  EXPECT_EQ(writer.stored().size(), 1u);
  EXPECT_TRUE(writer.stored().contains({"/boxes/c.img", ""}));
}

TEST_F(IndexWriterTest, ASecondWriterIsRefusedWhileTheFirstHoldsTheIndex) {
  IndexWriter first("i.db");
  try {
    IndexWriter second("i.db");
    FAIL() << "a second writer opened the index";
  } catch (const IndexError& error) {
    EXPECT_STREQ(error.what(), "in use by another scan (waited 5 seconds)");
  }
}

}  // namespace
}  // namespace diskcat::index
