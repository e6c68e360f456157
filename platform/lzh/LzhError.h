#pragma once

#include <QString>

namespace tvn::lzh {

// The archiver's result codes. 0 is success; every failure of this layer is
// one of these, so callers show the archiver's own message (UnlhaErrorText).
enum Code : int {
    Ok = 0,
    DiskFull = 0x8005, // no space left while writing
    ReadOnlyTarget = 0x8006, // an existing file at the destination is read-only
    UserSkip = 0x8007,
    UnknownType = 0x8008,
    UnsupportedMethod = 0x8009, // a compression method this layer cannot decode
    Password = 0x800A,
    UnsupportedVersion = 0x800B, // header level 3 or later
    FileCrc = 0x800C, // the extracted data does not match the stored CRC or size
    FileOpen = 0x800D, // a file to pack or to write could not be opened
    MoreFresh = 0x800E,
    NotExist = 0x800F, // a file to pack does not exist
    AlreadyExist = 0x8010,
    TooManyFiles = 0x8011,
    MakeDirectory = 0x8012, // the destination folder cannot be created
    CannotWrite = 0x8013, // a write failed (extraction or packing)
    HuffmanCode = 0x8014, // the compressed data is damaged
    CommentHeader = 0x8015,
    HeaderCrc = 0x8016, // header checksum (levels 0/1) or header CRC (level 2) wrong
    HeaderBroken = 0x8017, // a header is cut short, inconsistent, or names an unsafe path
    ArcFileOpen = 0x8018, // the archive cannot be opened
    NoArcFileName = 0x8019, // no archive name given
    CannotRead = 0x801A, // the archive ends inside an entry's data, or a read failed
    NotArcFile = 0x801B, // the file is not an LZH archive
    CommandName = 0x801C, // the command line cannot be understood
    MoreHeapMemory = 0x801D,
    EnoughMemory = 0x801E,
    AlreadyRunning = 0x801F,
    UserCancel = 0x8020,
    TmpOpen = 0x8025, // the temporary archive beside the target cannot be created
};

// The archiver's message for code; "" for 0 and "未知のｴﾗｰです。&H" with the
// code in upper-case hexadecimal for a code outside the table.
QString UnlhaErrorText(int code);

} // namespace tvn::lzh
