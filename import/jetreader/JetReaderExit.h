#pragma once

namespace tvn::import::jetreader {

// The exit codes of the Jet reader (tvn-jet-reader). Any other end (another
// code, a signal) means the file could not be read.
enum Exit : int {
    kRead = 0, // every table asked for was staged whole
    kUsage = 2, // called with the wrong arguments
    kNoFile = 3, // the Jet file is missing
    kNotJet = 4, // the file is no Jet database
    kTableUnreadable = 5, // a table could not be read whole; its name is on stdout
    kDiskFull = 6, // the copy could not be written: the disk is full
    kCopyFailed = 7, // the copy could not be written for another reason
    // the file is cut short: its length is no whole number of pages, or a
    // page points past its end
    kCutShort = 8,
    // the copy reached the file-size limit the reader was started under (a
    // hard limit, ulimit -Hf, below the reader's own bound of the copy)
    kFileSizeLimit = 9,
};

} // namespace tvn::import::jetreader
