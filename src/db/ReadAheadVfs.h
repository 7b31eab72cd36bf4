#pragma once

// A file system layer for the database file: while a connection only reads it (it holds a shared lock, so
// no one can change the file then), the file is read in runs of 256 KiB and handed to the engine a page at
// a time from them, instead of one system call per page. Anything else (other files, writes, a write lock,
// the lock given up, a write-ahead log) goes straight to the system's layer, and the run held is dropped
// whenever the file may have changed.
namespace readahead {
// The name to open a connection with (sqlite3_open_v2); registered at the first call. Null when it
// could not be registered: the system's layer is then used.
const char* vfsName();
} // namespace readahead
