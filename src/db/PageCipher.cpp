#include "PageCipher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <QByteArray>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <utility>
#include <vector>

// The engine's table of encryption functions (its "provider"), as release 3.4 of the encrypted engine lays
// it out; install() makes sure that is the release linked.
extern "C" {
struct EngineCipherTable
{
    int (*activate)(void* ctx);
    int (*deactivate)(void* ctx);
    const char* (*providerName)(void* ctx);
    int (*addRandom)(void* ctx, void* buffer, int length);
    int (*random)(void* ctx, void* buffer, int length);
    int (*hmac)(void* ctx, unsigned char* key, int keySize, unsigned char* in, int inSize, unsigned char* in2,
                int in2Size, unsigned char* out);
    int (*kdf)(void* ctx, const unsigned char* pass, int passSize, unsigned char* salt, int saltSize,
               int workFactor, int keySize, unsigned char* key);
    int (*cipher)(void* ctx, int mode, unsigned char* key, int keySize, unsigned char* iv, unsigned char* in,
                  int inSize, unsigned char* out);
    int (*setCipher)(void* ctx, const char* name);
    const char* (*cipherName)(void* ctx);
    int (*keySize)(void* ctx);
    int (*ivSize)(void* ctx);
    int (*blockSize)(void* ctx);
    int (*hmacSize)(void* ctx);
    int (*ctxCopy)(void* target, void* source);
    int (*ctxCompare)(void* c1, void* c2);
    int (*ctxInit)(void** ctx);
    int (*ctxFree)(void** ctx);
    int (*fipsStatus)(void* ctx);
    const char* (*providerVersion)(void* ctx);
};
int sqlcipher_register_provider(EngineCipherTable* table);
EngineCipherTable* sqlcipher_get_provider();
int sqlcipher_openssl_setup(EngineCipherTable* table);
void sqlcipher_activate();
}

namespace {
constexpr int kEncrypt = 1; // the engine's mode for writing a page; 0 reads one
constexpr const char* kCheckedCipher = "AES-256-CBC";
constexpr int kMaxKey = EVP_MAX_KEY_LENGTH > 64 ? EVP_MAX_KEY_LENGTH : 64;

EngineCipherTable g_engine{}; // the engine's own functions
EVP_MAC* g_hmac = nullptr;    // fetched once
std::atomic<bool> g_installed{false};
std::mutex g_installing;
std::atomic<unsigned> g_failSignatureOfPage{0}; // for tests: a page whose next signature fails once

// A key as last set up on this thread.
struct Key
{
    unsigned char bytes[kMaxKey]{};
    int size = -1;

    bool is(const unsigned char* key, int keySize) const
    {
        return size == keySize && std::memcmp(bytes, key, size_t(keySize)) == 0;
    }
    bool take(const unsigned char* key, int keySize)
    {
        if (keySize < 0 || keySize > kMaxKey)
            return false;
        std::memcpy(bytes, key, size_t(keySize));
        size = keySize;
        return true;
    }
    void forget()
    {
        OPENSSL_cleanse(bytes, sizeof bytes);
        size = -1;
    }
};

// Per thread: the MAC and the ciphers with their keys set up, kept from page to page (a connection is
// used by one thread at a time, and a thread mostly works with one key).
struct ThreadState
{
    EVP_MAC_CTX* mac = nullptr;
    Key macKey;
    struct Cipher
    {
        EVP_CIPHER_CTX* ctx = nullptr;
        EVP_CIPHER* algorithm = nullptr;
        const char* name = nullptr; // as the engine names the cipher
        Key key;
    } ciphers[2]; // by mode

    ThreadState();
    ~ThreadState();
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;

    // Wipes the kept keys and frees the contexts that hold their schedules; the algorithms stay.
    void forgetKeys()
    {
        EVP_MAC_CTX_free(mac);
        mac = nullptr;
        macKey.forget();
        for (Cipher& c : ciphers) {
            EVP_CIPHER_CTX_free(c.ctx);
            c.ctx = nullptr;
            c.key.forget();
        }
    }
};

// Every thread's state, so that the keys can be wiped when the last keyed connection closes, and the count
// of keyed connections open. While none is open no thread touches its state, so wiping them is safe.
struct Registry
{
    std::mutex lock;
    std::vector<ThreadState*> states;
    int openConnections = 0;
};

Registry& registry()
{
    static Registry r; // outlives the threads' states: made before the first of them
    return r;
}

ThreadState::ThreadState()
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.states.push_back(this);
}

ThreadState::~ThreadState()
{
    {
        Registry& r = registry();
        const std::lock_guard<std::mutex> guard(r.lock);
        std::erase(r.states, this);
    }
    forgetKeys();
    for (Cipher& c : ciphers)
        EVP_CIPHER_free(c.algorithm);
}

ThreadState& state()
{
    thread_local ThreadState s;
    return s;
}

// Whether a page's signature is the one that a test asked to fail (its number follows the page's bytes).
bool failsForTests(const unsigned char* in2, int in2Size)
{
    const unsigned page = g_failSignatureOfPage.load(std::memory_order_relaxed);
    if (page == 0 || in2Size != 4)
        return false;
    const unsigned number =
        unsigned(in2[0]) | unsigned(in2[1]) << 8 | unsigned(in2[2]) << 16 | unsigned(in2[3]) << 24;
    unsigned expected = page;
    return number == page && g_failSignatureOfPage.compare_exchange_strong(expected, 0);
}

// The signature of a page with the kept MAC; false when OpenSSL fails or gives a signature of another size
// than the engine's (out may then hold anything).
bool ourHmac(int expectedSize, unsigned char* key, int keySize, unsigned char* in, int inSize,
             unsigned char* in2, int in2Size, unsigned char* out)
{
    if (failsForTests(in2, in2Size))
        return false;
    ThreadState& s = state();
    if (!s.mac && !(s.mac = EVP_MAC_CTX_new(g_hmac)))
        return false;
    bool ready;
    if (s.macKey.is(key, keySize)) {
        ready = EVP_MAC_init(s.mac, nullptr, 0, nullptr) == 1; // the same key again
    } else {
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        s.macKey.forget();
        ready = EVP_MAC_init(s.mac, key, size_t(keySize), params) == 1 && s.macKey.take(key, keySize);
    }
    // The engine gives a buffer of its own signature size; the signature is made aside and copied only when
    // it has exactly that size.
    unsigned char made[EVP_MAX_MD_SIZE];
    size_t written = 0;
    if (!ready || EVP_MAC_update(s.mac, in, size_t(inSize)) != 1 ||
        (in2Size > 0 && EVP_MAC_update(s.mac, in2, size_t(in2Size)) != 1) ||
        EVP_MAC_final(s.mac, made, &written, sizeof made) != 1 || expectedSize <= 0 ||
        written != size_t(expectedSize)) {
        s.macKey.forget();
        OPENSSL_cleanse(made, sizeof made);
        return false;
    }
    std::memcpy(out, made, written);
    OPENSSL_cleanse(made, sizeof made);
    return true;
}

// The engine does not look at what its table's functions return and would go on with whatever the output
// buffer held before (a stale signature, compared with the stored one, or stale bytes taken as the page):
// every failure of ours is answered by the engine's own code for that page.
int pageHmac(void* ctx, unsigned char* key, int keySize, unsigned char* in, int inSize, unsigned char* in2,
             int in2Size, unsigned char* out)
{
    const int expectedSize = ctx ? g_engine.hmacSize(ctx) : 20;
    if (ourHmac(expectedSize, key, keySize, in, inSize, in2, in2Size, out))
        return SQLITE_OK;
    if (!ctx)
        return SQLITE_ERROR; // the known-answer check, before the engine's context exists
    return g_engine.hmac(ctx, key, keySize, in, inSize, in2, in2Size, out);
}

bool cipherWith(const char* name, int mode, unsigned char* key, int keySize, unsigned char* iv,
                unsigned char* in, int inSize, unsigned char* out)
{
    ThreadState::Cipher& c = state().ciphers[mode == kEncrypt ? 1 : 0];
    if (!c.ctx && !(c.ctx = EVP_CIPHER_CTX_new()))
        return false;
    const bool sameCipher = c.algorithm && (c.name == name || std::strcmp(c.name, name) == 0);
    bool ready;
    if (sameCipher && c.key.is(key, keySize)) {
        ready = EVP_CipherInit_ex2(c.ctx, nullptr, nullptr, iv, -1, nullptr) == 1; // a new page, its IV
    } else {
        if (!sameCipher) {
            EVP_CIPHER_free(c.algorithm);
            c.algorithm = EVP_CIPHER_fetch(nullptr, name, nullptr);
            c.name = name;
        }
        c.key.forget();
        ready = c.algorithm && EVP_CIPHER_get_key_length(c.algorithm) == keySize &&
                EVP_CipherInit_ex2(c.ctx, c.algorithm, key, iv, mode == kEncrypt ? 1 : 0, nullptr) == 1 &&
                EVP_CIPHER_CTX_set_padding(c.ctx, 0) == 1 && c.key.take(key, keySize);
    }
    int size = 0, last = 0;
    if (!ready || EVP_CipherUpdate(c.ctx, out, &size, in, inSize) != 1 ||
        EVP_CipherFinal_ex(c.ctx, out + size, &last) != 1 || size + last != inSize) {
        c.key.forget();
        return false;
    }
    return true;
}

int pageCipher(void* ctx, int mode, unsigned char* key, int keySize, unsigned char* iv, unsigned char* in,
               int inSize, unsigned char* out)
{
    // Only the cipher checked by its known answer (the engine's default, the one this program uses).
    const char* name = g_engine.cipherName(ctx);
    if (name && qstricmp(name, kCheckedCipher) == 0 &&
        cipherWith(name, mode, key, keySize, iv, in, inSize, out))
        return SQLITE_OK;
    return g_engine.cipher(ctx, mode, key, keySize, iv, in, inSize, out);
}

QByteArray hex(const unsigned char* bytes, int size)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), size).toHex();
}

// Known answers (from Python's hmac module and the openssl command), each asked for more than once so
// that the keys kept from one page to the next are checked too: a library whose MAC or cipher would not
// start afresh with the kept key is never used, as pages it wrote would not be readable.
bool answersAsKnown()
{
    unsigned char key1[32], key2[32], page[1008], number[4] = {5, 0, 0, 0}, mac[EVP_MAX_MD_SIZE];
    for (int i = 0; i < 32; ++i) {
        key1[i] = static_cast<unsigned char>(i);
        key2[i] = static_cast<unsigned char>(100 + i);
    }
    for (int i = 0; i < 1008; ++i)
        page[i] = static_cast<unsigned char>(i * 7 + 3);
    const QByteArray mac1 = "04044257539640963ea6f699aaf13c11a93ed8b3";
    const QByteArray mac2 = "b1c930c1d1f3b486df88e4492eb3315fb0541786";
    for (const auto& [key, expected] :
         {std::pair(key1, mac1), std::pair(key1, mac1), std::pair(key2, mac2), std::pair(key1, mac1)}) {
        if (!ourHmac(20, key, 32, page, 1008, number, 4, mac) || hex(mac, 20) != expected)
            return false;
    }
    unsigned char key[32], iv[16], plain[64], cipher[64], out[64];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(i * 13 + 1);
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<unsigned char>(16 + i);
    for (int i = 0; i < 64; ++i)
        plain[i] = static_cast<unsigned char>(i * 5 + 9);
    const QByteArray known = "5d2db584196e30c2043a57ab85a07c922c14740095d37cdb429c8d41ac5b88b9"
                             "b4ab72279be46b927af61b4d6295ebb6919292b0547a308e3a2a83a1bc508420";
    std::memcpy(cipher, QByteArray::fromHex(known).constData(), 64);
    for (int round = 0; round < 2; ++round) {
        if (!cipherWith(kCheckedCipher, kEncrypt, key, 32, iv, plain, 64, out) || hex(out, 64) != known)
            return false;
        if (!cipherWith(kCheckedCipher, 0, key, 32, iv, cipher, 64, out) || std::memcmp(out, plain, 64) != 0)
            return false;
    }
    return true;
}

// Whether the linked engine is the release whose table is declared above.
bool engineIsRelease34()
{
    sqlite3* db = nullptr;
    bool fits = false;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const auto* version = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            fits = version && std::strncmp(version, "3.4.", 4) == 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return fits;
}
} // namespace

void pagecipher::install()
{
    const std::lock_guard<std::mutex> lock(g_installing);
    // Once, before the first keyed connection (every one is keyed after this call): no other thread can
    // then be using the engine's table. The engine frees its table when its last keyed connection closes
    // and makes its own again for the next; one activation held for the life of the program keeps the
    // table that is put in here, so it is never replaced while a connection may be reading it.
    static const bool done = [] {
        if (!engineIsRelease34() || sqlcipher_openssl_setup(&g_engine) != SQLITE_OK || !g_engine.cipherName ||
            !g_engine.hmac || !g_engine.cipher || !g_engine.hmacSize)
            return false;
        g_hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!g_hmac || !answersAsKnown())
            return false;
        sqlcipher_activate();
        // The engine frees the table it is given with its own allocator.
        auto* table = static_cast<EngineCipherTable*>(sqlite3_malloc(int(sizeof(EngineCipherTable))));
        if (!table)
            return false;
        *table = g_engine;
        table->hmac = pageHmac;
        table->cipher = pageCipher;
        sqlcipher_register_provider(table);
        return true;
    }();
    g_installed.store(done);
}

bool pagecipher::installed()
{
    return g_installed.load();
}

void pagecipher::connectionOpened()
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    ++r.openConnections;
}

void pagecipher::connectionClosed()
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    if (r.openConnections > 0 && --r.openConnections == 0) {
        for (ThreadState* s : r.states)
            s->forgetKeys();
    }
}

void pagecipher::failNextSignatureOfPageForTests(unsigned pageNumber)
{
    g_failSignatureOfPage.store(pageNumber);
}
