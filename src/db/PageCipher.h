#pragma once

// The encryption of the file's pages, done as the engine's own OpenSSL code does it (AES in the cipher the
// connection uses, HMAC-SHA1 over each page), but with the algorithms looked up once and the keys set up
// once per thread instead of for every page: the engine's code asks OpenSSL to find the algorithm by
// name, under a process-wide lock, and to schedule the key, twice per page read or written, which cost
// about a third of the processor time of reading a large list. The bytes on disk are the same.
namespace pagecipher {
// Makes the engine use it for connections keyed from now on: call it before the first connection is keyed
// (later calls do nothing). Does nothing when the engine is not the release whose interface it was made
// for, or when OpenSSL cannot give the algorithms: the engine's own code is then used. A page whose
// signature or cipher fails in OpenSSL is handed to the engine's own code as well.
void install();
// Whether connections keyed now use it.
bool installed();
// A keyed connection is opened, or closed: when the last one closes, the keys every thread kept from page
// to page are wiped (and the ciphers' key schedules freed).
void connectionOpened();
void connectionClosed();

// For tests only: the next signature of the given page fails once inside OpenSSL, as a failing library
// would, so that the fall-back to the engine's own code can be shown.
void failNextSignatureOfPageForTests(unsigned pageNumber);
} // namespace pagecipher
