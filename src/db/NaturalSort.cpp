#include "NaturalSort.h"

#include "NaturalOrder.h"
#include "RowStore.h"
#include "platform/Platform.h"
#include "platform/TwoHalves.h"

#include <QCollator>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {
// From this many rows, the keys are made on two threads.
constexpr size_t kKeyedInTwoHalves = 100000;

// A text's place in the sort: the first sixteen bytes of its byte key as two numbers (big-endian,
// zero-padded), where the whole key is, and the text's present position.
struct SortItem
{
    uint64_t prefix;  // the key's first eight bytes
    uint64_t prefix2; // the next eight
    uint32_t key;     // the key in the keys' block
    uint32_t length;
    uint32_t position;
};

// From this many rows, a column of few distinct texts (dates, prices, registrars) is sorted by them.
constexpr size_t kFewDistinctFrom = 4096;

// A stored row not among the rows sorted.
constexpr uint32_t kNotShown = UINT32_MAX;

// The distinct texts of the field among the rows shown, and each position's text, when there are few:
// at most one for every sixteen rows (a column of names is found to have more within its first rows).
struct Distinct
{
    std::vector<std::string_view> texts;
    size_t count = 0;                   // positions
    std::unique_ptr<uint32_t[]> textOf; // per position
};

// `positionOf`: per stored row, its present position among the `count` shown, or kNotShown. The rows
// are read in stored order.
std::optional<Distinct> fewDistinct(const RowStore& rows, const std::vector<uint32_t>& positionOf,
                                    size_t count, int field)
{
    const size_t most = count / 16;
    const size_t tableSize = std::bit_ceil(std::max<size_t>(most * 2, 64));
    std::vector<uint32_t> slot(tableSize, 0); // a text's number + 1; 0: free
    std::vector<uint64_t> hashOf;             // per text
    Distinct d;
    d.count = count;
    // Every position is written below (its memory is touched only as it is).
    d.textOf = std::make_unique_for_overwrite<uint32_t[]>(count);
    size_t seen = 0;
    for (uint32_t stored = 0; stored < positionOf.size(); ++stored) {
        const uint32_t position = positionOf[stored];
        if (position == kNotShown)
            continue;
        const std::string_view v = rows.value(stored, field);
        uint64_t hash = 1469598103934665603ull; // FNV-1a
        for (const char c : v)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        for (size_t s = hash & (tableSize - 1);; s = (s + 1) & (tableSize - 1)) {
            const uint32_t t = slot[s];
            if (t == 0) {
                if (d.texts.size() >= most)
                    return std::nullopt;
                d.texts.push_back(v);
                hashOf.push_back(hash);
                slot[s] = uint32_t(d.texts.size());
                d.textOf[position] = uint32_t(d.texts.size() - 1);
                break;
            }
            if (hashOf[t - 1] == hash && d.texts[t - 1] == v) {
                d.textOf[position] = t - 1;
                break;
            }
        }
        if (++seen == kFewDistinctFrom && d.texts.size() > kFewDistinctFrom / 10 * 9)
            return std::nullopt; // (names: nearly all differ)
    }
    return d;
}

// The positions in sorted order, from the distinct texts sorted as a list of their own and ranked (texts
// the order finds equal share a rank), each position then counted into its text's rank in its present
// order; nullopt when the texts could not be stored apart.
std::optional<std::vector<uint32_t>> sortByDistinct(const Distinct& few, bool descending)
{
    const NaturalOrder order;
    RowStore distinct;
    distinct.addField(QStringLiteral("v"));
    for (const std::string_view text : few.texts) {
        if (!distinct.append({text}).ok())
            return {};
    }
    std::vector<uint32_t> all(few.texts.size());
    std::iota(all.begin(), all.end(), 0u);
    const std::vector<uint32_t> sorted = naturalSort(distinct, all, 0, descending);
    std::vector<uint32_t> rankOf(few.texts.size());
    uint32_t rank = 0;
    std::string last, next;
    bool lastKeyed = false;
    for (size_t k = 0; k < sorted.size(); ++k) {
        const std::string_view text = few.texts[sorted[k]];
        next.clear();
        const bool keyed = order.textKey(text, next);
        if (k > 0) {
            const std::string_view before = few.texts[sorted[k - 1]];
            const bool equal =
                keyed && lastKeyed
                    ? next == last
                    : order.compare(QString::fromUtf8(before.data(), qsizetype(before.size())),
                                    QString::fromUtf8(text.data(), qsizetype(text.size()))) == 0;
            rank += equal ? 0 : 1;
        }
        rankOf[sorted[k]] = rank;
        last.swap(next);
        lastKeyed = keyed;
    }
    const size_t n = few.count;
    std::vector<uint32_t> start(size_t(rank) + 2, 0);
    for (size_t i = 0; i < n; ++i)
        ++start[rankOf[few.textOf[i]] + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<uint32_t> result(n);
    for (size_t i = 0; i < n; ++i)
        result[start[rankOf[few.textOf[i]]]++] = uint32_t(i);
    return result;
}

} // namespace

// The present positions in the order a stable natural sort on the field gives.
//
// Texts of printable ASCII and common Han characters (names, prices, dates, Chinese descriptions) get a
// byte key from NaturalOrder whose plain byte order is the natural order; they are sorted on it, by a radix
// sort over its bytes packed into numbers. The few other texts (other scripts, full-width forms) get one
// collation key per distinct text, ranked once; each rank of them is then placed among the keyed texts by
// a binary search with the collator. Ties keep their present order, in either direction.
std::vector<uint32_t> naturalSort(const RowStore& rows, const std::vector<uint32_t>& shown, int field,
                                  bool descending)
{
    const NaturalOrder order;
    const size_t n = shown.size();
    // The rows are read in the order they are stored, which is far quicker than in display order over a
    // large arena; each knows its present position.
    std::vector<uint32_t> positionOf(rows.rowCount(), kNotShown);
    for (size_t i = 0; i < n; ++i)
        positionOf[shown[i]] = uint32_t(i);
    if (n >= kFewDistinctFrom) {
        if (std::optional<Distinct> few = fewDistinct(rows, positionOf, n, field)) {
            if (std::optional<std::vector<uint32_t>> sorted = sortByDistinct(*few, descending))
                return std::move(*sorted);
        }
    }
    auto raw = [&rows](uint32_t stored, int f) { return rows.value(stored, f); };
    using Item = SortItem;
    // Room for every key at once: grown in doublings, the block would be copied and its memory touched
    // about twice over. A key takes at most a third more than its text (a Han character's three bytes
    // become four), plus a few bytes per number; room reserved but not used is never touched.
    // A large list is keyed on two threads, each over half of the stored rows into a block of its own;
    // the second block then follows the first.
    const size_t storedCount = positionOf.size();
    const size_t split = n >= kKeyedInTwoHalves ? storedCount / 2 : storedCount;
    size_t textBytes[2] = {0, 0};
    // The beginning every text shares (a column of "my-portfolio-export-…"): its key would begin every
    // key, so the keys are made of the rest. It ends before an ASCII character other than a digit, where
    // a key goes on as if the text began there (a run of digits counts as one number).
    std::string_view first;
    size_t shared = 0;
    bool any = false;
    for (const uint32_t stored : shown) {
        const std::string_view v = raw(stored, field);
        textBytes[stored < split ? 0 : 1] += v.size();
        if (!any) {
            any = true;
            first = v;
            shared = v.size();
        } else if (shared > 0 && (v.size() < shared || std::memcmp(v.data(), first.data(), shared) != 0)) {
            size_t same = 0;
            while (same < shared && same < v.size() && v[same] == first[same])
                ++same;
            shared = same;
        }
    }
    auto endsAPiece = [](char c) { return static_cast<unsigned char>(c) < 0x80 && (c < '0' || c > '9'); };
    while (shared > 0 && !endsAPiece(first[shared - 1]))
        --shared;
    if (std::string beginning; shared > 0 && !order.textKey(first.substr(0, shared), beginning))
        shared = 0;
    auto roomFor = [n](size_t bytes) { return bytes + bytes / 2 + n * 8; };
    std::string keys;
    keys.reserve(roomFor(textBytes[0] + textBytes[1]));
    Platform::preferLargePages(keys.data(), keys.capacity());
    // Per position, its ASCII text's item; the others (length kOther) are kept apart below.
    constexpr uint32_t kOther = UINT32_MAX;
    // Every position is written below, so the room is not cleared first.
    std::unique_ptr<Item[]> byPosition(new Item[n]);
    Platform::preferLargePages(byPosition.get(), n * sizeof(Item));
    auto bytesAt = [](const std::string& block, size_t at, size_t from) {
        uint64_t number = 0;
        for (size_t b = from; b < from + 8; ++b)
            number = (number << 8) | (at + b < block.size() ? static_cast<unsigned char>(block[at + b]) : 0u);
        return number;
    };
    // What keying a range of the stored rows found besides the items it wrote.
    struct Keyed
    {
        std::vector<std::pair<uint32_t, std::string_view>> others; // position and text, no byte key
        size_t fastCount = 0;
        uint64_t firstPrefix = 0, differ = 0; // the bits in which its first key differs from any other
    };
    Keyed halves[2];
    std::string secondBlock;
    auto keyRange = [&](const NaturalOrder& order, size_t from, size_t to, std::string& block, Keyed& keyed) {
        for (size_t stored = from; stored < to; ++stored) {
            const uint32_t i = positionOf[stored];
            if (i == kNotShown)
                continue;
            const std::string_view v = raw(uint32_t(stored), field);
            const size_t at = block.size();
            if (!order.textKey(v.substr(shared), block) || block.size() > UINT32_MAX) {
                block.resize(at);
                keyed.others.emplace_back(i, v);
                continue;
            }
            byPosition[i] = {bytesAt(block, at, 0), bytesAt(block, at, 8), uint32_t(at),
                             uint32_t(block.size() - at), i};
            if (keyed.fastCount++ == 0)
                keyed.firstPrefix = byPosition[i].prefix;
            keyed.differ |= byPosition[i].prefix ^ keyed.firstPrefix;
        }
    };
    if (split == storedCount) {
        keyRange(order, 0, storedCount, keys, halves[0]);
    } else {
        // The tables the keys are made from are made once, on this thread, before the other one starts.
        std::string warm;
        (void)order.textKey("\xe6\x98\x8e 1", warm);
        secondBlock.reserve(roomFor(textBytes[1]));
        Platform::preferLargePages(secondBlock.data(), secondBlock.capacity());
        // A collator is not to be shared between threads: the other one has an order of its own.
        inTwoHalves(2, 2, [&](size_t half, size_t) {
            if (half == 0) {
                keyRange(order, 0, split, keys, halves[0]);
            } else {
                const NaturalOrder own;
                keyRange(own, split, storedCount, secondBlock, halves[1]);
            }
        });
        // The second block follows the first, its items' key places moved with it, while they fit.
        const size_t base = keys.size();
        if (base + secondBlock.size() <= UINT32_MAX) {
            keys.append(secondBlock);
            for (size_t stored = split; stored < storedCount; ++stored) {
                const uint32_t i = positionOf[stored];
                if (i != kNotShown && byPosition[i].length != kOther)
                    byPosition[i].key += uint32_t(base);
            }
        } else {
            halves[1] = {};
            keyRange(order, split, storedCount, keys, halves[1]);
        }
        std::string().swap(secondBlock);
    }
    // The texts without a byte key, numbered in the order first met.
    std::vector<std::string_view> texts;
    std::unordered_map<std::string_view, uint32_t> seen;
    size_t fastCount = 0;
    uint64_t firstPrefix = 0, differ = 0;
    for (const Keyed& keyed : halves) {
        for (const auto& [i, v] : keyed.others) {
            const auto [it, added] = seen.try_emplace(v, uint32_t(texts.size()));
            if (added)
                texts.push_back(v);
            byPosition[i] = {0, 0, it->second, kOther, i}; // key: the text's number
        }
        if (keyed.fastCount == 0)
            continue;
        if (fastCount == 0)
            firstPrefix = keyed.firstPrefix;
        differ |= keyed.differ | (keyed.firstPrefix ^ firstPrefix);
        fastCount += keyed.fastCount;
    }
    std::vector<uint32_t>().swap(positionOf);
    // One pass spreads the items over buckets by eleven bits of their first eight key bytes, from the
    // first bit in which any two differ, in position order; each bucket, small enough to stay in the
    // cache, is then sorted by the whole key, ties by position. Descending, the bytes count down (a
    // shorter key's zero padding then sorts after a longer one).
    const uint64_t flip = descending ? ~uint64_t(0) : 0;
    constexpr int kBits = 11;
    const int top = differ ? 63 - std::countl_zero(differ) : 0; // the highest bit in which two differ
    const int shift = std::max(0, top + 1 - kBits);
    auto bucketOf = [flip, shift](const Item& item) {
        return size_t(((item.prefix ^ flip) >> shift) & 0x7FF);
    };
    std::vector<uint32_t> bucketStart((size_t(1) << kBits) + 1, 0);
    std::vector<uint32_t> slow; // positions of the other texts, ascending
    std::vector<uint32_t> textOf;
    for (size_t i = 0; i < n; ++i) {
        const Item& item = byPosition[i];
        if (item.length != kOther) {
            ++bucketStart[bucketOf(item) + 1];
        } else {
            slow.push_back(item.position);
            textOf.push_back(item.key);
        }
    }
    for (size_t b = 1; b < bucketStart.size(); ++b)
        bucketStart[b] += bucketStart[b - 1];
    std::vector<Item> fast;
    fast.reserve(fastCount);
    Platform::preferLargePages(fast.data(), fastCount * sizeof(Item));
    fast.resize(fastCount);
    {
        std::vector<uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            if (byPosition[i].length != kOther)
                fast[next[bucketOf(byPosition[i])]++] = byPosition[i];
        }
    }
    // Its memory, touched already, serves the byte sorts below (n items: room for any part).
    const std::unique_ptr<Item[]> scratch = std::move(byPosition);
    // The order of two items whose keys are equal before byte `skip` - 8 and whose prefix2 holds bytes
    // [skip - 8, skip) (16: any two items): the bytes they share are not compared again.
    auto beforeFrom = [&](size_t skip) {
        return [&keys, flip, descending, skip](const Item& a, const Item& b) {
            if (a.prefix != b.prefix)
                return (a.prefix ^ flip) < (b.prefix ^ flip);
            if (a.prefix2 != b.prefix2)
                return (a.prefix2 ^ flip) < (b.prefix2 ^ flip);
            // Keys hold no zero byte: equal first `skip` bytes of keys that short are equal keys.
            if (a.length > skip || b.length > skip) {
                auto rest = [&keys, skip](const Item& item) {
                    return item.length > skip
                               ? std::string_view(keys.data() + item.key + skip, item.length - skip)
                               : std::string_view();
                };
                const int c = rest(a).compare(rest(b));
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return a.position < b.position;
        };
    };
    const auto before = beforeFrom(16);
    // Large buckets are sorted a byte at a time (each pass stable, over items in position order), eight
    // key bytes after eight, skipping the bytes a whole run shares (long common beginnings); only runs
    // small enough to stay in the cache are left to the comparison.
    auto byBytes = [&](Item* first, Item* last, int bits, auto numberOf) {
        const auto size = uint32_t(last - first);
        Item* from = first;
        Item* to = scratch.get();
        for (int pass = 0; pass * 8 < bits; ++pass) {
            std::array<uint32_t, 257> count{};
            for (const Item* it = from; it != from + size; ++it)
                ++count[((numberOf(*it) >> (pass * 8)) & 0xFF) + 1];
            if (std::find(count.begin(), count.end(), size) != count.end())
                continue; // one byte for all
            for (size_t d = 1; d < count.size(); ++d)
                count[d] += count[d - 1];
            for (const Item* it = from; it != from + size; ++it)
                to[count[(numberOf(*it) >> (pass * 8)) & 0xFF]++] = *it;
            std::swap(from, to);
        }
        if (from != first)
            std::copy(from, from + size, first);
    };
    // The key bytes [at, at + 8) of an item as a number, zero beyond its key.
    auto chunkAt = [&keys](const Item& item, size_t at) {
        uint64_t number = 0;
        for (size_t b = at; b < at + 8; ++b)
            number = (number << 8) | (b < item.length ? static_cast<unsigned char>(keys[item.key + b]) : 0u);
        return number;
    };
    // Items that share their key bytes before `at` and the bytes of prefix2 above `byte` (7: the first):
    // spread by that byte (stably, in one pass), then each part by the next byte, down to parts small
    // enough for the comparison; parts that share all eight go on with the key's next eight bytes. Most
    // parts end after two or three passes, where a pass for each of the eight bytes would touch every
    // item eight times.
    auto byLeadingBytes = [&](Item* first, Item* last, int byte, size_t at, auto& deeper) -> void {
        std::vector<std::tuple<Item*, Item*, int>> parts{{first, last, byte}};
        while (!parts.empty()) {
            auto [from, to, b] = parts.back();
            parts.pop_back();
            const auto size = uint32_t(to - from);
            if (size < 2)
                continue;
            if (size < 4096) {
                std::sort(from, to, beforeFrom(at + 8));
                continue;
            }
            if (b < 0) {
                for (Item* it = from; it != to; ++it)
                    it->prefix2 = chunkAt(*it, at + 8);
                deeper(from, to, at + 8, deeper);
                continue;
            }
            const int shiftBy = b * 8;
            auto digit = [flip, shiftBy](const Item& item) {
                return ((item.prefix2 ^ flip) >> shiftBy) & 0xFF;
            };
            std::array<uint32_t, 257> count{};
            for (const Item* it = from; it != to; ++it)
                ++count[digit(*it) + 1];
            if (std::find(count.begin(), count.end(), size) != count.end()) {
                parts.emplace_back(from, to, b - 1); // one byte for all
                continue;
            }
            for (size_t d = 1; d < count.size(); ++d)
                count[d] += count[d - 1];
            std::array<uint32_t, 256> next;
            std::copy(count.begin(), count.end() - 1, next.begin());
            for (const Item* it = from; it != to; ++it)
                scratch[next[digit(*it)]++] = *it;
            std::copy(scratch.get(), scratch.get() + size, from);
            for (size_t d = 0; d < 256; ++d)
                parts.emplace_back(from + count[d], from + count[d + 1], b - 1);
        }
    };
    // A run whose items share their key bytes before `at` and hold bytes [at, at + 8) in prefix2 (so that
    // `before` orders them): bytes the run shares beyond are skipped, then the run is sorted a byte at a
    // time by the next eight, and each part that shares those too by the eight after.
    auto sortDeep = [&](Item* first, Item* last, size_t at, auto& self) -> void {
        if (last - first < 2 || std::is_sorted(first, last, beforeFrom(at + 8)))
            return;
        if (last - first < 4096) {
            std::sort(first, last, beforeFrom(at + 8));
            return;
        }
        if (std::all_of(first, last, [&](const Item& item) { return item.prefix2 == first->prefix2; })) {
            // All share the next eight bytes too: skip every byte they share.
            size_t common = SIZE_MAX;
            const std::string_view lead(keys.data() + first->key, first->length);
            for (const Item* it = first + 1; it != last && common > at; ++it) {
                const std::string_view key(keys.data() + it->key, it->length);
                const size_t limit = std::min({common, key.size(), lead.size()});
                size_t same = at;
                while (same < limit && key[same] == lead[same])
                    ++same;
                common = same;
            }
            if (common == SIZE_MAX)
                common = at;
            if (std::all_of(first, last, [&](const Item& item) { return item.length <= common; }))
                return; // equal keys, in position order
            at = common;
            for (Item* it = first; it != last; ++it)
                it->prefix2 = chunkAt(*it, at);
        }
        byLeadingBytes(first, last, 7, at, self);
    };
    // A bucket: sorted by the rest of its first eight key bytes, then each run that shares those deeper.
    auto sortBucket = [&](Item* first, Item* last) {
        if (last - first < 2 || std::is_sorted(first, last, before))
            return;
        if (last - first < 4096) {
            std::sort(first, last, before);
            return;
        }
        byBytes(first, last, shift, [flip](const Item& item) { return item.prefix ^ flip; });
        for (Item* run = first; run != last;) {
            Item* runEnd = run + 1;
            while (runEnd != last && runEnd->prefix == run->prefix)
                ++runEnd;
            sortDeep(run, runEnd, 8, sortDeep);
            run = runEnd;
        }
    };
    for (size_t b = 0; b + 1 < bucketStart.size(); ++b)
        sortBucket(fast.data() + bucketStart[b], fast.data() + bucketStart[b + 1]);
    std::vector<uint32_t> result;
    result.reserve(n);
    if (slow.empty()) {
        for (const Item& item : fast)
            result.push_back(item.position);
        return result;
    }

    // The other texts: distinct ones, ranked by the collator. Most begin with a part NaturalOrder can key
    // ("abc.中国ａ"): against a key that differs from that part's key within its length, the bytes decide.
    // Only where one begins with the other does the collator have to.
    auto qtext = [](std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); };
    std::vector<std::string> placeKeys(texts.size()); // the key of each text's beginning
    for (size_t t = 0; t < texts.size(); ++t)
        order.keyPrefix(texts[t].substr(shared), placeKeys[t]);
    // Negative or positive where the key of a whole text (`whole`) or of the beginning of another
    // (`begin`) decides which comes first; 0 where the collator must tell.
    auto byBeginning = [](std::string_view whole, std::string_view begin, bool wholeIsBeginning) {
        const size_t common = std::min(whole.size(), begin.size());
        if (const int c = whole.substr(0, common).compare(begin.substr(0, common)); c != 0)
            return c;
        return !wholeIsBeginning && whole.size() < begin.size() ? -1 : 0;
    };
    std::vector<std::optional<QCollatorSortKey>> sortKeys(texts.size());
    auto sortKeyOf = [&](uint32_t t) -> const QCollatorSortKey& {
        if (!sortKeys[t])
            sortKeys[t] = order.key(qtext(texts[t]));
        return *sortKeys[t];
    };
    auto compareTexts = [&](uint32_t a, uint32_t b) {
        if (const int c = byBeginning(placeKeys[a], placeKeys[b], true); c != 0)
            return c;
        return sortKeyOf(a).compare(sortKeyOf(b));
    };
    std::vector<uint32_t> byKey(texts.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) { return compareTexts(a, b) < 0; });
    std::vector<uint32_t> rank(texts.size());
    std::vector<uint32_t> textOfRank;
    uint32_t rankCount = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i == 0 || compareTexts(byKey[i - 1], byKey[i]) != 0) {
            ++rankCount;
            textOfRank.push_back(byKey[i]);
        }
        rank[byKey[i]] = rankCount - 1;
    }
    if (descending) {
        for (uint32_t& r : rank)
            r = rankCount - 1 - r;
        std::reverse(textOfRank.begin(), textOfRank.end());
    }
    // The positions grouped by rank, ascending within each (a counting sort keeps their order).
    std::vector<uint32_t> groupStart(rankCount + 1, 0);
    for (size_t i = 0; i < slow.size(); ++i)
        ++groupStart[rank[textOf[i]] + 1];
    for (size_t r = 1; r <= rankCount; ++r)
        groupStart[r] += groupStart[r - 1];
    std::vector<uint32_t> grouped(slow.size());
    {
        std::vector<uint32_t> fill(groupStart.begin(), groupStart.end() - 1);
        for (size_t i = 0; i < slow.size(); ++i)
            grouped[fill[rank[textOf[i]]]++] = slow[i];
    }

    // Each group in its place among the ASCII texts; texts the collator finds equal merge by position.
    // The places only move on: each is looked for from the last one, in growing steps.
    auto gallop = [](auto first, auto last, auto before) {
        std::ptrdiff_t step = 1;
        while (last - first > step && before(first[step - 1])) {
            first += step;
            step *= 2;
        }
        return std::partition_point(first, std::min(last, first + step), before);
    };
    size_t f = 0;
    for (uint32_t r = 0; r < rankCount; ++r) {
        const uint32_t* group = grouped.data() + groupStart[r];
        const size_t groupSize = groupStart[r + 1] - groupStart[r];
        if (groupSize == 0)
            continue;
        const std::string_view placeKey = placeKeys[textOfRank[r]];
        const QString text = qtext(texts[textOfRank[r]]);
        auto compareTo = [&](const Item& item) {
            int c = byBeginning(std::string_view(keys.data() + item.key, item.length), placeKey, false);
            if (c == 0)
                c = order.compare(qtext(raw(shown[item.position], field)), text);
            return descending ? -c : c;
        };
        const auto lower = gallop(fast.begin() + std::ptrdiff_t(f), fast.end(),
                                  [&](const Item& item) { return compareTo(item) < 0; });
        const auto upper = gallop(lower, fast.end(), [&](const Item& item) { return compareTo(item) <= 0; });
        for (auto it = fast.begin() + std::ptrdiff_t(f); it != lower; ++it)
            result.push_back(it->position);
        auto it = lower;
        size_t g = 0;
        while (it != upper || g < groupSize) {
            if (g == groupSize || (it != upper && it->position < group[g]))
                result.push_back((it++)->position);
            else
                result.push_back(group[g++]);
        }
        f = size_t(upper - fast.begin());
    }
    for (auto it = fast.begin() + std::ptrdiff_t(f); it != fast.end(); ++it)
        result.push_back(it->position);
    return result;
}
