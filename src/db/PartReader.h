#pragma once

#include "Connection.h"
#include "RowStore.h"
#include "platform/Result.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Reads the rows of one statement on a thread of its own, over a connection of its own to the file
// another connection has open: the older part of a long list, while the calling thread reads the newer
// part, so that both processor cores read at once. The rows are handed over in blocks as they are read,
// so that the caller can take them in while the rest is still being read. The connection stays open from
// one reading to the next (the engine derives the key once).
class PartReader
{
public:
    PartReader() = default;
    ~PartReader() { cancel(); }
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    // Starts the thread: it opens its connection to the file `main` has open (unless open already) at
    // once, and reads `text` once go() was called. `ready` is called on the thread whenever a block of
    // rows is ready to be taken, and at the end, well or not.
    // `prepare`, when given, is called on the thread with each block read before it is handed over: what it
    // makes is handed over with the block (it may touch nothing but the block).
    using Prepare = std::function<BlockWorks(const RowStore& block)>;
    void start(const Connection& main, const QString& text, std::function<void()> ready,
               Prepare prepare = {});
    // The reading may begin: the caller's own reading of the file has begun (its state of the file is
    // the one both parts are read from, unless another program writes to the file in between).
    void go();
    // Whether a reading was started and not yet taken to its end or cancelled.
    bool isActive() const { return m_thread.joinable(); }
    // Stores the rows read and not yet taken (at most maxBlocks blocks of them) after the rows of `into`
    // (read with the same fields), in their order; with `wait`, waits for some first, or for the end.
    // `stored`, when given, is called after each block was stored, with the first row it took in `into`
    // and what `prepare` made of it.
    // `ended` tells whether every row has been taken (the thread has then ended). A failure of the
    // reading (or of the storing) is returned once the rows read before it were taken; the reading then
    // has ended.
    using Stored = std::function<void(uint32_t from, BlockWorks& works)>;
    Result take(RowStore& into, bool wait, bool& ended, size_t maxBlocks = SIZE_MAX,
                const Stored& stored = {});
    // Whether rows read are waiting to be taken.
    bool hasRowsReady();
    // Stops a reading (within a few hundred rows) and waits for the thread; the rows not taken are dropped.
    void cancel();

    // Rows in a block handed over.
    static constexpr uint32_t kBlockRows = 32768;

private:
    void read(const QString& path, const QByteArray& password, const QString& text);
    // Hands the rows of m_filling over (under the lock), with `ended` at the end.
    void handOver(const Result& result, bool ended);

    Connection m_connection;              // used by the thread only while it runs
    const void* m_besideHandle = nullptr; // the connection m_connection was opened beside
    RowStore m_filling;                   // the block being read (the thread's own)
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex:
    bool m_go = false;
    struct Block
    {
        RowStore rows;
        BlockWorks works;
    };
    std::deque<Block> m_blocks; // read, not yet taken
    bool m_ended = false;
    Result m_result = Result::success();
    std::atomic<bool> m_cancel{false}; // read by the thread between rows
    std::function<void()> m_ready;
    Prepare m_prepare;
};
