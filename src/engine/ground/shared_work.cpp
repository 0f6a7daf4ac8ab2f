// The engine's one pool of helper threads (shared_work.h).
//
// A run posts a job and wakes the helpers; each that finds a free slot joins,
// and every taker, the caller among them, claims chunks of items from one
// counter. The caller closes the job when it runs out of items (no helper
// joins after that) and waits until the helpers inside it have left, so the
// job, which lives on the caller's stack, outlives every use of it. Where the
// run shows its progress, every taker adds each finished chunk to a second
// counter, which the caller reads between its own chunks and, while it waits
// for the helpers, every kShowEvery, whether it has moved or not. Helpers
// are started as runs first ask for them and wait for the next job between
// runs; the pool joins them at exit. A helper takes on the caller's
// floating-point mode for the job.
#include "engine/shared_work.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int engine::detail::samplingThreads = 0;

namespace engine::detail {

namespace {

thread_local int fatalStopsHeld = 0;
thread_local int sharing = 0;  // inside shared work

// How often the caller, its own items done, reads the count of items done
// while the helpers finish theirs.
constexpr std::chrono::milliseconds kShowEvery{50};

struct Job {
    const std::function<void(int, int)>* work = nullptr;
    const std::function<void(int)>* showDone = nullptr;  // the caller's alone
    int count = 0;
    int chunk = 1;
    int slots = 0;  // helpers wanted
    int joined = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};  // items of finished chunks, where progress is shown
    std::atomic<int> firstHeld{INT_MAX};
    std::exception_ptr error;  // the first other exception, under the pool's mutex
    fenv_t environment;        // the caller's floating-point mode
};

// A helper computes in the caller's floating-point mode (rounding, traps,
// denormals kept or flushed), so that its numbers are the caller's.
class CallersFloatingPoint {
  public:
    explicit CallersFloatingPoint(const fenv_t& callers) {
        fegetenv(&own_);
        fesetenv(&callers);
        feclearexcept(FE_ALL_EXCEPT);  // the mode, not what the caller has raised
    }
    ~CallersFloatingPoint() { fesetenv(&own_); }
    CallersFloatingPoint(const CallersFloatingPoint&) = delete;
    CallersFloatingPoint& operator=(const CallersFloatingPoint&) = delete;

  private:
    fenv_t own_;
};

class Pool {
  public:
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    int run(int count, int chunk, int takers, const std::function<void(int, int)>& work,
            const std::function<void(int)>* showDone) {
        Job job;
        job.work = &work;
        if (sharing == 0) job.showDone = showDone;
        job.count = count;
        job.chunk = std::max(chunk, 1);
        fegetenv(&job.environment);
        const int chunks = (count + job.chunk - 1) / job.chunk;
        // Work asked for from inside shared work, or by one thread, stays on
        // the calling thread; runs from different threads take turns.
        const int wanted = sharing > 0 ? 0 : std::min(takers, chunks) - 1;
        std::unique_lock<std::mutex> turn;
        if (wanted > 0) {
            turn = std::unique_lock(runs_);
            std::lock_guard lock(mutex_);
            startHelpers(wanted);
            job.slots = std::min(wanted, static_cast<int>(threads_.size()));
            if (job.slots > 0) {
                job_ = &job;
                ++generation_;
            }
        }
        if (job.slots > 0) wake_.notify_all();
        try {
            take(job, 0);
        } catch (...) {
            record(job, std::current_exception());
        }
        if (job.slots > 0) {
            std::unique_lock lock(mutex_);
            job_ = nullptr;
            const auto left = [this] { return busy_ == 0; };
            if (job.showDone == nullptr) left_.wait(lock, left);
            // Called again with a count that has not moved: the work may keep
            // a finer count of its own for the bar (its items' parts).
            while (!left_.wait_for(lock, kShowEvery, left)) {
                const int done = job.done.load(std::memory_order_relaxed);
                lock.unlock();
                try {
                    (*job.showDone)(done);
                } catch (...) {
                    record(job, std::current_exception());
                }
                lock.lock();
            }
        }
        if (job.error) std::rethrow_exception(job.error);
        const int held = job.firstHeld.load();
        if (held != INT_MAX) return held;
        // Every item done: the last count shown is the whole, whoever did the
        // last chunk.
        if (job.showDone != nullptr && job.slots > 0) (*job.showDone)(count);
        return -1;
    }

  private:
    // Under the mutex.
    void startHelpers(int wanted) {
        while (static_cast<int>(threads_.size()) < wanted) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                return;  // no more threads to be had: the caller does the rest
            }
        }
    }

    void serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (job_ != nullptr && generation_ != seen); });
            if (stopping_) return;
            seen = generation_;
            Job& job = *job_;
            if (job.joined == job.slots) continue;
            const int taker = ++job.joined;
            ++busy_;
            lock.unlock();
            try {
                const CallersFloatingPoint mode(job.environment);
                take(job, taker);
            } catch (...) {
                record(job, std::current_exception());
            }
            lock.lock();
            if (--busy_ == 0) left_.notify_all();
        }
    }

    void record(Job& job, std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (!job.error) job.error = error;
        job.firstHeld.store(-1);  // nothing more is worth doing
    }

    static void take(Job& job, int taker) {
        const HoldFatalStops hold;
        ++sharing;
        struct Leave {
            ~Leave() { --sharing; }
        } leave;
        for (;;) {
            const int begin = job.next.fetch_add(job.chunk);
            if (begin >= job.count) return;
            const int end = std::min(job.count, begin + job.chunk);
            for (int item = begin; item < end; ++item) {
                // Items after one that met a fatal stop are never read.
                if (item > job.firstHeld.load(std::memory_order_relaxed)) return;
                try {
                    (*job.work)(item, taker);
                } catch (const HeldFatalStop&) {
                    int first = job.firstHeld.load();
                    while (item < first && !job.firstHeld.compare_exchange_weak(first, item)) {
                    }
                    return;
                }
            }
            if (job.showDone == nullptr) continue;
            const int done =
                job.done.fetch_add(end - begin, std::memory_order_relaxed) + end - begin;
            if (taker == 0) (*job.showDone)(done);
        }
    }

    std::mutex runs_;   // one run at a time
    std::mutex mutex_;  // the job, the helpers and their count
    std::condition_variable wake_, left_;
    std::vector<std::thread> threads_;
    Job* job_ = nullptr;
    std::uint64_t generation_ = 0;
    int busy_ = 0;
    bool stopping_ = false;
};

Pool& pool() {
    static Pool instance;
    return instance;
}

}  // namespace

int sharedWorkThreads() {
    if (samplingThreads > 0) return samplingThreads;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

int shareItems(int count, int chunk, int takers, const std::function<void(int, int)>& work) {
    if (count <= 0) return -1;
    return pool().run(count, chunk, takers, work, nullptr);
}

int shareItems(int count, int chunk, int takers, const std::function<void(int, int)>& work,
               const std::function<void(int)>& showDone) {
    if (count <= 0) return -1;
    return pool().run(count, chunk, takers, work, &showDone);
}

HoldFatalStops::HoldFatalStops() {
    ++fatalStopsHeld;
}

HoldFatalStops::~HoldFatalStops() {
    --fatalStopsHeld;
}

void holdFatalStopIfAsked(std::string_view text) {
    if (fatalStopsHeld > 0) throw HeldFatalStop{std::string(text)};
}

}  // namespace engine::detail
