// Encrypted side files and the store that makes and restores them.
#include "services/tivolk/BfStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <deque>
#include <new>
#include <vector>

#include "foundation/codec/CipherKeys.h"
#include "foundation/tasks/ThreadHelper.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/crt_rand.h"
#include "services/tivolk/CpuCount.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/TivolkProxy.h"

namespace tivolk {

namespace {

using namespace std::chrono_literals;

// Give frees a record once this many are idle, so the pool cannot grow without bound.
constexpr std::size_t kPoolLimit = 8192;
constexpr std::size_t kOutputLimit = 64;  // reading pauses while more wait to be written
constexpr std::size_t kInputLimit = 16;   // ... or this many wait for the cipher
constexpr auto kPollPeriod = 50ms;        // a waiting thread re-checks the run at least this often
// Serves both as each ThreadHelper's constructor argument and as the one deadline all workers of a
// run share when RunPipeline stops them.
constexpr auto kWorkerStopWait = 3000ms;
constexpr int kMaxWorkers = 4;
constexpr std::uint64_t kBytesPerWorker = 100000000;

// A file descriptor closed on scope exit.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // The descriptor is forgotten even when close fails, so the destructor does not close the same
    // number again. Callers use the result because some write errors only show up at close.
    // Closing an empty Fd counts as success.
    bool Close() {
        if (fd_ < 0)
            return true;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

// Side files and plain files are regular files: a pipe or a device is refused at once.
int OpenPath(const std::wstring& path, int flags, mode_t mode = 0) {
    // A path that converts to empty text gives -1, which callers see just like a failed open.
    const std::string utf8 = WideToUtf8(path);
    return utf8.empty() ? -1 : plat::OpenRegularFile(utf8, flags, mode);
}

// lstat looks at the link itself, so a dangling symbolic link counts as existing and FreshSideName
// will not hand out its name.
bool Exists(const std::wstring& path) {
    const std::string utf8 = WideToUtf8(path);
    struct stat st;
    return !utf8.empty() && ::lstat(utf8.c_str(), &st) == 0;
}

// Whether path names the file already open as fd (writing it would destroy the source).
bool SameFile(int fd, const std::wstring& path) {
    return plat::IsSameFile(fd, WideToUtf8(path));
}

// The trailing slash stays, so a file name can be appended directly: "/a/b.txt" gives "/a/". A
// path without a slash gives empty text, which keeps the result relative like the input.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// The length test covers the whole path, so a bare ".bf" does not count as a side file.
bool EndsWithBf(const std::wstring& path) {
    if (path.size() < 4)
        return false;
    return Lower(path.substr(path.size() - 3)) == L".bf";
}

// Reads and checks the header of an open side file; false when it does not fit the file.
bool ReadSideHeader(int fd, SideHeader* header, std::uint64_t* fileLength) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto length = static_cast<std::uint64_t>(st.st_size);
    if (length < kSideHeaderSize)
        return false;
    unsigned char raw[kSideHeaderSize];
    // A short read is refused like an error, because decoding would otherwise use uninitialised
    // bytes of raw.
    if (ReadAt(fd, raw, kSideHeaderSize, 0) != static_cast<std::int64_t>(kSideHeaderSize)) {
        return false;
    }
    *header = DecodeSideHeader(raw);
    if (!SideHeaderFits(*header, length))
        return false;
    if (fileLength)
        *fileLength = length;
    return true;
}

// The stored name as the file name it becomes, or empty when it would leave the folder.
std::wstring RestoredName(const SideHeader& header) {
    // The check runs on the name after its trip through wide text and back, because that is the
    // form later converted and opened, and it may differ from the stored bytes.
    std::wstring name = Utf8ToWide(header.name);
    return IsSafeStoredName(WideToUtf8(name)) ? name : std::wstring();
}

// Builds 24 random letters plus ".bf" until no entry has that name. After 1000 taken names it
// gives up with empty text, which MapSideName turns into false.
std::wstring FreshSideName(const std::wstring& path) {
    const std::wstring folder = FolderOf(path);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::wstring name = folder;
        for (int i = 0; i < 24; ++i)
            name.push_back(static_cast<wchar_t>(L'a' + crt_rand() % 26));
        name += L".bf";
        if (!Exists(name))
            return name;
    }
    return std::wstring();
}

// Only the last extension goes: "/d/Report.Final.TXT" becomes "/d/report.final.bf", and "README"
// becomes "readme.bf". The case and extension dropped here survive in the header's name field.
std::wstring SideNameOf(const std::wstring& path) {
    std::wstring name = Lower(FileNameOf(path));
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return FolderOf(path) + name + L".bf";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Header and names

void EncodeSideHeader(const SideHeader& header, unsigned char (&out)[kSideHeaderSize]) {
    // Clearing first gives the name its zero fill and zeroes the reserved bytes 292 to 295, which
    // lie behind the name field (32 + 260 = 292).
    std::memset(out, 0, sizeof(out));
    plat::StoreLe<std::uint64_t>(out + 0, header.creation);
    plat::StoreLe<std::uint64_t>(out + 8, header.access);
    plat::StoreLe<std::uint64_t>(out + 16, header.write);
    plat::StoreLe<std::uint64_t>(out + 24, header.size);
    // A name of exactly 260 bytes fills the field and has no terminating zero, so readers must
    // bound their scan as DecodeSideHeader does.
    const std::string name = CutUtf8(header.name, kSideNameField);
    std::memcpy(out + 32, name.data(), name.size());
}

SideHeader DecodeSideHeader(const unsigned char (&in)[kSideHeaderSize]) {
    SideHeader header;
    header.creation = plat::LoadLe<std::uint64_t>(in + 0);
    header.access = plat::LoadLe<std::uint64_t>(in + 8);
    header.write = plat::LoadLe<std::uint64_t>(in + 16);
    header.size = plat::LoadLe<std::uint64_t>(in + 24);
    const auto* name = reinterpret_cast<const char*>(in + 32);
    // strnlen stops at the field's end when the name fills it completely, instead of running on
    // into the reserved bytes.
    header.name.assign(name, strnlen(name, kSideNameField));
    return header;
}

bool SideHeaderFits(const SideHeader& header, std::uint64_t fileLength) {
    if (fileLength < kSideHeaderSize)
        return false;
    const std::uint64_t content = fileLength - kSideHeaderSize;
    // The first comparison must come first: with content below the stored size the unsigned
    // subtraction would wrap. For a stored size of 10, content of 10 to 18 bytes passes; the 16
    // bytes of two whole blocks leave a difference of 6.
    return content >= header.size && content - header.size <= 8;
}

bool IsSafeStoredName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Both slash kinds are refused, although only "/" separates folders on POSIX systems.
    return name.find_first_of("/\\") == std::string::npos;
}

std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // Reading text[end] is in range because the text is longer than maxBytes. For "a" followed by
    // a two-byte character and maxBytes 2, text[2] is a continuation byte, so end drops to 1,
    // where the lead byte stops the loop, and only "a" remains.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the lead byte of the character cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool MapSideName(const std::wstring& path, std::wstring* name, bool fresh) {
    name->clear();
    if (path.empty() || !Exists(path))
        return false;
    // The extension alone decides the direction. For a side file the name comes from the header,
    // so the file must be readable; for other paths existence is enough.
    if (EndsWithBf(path)) {
        Fd fd(OpenPath(path, O_RDONLY));
        SideHeader header;
        if (!fd || !ReadSideHeader(fd.get(), &header, nullptr))
            return false;
        const std::wstring stored = RestoredName(header);
        if (stored.empty())
            return false;
        *name = FolderOf(path) + stored;
        return true;
    }
    *name = fresh ? FreshSideName(path) : SideNameOf(path);
    return !name->empty();
}

// ---------------------------------------------------------------------------------------------
// Chunks and their pool

namespace {

// One buffer on its way through a run: the reader-writer fills it, the input queue owns it while
// slices are unclaimed, the worker that finishes last moves it to the output queue, and after the
// write it returns to the pool.
struct Chunk {
    std::uint64_t position = 0;  // in the destination
    // Counts the bytes to cipher and write, including the zero fill up to whole blocks.
    std::uint32_t length = 0;
    std::uint32_t capacity = 0;
    std::unique_ptr<unsigned char[]> data;
    // The workers share a chunk by slices, so that one chunk is done (and written) while the
    // next is ciphered.
    std::uint32_t slices = 0;
    std::uint32_t nextSlice = 0;  // under the input lock
    // Atomic because workers count it down after ciphering, when they no longer hold the input
    // lock.
    std::atomic<std::uint32_t> slicesLeft{0};
};

}  // namespace

class ChunkPool {
public:
    // A record whose data area holds at least size bytes (their content is undefined).
    std::unique_ptr<Chunk> Take(std::uint32_t size) {
        {
            std::lock_guard lock(mutex_);
            // Records that are too small are dropped, not put back, so after a larger chunk size
            // is set the pool sheds its old buffers as it is searched.
            while (!idle_.empty()) {
                std::unique_ptr<Chunk> chunk = std::move(idle_.back());
                idle_.pop_back();
                if (chunk->capacity >= size)
                    return chunk;
            }
        }
        auto chunk = std::make_unique<Chunk>();
        // The overwrite form skips zeroing the buffer, which the reader fills from the source
        // anyway.
        chunk->data = std::make_unique_for_overwrite<unsigned char[]>(size);
        chunk->capacity = size;
        return chunk;
    }

    // Takes ownership in every case; when the pool is full, the record is freed as the parameter
    // goes out of scope.
    void Give(std::unique_ptr<Chunk> chunk) {
        if (!chunk)
            return;
        std::lock_guard lock(mutex_);
        if (idle_.size() < kPoolLimit)
            idle_.push_back(std::move(chunk));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Chunk>> idle_;
};

namespace {

// Everything the threads of one run share. Workers hold it by shared_ptr, so one that had to
// be abandoned never touches freed memory.
struct RunState {
    // Fetched once per run, so a key set on the store meanwhile does not change the cipher halfway
    // through a file.
    std::shared_ptr<const Blowfish> cipher;
    std::shared_ptr<ChunkPool> pool;
    bool encipher = true;
    std::uint64_t chunks = 0;  // N
    // A multiple of 8, so no cipher block is split between two workers.
    std::uint32_t sliceSize = 0;

    // Guards the input queue and each queued chunk's nextSlice. No thread holds it together with
    // outLock, so the two need no locking order.
    std::mutex inLock;
    std::condition_variable inReady;
    std::deque<std::unique_ptr<Chunk>> input;
    std::atomic<std::uint64_t> started{0};  // chunks whose every slice has been taken

    std::mutex outLock;
    std::condition_variable outReady;
    std::deque<std::unique_ptr<Chunk>> output;

    // Set at the end of every run, successful or not, to release the workers; failed, in contrast,
    // also makes the run's result false.
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};

    // Wakes every waiting thread; taking each lock first means no waiter misses the flag.
    void WakeAll() {
        { std::lock_guard lock(inLock); }
        inReady.notify_all();
        { std::lock_guard lock(outLock); }
        outReady.notify_all();
    }
    void Fail() {
        // The flag must be set before the wake-up, or a woken thread could find nothing changed
        // and go back to waiting.
        failed = true;
        WakeAll();
    }
};

// Each worker claims one slice at a time under the input lock and ciphers it outside the lock, so
// several can work on the same chunk at once.
void WorkerLoop(const std::shared_ptr<RunState>& run) {
    for (;;) {
        Chunk* chunk;
        std::uint32_t slice;
        {
            std::unique_lock lock(run->inLock);
            // An empty queue only means waiting while some chunk still has to arrive. Once started
            // reaches chunks, every slice has been claimed and the worker can leave.
            while (run->input.empty() && !run->stop && !run->failed && run->started < run->chunks) {
                run->inReady.wait_for(lock, kPollPeriod);
            }
            if (run->stop || run->failed || run->input.empty())
                break;
            // The raw pointer stays valid after the lock is dropped: the chunk is handed on only
            // when slicesLeft reaches zero, and this worker's own slice still counts there.
            chunk = run->input.front().get();
            slice = chunk->nextSlice++;
            if (chunk->nextSlice == chunk->slices) {
                // Every slice is taken: the chunk leaves the queue, and whichever worker
                // finishes its last slice passes it on.
                run->input.front().release();
                // The pointer was released first, so removing the queue entry does not free a
                // buffer that workers are still ciphering.
                run->input.pop_front();
                ++run->started;
            }
        }
        const std::uint32_t begin = slice * run->sliceSize;
        // The last slice may be shorter. With slices of 1048576 bytes, a chunk of 2500000 bytes
        // has three, and the third starts at 2097152 and covers 402848 bytes.
        const int length = static_cast<int>(std::min(run->sliceSize, chunk->length - begin));
        unsigned char* data = chunk->data.get() + begin;
        try {
            if (run->encipher) {
                run->cipher->Encrypt(length, data, data);
            } else {
                run->cipher->Decrypt(length, data, data);
            }
        } catch (...) {
            // The slice is still counted down below, so the chunk reaches an owner instead of
            // leaking; the worker then leaves at its next look at failed.
            run->Fail();
        }
        // fetch_sub returns the value before the subtraction, so exactly one worker sees 1. The
        // acquire-release order makes the other workers' ciphered bytes visible to it before it
        // passes the chunk on.
        if (chunk->slicesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::unique_ptr<Chunk> done(chunk);
            {
                std::lock_guard lock(run->outLock);
                run->output.push_back(std::move(done));
            }
            run->outReady.notify_one();
        }
    }
}

// Without an explicit setting, 250000000 bytes ask for 1 + 2 = 3 workers, limited by the processor
// count and kMaxWorkers. Both ways are then capped by the number of chunks, so a file of one chunk
// gets one worker.
int WorkerCount(const SideRunOptions& options, std::uint64_t totalSize, std::uint64_t chunks) {
    int count;
    if (options.workers > 0) {
        count = std::min(options.workers, kMaxWorkers);
    } else {
        const std::uint64_t bySize = 1 + totalSize / kBytesPerWorker;
        const int limit = std::min(CachedCpuCount(), kMaxWorkers);
        count =
            static_cast<int>(std::min<std::uint64_t>(bySize, static_cast<std::uint64_t>(limit)));
    }
    count = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), chunks));
    return std::max(count, 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The store

BfStore::BfStore() : pool_(std::make_shared<ChunkPool>()) {
    // The length leaves out the literal's terminating zero. A constructor cannot return false, so
    // a refused key becomes bad_alloc, which BfStoreCreate turns into a null handle.
    if (!SetCipher(reinterpret_cast<const unsigned char*>(kServiceFrameKey),
                   sizeof(kServiceFrameKey) - 1)) {
        throw std::bad_alloc();
    }
}

BfStore::~BfStore() = default;

bool BfStore::SetCipher(const unsigned char* key, std::size_t length) {
    // The new cipher is keyed aside and swapped in only after the key was accepted. A refused key
    // leaves the former cipher in place, and runs already holding that one keep it alive.
    auto cipher = std::make_shared<Blowfish>();
    if (!cipher->SetKey(key, length))
        return false;
    std::lock_guard lock(cipherLock_);
    cipher_ = std::move(cipher);
    return true;
}

void BfStore::SetKeyText(const wchar_t* text) {
    const std::string key = WideToUtf8(text);
    if (key.empty()) {
        SetCipher(reinterpret_cast<const unsigned char*>(kServiceFrameKey),
                  sizeof(kServiceFrameKey) - 1);
    } else {
        SetCipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    }
}

bool BfStore::SetKey(const char* key) {
    if (!key)
        return false;
    // The key ends at its first zero byte, so a binary key containing one is cut there.
    return SetCipher(reinterpret_cast<const unsigned char*>(key), std::strlen(key));
}

std::shared_ptr<const Blowfish> BfStore::Cipher() const {
    // The lock covers only the copying of the pointer; the ciphering itself runs without it.
    std::lock_guard lock(cipherLock_);
    return cipher_;
}

void BfStore::EncryptTo(const unsigned char* src, int length, unsigned char* dest) const {
    Cipher()->Encrypt(length, src, dest);
}

void BfStore::DecryptTo(const unsigned char* src, int length, unsigned char* dest) const {
    Cipher()->Decrypt(length, src, dest);
}

// The reader-writer runs on the calling thread: it reads the source chunk by chunk into the
// input queue and writes what the workers put into the output queue, each chunk at its own
// position, until all N chunks are written or the run fails. The workers cipher the oldest
// chunk together, slice by slice, so its write overlaps the ciphering of the next one. A source
// that ends before its recorded length fails the run instead of leaving it waiting for chunks
// that never come.
bool BfStore::RunPipeline(int source, int dest, std::uint64_t readBytes, std::uint64_t totalSize,
                          std::int64_t offset, bool encipher) {
    // Rounds down to whole blocks with a minimum of one: 20 becomes 16 and 5 becomes 8. Only the
    // last chunk of a file can then end inside a block.
    const std::uint32_t chunkSize =
        std::max<std::uint32_t>(8, options_.chunkSize & ~std::uint32_t{7});
    // Rounds up, so 40000000 bytes in chunks of 16777216 make three. An empty file makes none and
    // succeeds without starting a thread.
    const std::uint64_t chunks = (readBytes + chunkSize - 1) / chunkSize;
    if (chunks == 0)
        return true;

    auto run = std::make_shared<RunState>();
    run->cipher = Cipher();
    run->pool = pool_;
    run->encipher = encipher;
    run->chunks = chunks;
    // A sixteenth of the chunk: the default 16777216 gives slices of 1048576 bytes.
    run->sliceSize = std::max<std::uint32_t>(8, (chunkSize / 16) & ~std::uint32_t{7});

    const int workerCount = WorkerCount(options_, totalSize, chunks);
    std::vector<std::unique_ptr<ThreadHelper>> workers;
    for (int i = 0; i < workerCount && !run->failed; ++i) {
        workers.push_back(std::make_unique<ThreadHelper>(kWorkerStopWait));
        // The lambda copies the shared_ptr, which keeps the run state alive for a worker that
        // outlasts this call. The workers watch run->stop and leave the helper's own signal
        // unused.
        if (!workers.back()->Start([run](const ThreadHelper::StopSignal&) { WorkerLoop(run); }))
            run->Fail();
    }

    // A negative offset means the source has a header to skip. Decrypting passes -296, so reading
    // starts at 296 and the first chunk lands at 0; encrypting passes +296 and reads from 0.
    const std::uint64_t sourceStart = offset < 0 ? static_cast<std::uint64_t>(-offset) : 0;
    std::uint64_t sourcePos = sourceStart;
    std::uint64_t remaining = readBytes;
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    while (written < chunks && !run->failed) {
        std::size_t waitingOut, waitingIn;
        {
            std::lock_guard lock(run->outLock);
            waitingOut = run->output.size();
        }
        {
            std::lock_guard lock(run->inLock);
            waitingIn = run->input.size();
        }
        // Reading goes first while there is room. Only this thread adds to the input queue, so the
        // count taken above can only have shrunk and the limit holds. At the default chunk size,
        // 16 waiting chunks already take 256 MiB.
        if (read < chunks && waitingOut <= kOutputLimit && waitingIn < kInputLimit) {
            std::unique_ptr<Chunk> chunk;
            try {
                chunk = run->pool->Take(chunkSize);
            } catch (...) {
                run->Fail();
                break;
            }
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, remaining));
            const std::int64_t got = ReadAt(source, chunk->data.get(), want, sourcePos);
            if (got != static_cast<std::int64_t>(want)) {  // read error, or the source shrank
                run->pool->Give(std::move(chunk));
                run->Fail();
                break;
            }
            const std::size_t padded = BlowfishPaddedLength(want);
            // A last piece of 13 bytes gets 3 zeros to make 16. The buffer has room for them
            // because chunkSize is itself a multiple of 8.
            std::memset(chunk->data.get() + want, 0, padded - want);
            // The sum is done in signed arithmetic because offset is negative when decrypting.
            chunk->position =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(sourcePos) + offset);
            chunk->length = static_cast<std::uint32_t>(padded);
            chunk->slices =
                static_cast<std::uint32_t>((padded + run->sliceSize - 1) / run->sliceSize);
            chunk->nextSlice = 0;
            // The slice counters must be complete before the chunk is queued, since a worker may
            // claim a slice as soon as the lock is free.
            chunk->slicesLeft = chunk->slices;
            sourcePos += want;
            remaining -= want;
            ++read;
            {
                std::lock_guard lock(run->inLock);
                run->input.push_back(std::move(chunk));
            }
            run->inReady.notify_one();
            continue;
        }
        std::unique_ptr<Chunk> chunk;
        {
            std::unique_lock lock(run->outLock);
            if (run->output.empty()) {
                // The time limit matters beyond failures: workers signal finished chunks here but
                // not a shrinking input queue, so the periodic return lets the loop notice that it
                // can read again.
                run->outReady.wait_for(lock, kPollPeriod,
                                       [&] { return !run->output.empty() || run->failed; });
            }
            if (run->output.empty())
                continue;
            chunk = std::move(run->output.front());
            run->output.pop_front();
        }
        // Chunks may finish out of order; each carries its own position, so the order of writing
        // does not matter. The lock is already released, so workers can queue results during the
        // write.
        const bool ok = WriteAt(dest, chunk->data.get(), chunk->length, chunk->position);
        run->pool->Give(std::move(chunk));
        if (!ok) {
            run->Fail();
            break;
        }
        ++written;
    }

    // Stop the workers: all share one stop wait of 3000 ms; one that does not end is left
    // behind (reported) with the shared state it holds.
    run->stop = true;
    run->WakeAll();
    // One deadline for all: four stuck workers cost 3000 ms together, not 12000. Once it has
    // passed, the remaining workers are asked with a wait of zero.
    const auto deadline = std::chrono::steady_clock::now() + kWorkerStopWait;
    bool abandoned = false;
    for (auto& worker : workers) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!worker->Stop(std::max(left, std::chrono::milliseconds(0))))
            abandoned = true;
    }
    if (abandoned)
        return false;  // the queues stay with the worker left behind
    {
        // After a failed run, unprocessed chunks may remain; their buffers go back to the pool for
        // the next run. After a complete run both queues are already empty.
        std::lock_guard lock(run->inLock);
        for (auto& chunk : run->input)
            run->pool->Give(std::move(chunk));
        run->input.clear();
    }
    {
        std::lock_guard lock(run->outLock);
        for (auto& chunk : run->output)
            run->pool->Give(std::move(chunk));
        run->output.clear();
    }
    return !run->failed && written == chunks;
}

bool BfStore::EncryptFile(const std::wstring& plainPath, std::wstring* sidePath) {
    std::wstring side = sidePath ? *sidePath : std::wstring();
    if (side.empty()) {
        if (!MapSideName(plainPath, &side, false))
            return false;
        // Handed back before anything is opened, so the caller learns the chosen name even when a
        // later step fails.
        if (sidePath)
            *sidePath = side;
    }

    Fd source(OpenPath(plainPath, O_RDONLY));
    if (!source)
        return false;
    struct stat st;
    if (::fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    SideHeader header;
    // The size is fixed here: the run reads exactly this many bytes, so data appended later is
    // left out, while a source that shrinks fails the run.
    header.size = static_cast<std::uint64_t>(st.st_size);
    header.name = CutUtf8(WideToUtf8(FileNameOf(plainPath)), kSideNameField);
    FileTimes times;
    // The times are taken before the pipeline reads the source, so the header does not record an
    // access caused by this run.
    if (!ReadFileTimes(source.get(), &times))
        return false;
    header.creation = times.created;
    header.access = times.accessed;
    header.write = times.written;
    // Must come before the open below, whose O_TRUNC would already have emptied the source.
    if (SameFile(source.get(), side))
        return false;

    Fd dest(OpenPath(side, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!dest)
        return false;
    unsigned char raw[kSideHeaderSize];
    EncodeSideHeader(header, raw);
    if (!WriteAt(dest.get(), raw, sizeof(raw), 0))
        return false;
    if (options_.afterHeader)
        options_.afterHeader();

    bool ok = RunPipeline(source.get(), dest.get(), header.size, header.size,
                          static_cast<std::int64_t>(kSideHeaderSize), true);
    // Close stands first so that it runs even after a failed pipeline, and its own failure also
    // fails the call.
    ok = dest.Close() && ok;
    if (sidePath)
        *sidePath = side;
    return ok;
}

bool BfStore::DecryptFile(const std::wstring& sidePath, std::wstring* plainPath) {
    Fd source(OpenPath(sidePath, O_RDONLY));
    if (!source)
        return false;
    SideHeader header;
    std::uint64_t length = 0;
    // The header is checked before the destination is opened, so a file that does not fit leaves
    // an existing plain file untouched.
    if (!ReadSideHeader(source.get(), &header, &length))
        return false;

    std::wstring plain = plainPath ? *plainPath : std::wstring();
    const bool storedName = plain.empty();
    if (storedName) {
        const std::wstring stored = RestoredName(header);
        if (stored.empty())
            return false;  // a name that would leave the side file's folder
        plain = FolderOf(sidePath) + stored;
    }
    if (SameFile(source.get(), plain))
        return false;

    // A link standing at the stored name is not followed out of the side file's folder.
    Fd dest(storedName ? CreateFileNoFollow(WideToUtf8(plain))
                       : OpenPath(plain, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!dest)
        return false;
    if (options_.afterHeader)
        options_.afterHeader();

    // The whole content is read, zero fill included; header.size serves only to choose the number
    // of workers.
    bool ok = RunPipeline(source.get(), dest.get(), length - kSideHeaderSize, header.size,
                          -static_cast<std::int64_t>(kSideHeaderSize), false);
    if (ok) {
        // The fill is cut off here: 13 plain bytes come out as 16 and are trimmed to 13. The times
        // come last because writing and truncating would change the modification time again.
        ok = ::ftruncate(dest.get(), static_cast<off_t>(header.size)) == 0 &&
             RestoreFileTimes(dest.get(), FileTimes{header.creation, header.access, header.write});
    }
    ok = dest.Close() && ok;
    if (plainPath)
        *plainPath = plain;
    return ok;
}

}  // namespace tivolk

// ---------------------------------------------------------------------------------------------
// Operations of the service interface

BfStoreHandle* TivolkProxy::BfStoreCreate() {
    try {
        auto store = std::make_unique<tivolk::BfStore>();
        auto handle = std::make_unique<tivolk::StoreHandle>();
        // The store is released only after both allocations succeeded, so a failure of the second
        // one still frees the first.
        handle->store = store.release();
        return handle.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Like the other operations here, this does nothing on a null handle; those that return bool
// report false.
void TivolkProxy::BfStoreSetKeyText(BfStoreHandle* store, const wchar_t* keyText) {
    if (auto* s = tivolk::StoreOf(store))
        s->SetKeyText(keyText);
}

bool TivolkProxy::BfStoreSetKey(BfStoreHandle* store, const char* key) {
    auto* s = tivolk::StoreOf(store);
    return s && s->SetKey(key);
}

void TivolkProxy::BfStoreEncryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                                   unsigned char* dest) {
    if (auto* s = tivolk::StoreOf(store))
        s->EncryptTo(src, length, dest);
}

void TivolkProxy::BfStoreEncrypt(BfStoreHandle* store, unsigned char* data, int length) {
    // Source and destination are the same buffer, so the data is enciphered in place.
    if (auto* s = tivolk::StoreOf(store))
        s->EncryptTo(data, length, data);
}

void TivolkProxy::BfStoreDecryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                                   unsigned char* dest) {
    if (auto* s = tivolk::StoreOf(store))
        s->DecryptTo(src, length, dest);
}

void TivolkProxy::BfStoreDecrypt(BfStoreHandle* store, unsigned char* data, int length) {
    if (auto* s = tivolk::StoreOf(store))
        s->DecryptTo(data, length, data);
}

bool TivolkProxy::BfEncryptFile(BfStoreHandle* store, const wchar_t* plainPath,
                                std::wstring* sidePath) {
    auto* s = tivolk::StoreOf(store);
    return s && plainPath && s->EncryptFile(plainPath, sidePath);
}

bool TivolkProxy::BfDecryptFile(BfStoreHandle* store, const wchar_t* sidePath,
                                std::wstring* plainPath) {
    auto* s = tivolk::StoreOf(store);
    return s && sidePath && s->DecryptFile(sidePath, plainPath);
}

bool TivolkProxy::BfMapName(const wchar_t* path, std::wstring* name, bool fresh) {
    // A local result lets callers pass a null name just to test the mapping. On failure a given
    // name is set to empty.
    std::wstring result;
    const bool ok = path && tivolk::MapSideName(path, &result, fresh);
    if (name)
        *name = std::move(result);
    return ok;
}

void TivolkProxy::BfStoreDestroy(BfStoreHandle* store) {
    if (!store)
        return;
    // The cast holds only for handles made by BfStoreCreate. The handle keeps its store as a plain
    // pointer, so both must be deleted, the store first while the handle can still be read.
    auto* handle = static_cast<tivolk::StoreHandle*>(store);
    delete handle->store;
    delete handle;
}
