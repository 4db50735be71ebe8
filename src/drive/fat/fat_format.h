#pragma once
// The on-disk layout of a FAT volume: boot sector fields, directory entries and FAT entry values.
// Offsets are in bytes from the start of the structure they belong to; all values are little-endian.

#include <cstddef>
#include <cstdint>

namespace diskcat::fat {

// Boot sector and BIOS parameter block.
inline constexpr std::size_t kBootSectorSize = 512;
inline constexpr std::size_t kBytesPerSectorOffset = 11;    // u16
inline constexpr std::size_t kSectorsPerClusterOffset = 13;  // u8
inline constexpr std::size_t kReservedSectorsOffset = 14;    // u16
inline constexpr std::size_t kFatCountOffset = 16;           // u8
inline constexpr std::size_t kRootEntryCountOffset = 17;     // u16
inline constexpr std::size_t kTotalSectors16Offset = 19;     // u16
inline constexpr std::size_t kSectorsPerFat16Offset = 22;    // u16
inline constexpr std::size_t kTotalSectors32Offset = 32;     // u32

// FAT32 extension of the parameter block.
inline constexpr std::size_t kSectorsPerFat32Offset = 36;  // u32
inline constexpr std::size_t kRootClusterOffset = 44;      // u32

// Extended parameter block: at 38 on FAT12/16, at 66 on FAT32.
inline constexpr std::size_t kExtendedBpbOffset16 = 38;
inline constexpr std::size_t kExtendedBpbOffset32 = 66;
inline constexpr std::size_t kExtendedSignatureToSerial = 1;  // the u32 volume ID follows the signature
inline constexpr std::uint8_t kExtendedBpbSignature = 0x29;

// Cluster counts that tell the FAT types apart.
inline constexpr std::uint32_t kMaxFat12Clusters = 4084;
inline constexpr std::uint32_t kMaxFat16Clusters = 65524;
inline constexpr std::uint32_t kFirstDataCluster = 2;

// FAT entry values.
inline constexpr std::uint32_t kFat32EntryMask = 0x0FFFFFFF;
inline constexpr std::uint32_t kFreeCluster = 0;

// Directory entries.
inline constexpr std::size_t kDirEntrySize = 32;
inline constexpr std::size_t kNameLength = 8;
inline constexpr std::size_t kExtensionLength = 3;
inline constexpr std::size_t kAttributeOffset = 11;     // u8
inline constexpr std::size_t kTimeOffset = 22;          // u16: hour 15-11, minute 10-5, seconds/2 4-0
inline constexpr std::size_t kDateOffset = 24;          // u16: year-1980 15-9, month 8-5, day 4-0
inline constexpr std::size_t kFirstClusterHiOffset = 20;  // u16, FAT32 only
inline constexpr std::size_t kFirstClusterLoOffset = 26;  // u16
inline constexpr std::size_t kFileSizeOffset = 28;      // u32

// The most records a directory may hold; what a longer chain holds beyond them is not read.
inline constexpr std::size_t kMaxDirectoryRecords = 65536;

inline constexpr std::uint8_t kEndOfDirectoryMark = 0x00;
inline constexpr std::uint8_t kDeletedMark = 0xE5;
inline constexpr std::uint8_t kEscapedE5Mark = 0x05;  // a name whose first byte really is E5h

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrLongName = 0x0F;  // read-only + hidden + system + volume label
inline constexpr std::uint8_t kAttrLongNameMask = 0x3F;

// Long-name slots.
inline constexpr std::size_t kLongNameSequenceOffset = 0;   // u8
inline constexpr std::size_t kLongNameChecksumOffset = 13;  // u8
inline constexpr std::uint8_t kLongNameLastSlotFlag = 0x40;
inline constexpr std::uint8_t kLongNameSequenceMask = 0x1F;
inline constexpr std::size_t kLongNameMaxSlots = 20;  // 255 characters, 13 a slot
inline constexpr std::size_t kLongNameCharsPerSlot = 13;
// Where the 13 UCS-2 characters of a slot sit: 5 at 1, 6 at 14, 2 at 28.
inline constexpr std::size_t kLongNameCharOffsets[kLongNameCharsPerSlot] = {1,  3,  5,  7,  9,  14, 16,
                                                                             18, 20, 22, 24, 28, 30};

}  // namespace diskcat::fat
