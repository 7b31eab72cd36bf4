#include "ReadAheadVfs.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <sqlite3.h>

namespace {
constexpr int kRunBytes = 256 * 1024;
constexpr int kAlign = 4096;

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_vfs;

// Our part of an open file; the system's file follows it in the same block.
struct File
{
    sqlite3_file base;
    sqlite3_file* system = nullptr;
    bool mainDatabase = false;
    int lock = SQLITE_LOCK_NONE;
    char* run = nullptr;          // the bytes read ahead (kRunBytes), or null
    sqlite3_int64 runAt = 0;      // where they begin in the file
    int runBytes = 0;             // how many are valid; 0: none
    sqlite3_int64 fileBytes = -1; // the file's size while the lock is held; -1: not known
};

constexpr size_t systemOffset()
{
    return (sizeof(File) + 7) & ~size_t(7);
}

File* fileOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}

const sqlite3_io_methods* systemMethods(File* f)
{
    return f->system->pMethods;
}

// The file may have changed (or will): nothing read ahead is used again.
void forget(File* f)
{
    f->runBytes = 0;
    f->fileBytes = -1;
}

int readAhead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    File* f = fileOf(file);
    // Only while the connection reads: a writer's pages are read between its writes, each of which would
    // drop the run.
    if (f->mainDatabase && f->lock == SQLITE_LOCK_SHARED && amount > 0 && amount <= kRunBytes / 2) {
        const bool held = f->runBytes > 0 && offset >= f->runAt && offset + amount <= f->runAt + f->runBytes;
        if (!held) {
            if (f->fileBytes < 0 && systemMethods(f)->xFileSize(f->system, &f->fileBytes) != SQLITE_OK)
                f->fileBytes = -1;
            if (!f->run)
                f->run = static_cast<char*>(sqlite3_malloc(kRunBytes));
            const sqlite3_int64 at = offset - offset % kAlign;
            const auto bytes = int(std::min<sqlite3_int64>(kRunBytes, f->fileBytes - at));
            f->runBytes = 0;
            if (f->run && f->fileBytes >= 0 && offset + amount <= at + bytes &&
                systemMethods(f)->xRead(f->system, f->run, bytes, at) == SQLITE_OK) {
                f->runAt = at;
                f->runBytes = bytes;
            }
        }
        if (f->runBytes > 0 && offset >= f->runAt && offset + amount <= f->runAt + f->runBytes) {
            std::memcpy(out, f->run + (offset - f->runAt), size_t(amount));
            return SQLITE_OK;
        }
    }
    return systemMethods(f)->xRead(f->system, out, amount, offset);
}

int close(sqlite3_file* file)
{
    File* f = fileOf(file);
    const int rc = systemMethods(f)->xClose(f->system);
    sqlite3_free(f->run);
    f->~File();
    return rc;
}

int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    forget(fileOf(file));
    return systemMethods(fileOf(file))->xWrite(fileOf(file)->system, data, amount, offset);
}

int truncate(sqlite3_file* file, sqlite3_int64 size)
{
    forget(fileOf(file));
    return systemMethods(fileOf(file))->xTruncate(fileOf(file)->system, size);
}

int sync(sqlite3_file* file, int flags)
{
    return systemMethods(fileOf(file))->xSync(fileOf(file)->system, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return systemMethods(fileOf(file))->xFileSize(fileOf(file)->system, size);
}

int lock(sqlite3_file* file, int level)
{
    File* f = fileOf(file);
    const int rc = systemMethods(f)->xLock(f->system, level);
    if (rc == SQLITE_OK) {
        if (f->lock < SQLITE_LOCK_SHARED)
            forget(f); // a new transaction: the file may have changed since the last one
        f->lock = level;
    }
    return rc;
}

int unlock(sqlite3_file* file, int level)
{
    File* f = fileOf(file);
    const int rc = systemMethods(f)->xUnlock(f->system, level);
    f->lock = std::min(f->lock, level);
    if (level < SQLITE_LOCK_SHARED)
        forget(f);
    return rc;
}

int checkReservedLock(sqlite3_file* file, int* out)
{
    return systemMethods(fileOf(file))->xCheckReservedLock(fileOf(file)->system, out);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    return systemMethods(fileOf(file))->xFileControl(fileOf(file)->system, op, arg);
}

int sectorSize(sqlite3_file* file)
{
    return systemMethods(fileOf(file))->xSectorSize(fileOf(file)->system);
}

int deviceCharacteristics(sqlite3_file* file)
{
    return systemMethods(fileOf(file))->xDeviceCharacteristics(fileOf(file)->system);
}

// With a write-ahead log, the shared lock is held from one transaction to the next: every use of the
// log's index (each transaction begins with one) drops what was read ahead.
int shmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out)
{
    forget(fileOf(file));
    return systemMethods(fileOf(file))->xShmMap(fileOf(file)->system, page, pageSize, extend, out);
}

int shmLock(sqlite3_file* file, int offset, int n, int flags)
{
    forget(fileOf(file));
    return systemMethods(fileOf(file))->xShmLock(fileOf(file)->system, offset, n, flags);
}

void shmBarrier(sqlite3_file* file)
{
    forget(fileOf(file));
    systemMethods(fileOf(file))->xShmBarrier(fileOf(file)->system);
}

int shmUnmap(sqlite3_file* file, int deleteFlag)
{
    forget(fileOf(file));
    return systemMethods(fileOf(file))->xShmUnmap(fileOf(file)->system, deleteFlag);
}

// No memory-mapped pages: every read goes through readAhead().
int fetch(sqlite3_file*, sqlite3_int64, int, void** out)
{
    *out = nullptr;
    return SQLITE_OK;
}

int unfetch(sqlite3_file*, sqlite3_int64, void*)
{
    return SQLITE_OK;
}

const sqlite3_io_methods kMethods = {3,
                                     close,
                                     readAhead,
                                     write,
                                     truncate,
                                     sync,
                                     fileSize,
                                     lock,
                                     unlock,
                                     checkReservedLock,
                                     fileControl,
                                     sectorSize,
                                     deviceCharacteristics,
                                     shmMap,
                                     shmLock,
                                     shmBarrier,
                                     shmUnmap,
                                     fetch,
                                     unfetch};

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = new (file) File{};
    f->system = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + systemOffset());
    const int rc = g_system->xOpen(g_system, name, f->system, flags, outFlags);
    if (rc != SQLITE_OK || !f->system->pMethods || f->system->pMethods->iVersion < 3) {
        if (rc == SQLITE_OK && f->system->pMethods)
            f->system->pMethods->xClose(f->system);
        f->~File();
        file->pMethods = nullptr;
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    f->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->base.pMethods = &kMethods;
    return rc;
}

// The rest of the layer is the system's.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_system->xDelete(g_system, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_system->xAccess(g_system, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_system->xFullPathname(g_system, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return g_system->xDlOpen(g_system, name);
}
void vfsDlError(sqlite3_vfs*, int n, char* out)
{
    g_system->xDlError(g_system, n, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_system->xDlSym(g_system, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle)
{
    g_system->xDlClose(g_system, handle);
}
int vfsRandomness(sqlite3_vfs*, int n, char* out)
{
    return g_system->xRandomness(g_system, n, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds)
{
    return g_system->xSleep(g_system, microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* out)
{
    return g_system->xCurrentTime(g_system, out);
}
int vfsGetLastError(sqlite3_vfs*, int n, char* out)
{
    return g_system->xGetLastError ? g_system->xGetLastError(g_system, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_system->xCurrentTimeInt64(g_system, out);
}
} // namespace

const char* readahead::vfsName()
{
    static std::once_flag once;
    static const char* name = nullptr;
    std::call_once(once, [] {
        g_system = sqlite3_vfs_find(nullptr);
        if (!g_system || g_system->iVersion < 2)
            return;
        g_vfs = sqlite3_vfs{};
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(systemOffset()) + g_system->szOsFile;
        g_vfs.mxPathname = g_system->mxPathname;
        g_vfs.zName = "lanshu-readahead";
        g_vfs.xOpen = open;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        if (sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK)
            name = g_vfs.zName;
    });
    return name;
}
