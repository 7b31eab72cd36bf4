#include "PartReader.h"

#include "SteppedReader.h"

#include <QStringList>

void PartReader::start(const Connection& main, const QString& text, std::function<void()> ready,
                       Prepare prepare)
{
    cancel();
    // A connection opened beside another one than this (reopened since) is opened again.
    if (main.handle() != m_besideHandle)
        m_connection.close();
    m_besideHandle = main.handle();
    m_go = false;
    m_ended = false;
    m_blocks.clear();
    m_result = Result::success();
    m_cancel.store(false);
    m_ready = std::move(ready);
    m_prepare = std::move(prepare);
    m_thread = std::thread(&PartReader::read, this, main.path(), main.password(), text);
}

void PartReader::go()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_go)
            return;
        m_go = true;
    }
    m_wake.notify_all();
}

Result PartReader::take(RowStore& into, bool wait, bool& ended, size_t maxBlocks, const Stored& stored)
{
    ended = !m_thread.joinable();
    if (ended)
        return Result::success();
    std::deque<Block> blocks;
    Result result = Result::success();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (wait)
            m_wake.wait(lock, [this] { return !m_blocks.empty() || m_ended; });
        while (!m_blocks.empty() && blocks.size() < maxBlocks) {
            blocks.push_back(std::move(m_blocks.front()));
            m_blocks.pop_front();
        }
        ended = m_ended && m_blocks.empty();
        result = ended ? m_result : Result::success();
    }
    for (Block& block : blocks) {
        const uint32_t from = into.rowCount();
        if (Result taken = into.takeRows(block.rows); !taken.ok()) {
            cancel();
            ended = true;
            return taken;
        }
        if (stored)
            stored(from, block.works);
    }
    if (ended)
        m_thread.join();
    return result;
}

bool PartReader::hasRowsReady()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return !m_blocks.empty();
}

void PartReader::cancel()
{
    if (!m_thread.joinable())
        return;
    m_cancel.store(true);
    go();
    m_thread.join();
    m_blocks.clear();
    m_filling.clear();
}

void PartReader::handOver(const Result& result, bool ended)
{
    const QStringList fields = m_filling.fields();
    const size_t bytes = m_filling.bytes();
    BlockWorks works;
    if (m_prepare && result.ok() && m_filling.rowCount() > 0)
        works = m_prepare(m_filling);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (result.ok() && m_filling.rowCount() > 0)
            m_blocks.push_back({std::move(m_filling), std::move(works)});
        m_ended = ended;
        m_result = result;
    }
    m_wake.notify_all();
    if (m_ready)
        m_ready();
    // The next block, with the same fields, reserved for about as many bytes as this one took.
    m_filling.clearForReading(ended ? 0 : bytes + bytes / 8);
    if (!ended) {
        for (const QString& field : fields)
            m_filling.addField(field);
    }
}

void PartReader::read(const QString& path, const QByteArray& password, const QString& text)
{
    Result result = Result::success();
    if (!m_connection.isOpen())
        result = m_connection.openToRead(path, password);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_go; });
    }
    if (m_cancel.load())
        result = Result::cancelled(QString());
    m_filling.clear();
    if (result.ok()) {
        SteppedReader reader(&m_connection);
        result = reader.start(m_filling, text, {});
        const SteppedReader::StoreRow store = [this](const auto& values) { return m_filling.append(values); };
        while (result.ok() && reader.isReading()) {
            if (m_cancel.load(std::memory_order_relaxed))
                result = Result::cancelled(QString());
            else
                result = reader.step(512, 0, store).result();
            if (result.ok() && m_filling.rowCount() >= kBlockRows)
                handOver(result, false);
        }
    }
    handOver(result, true);
}
