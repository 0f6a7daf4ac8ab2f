// The engine's helper threads: one pool, started on first use and kept for the
// life of the process, shares a run of items between the calling thread and up
// to seven helpers.
//
// Rules
//   Helpers only compute: the status line and the fatal stop belong to the
//   calling thread. Inside shared work (on every thread, the caller's
//   included) FATALQUIT does not stop: it throws HeldFatalStop, the item is
//   abandoned and the run reports the first item that met one. The caller
//   then does that item again itself, unheld, and so stops exactly where and
//   as a run on one thread would.
//   Items are handed out in ascending order, a chunk at a time; after an item
//   that met a fatal stop, later items may be left undone (nothing will read
//   them). Every item must write only its own results, so that they do not
//   depend on which thread did it.
//   Helpers compute in the calling thread's floating-point mode (rounding,
//   traps, denormals), taken on for each run.
//   Shared work asked for from inside shared work is done on the thread that
//   asks; runs asked for by different threads take turns.
//   Any other exception is carried back and rethrown on the calling thread
//   once every helper has left the run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine::detail {

// Threads that share the engine's work, the caller included; 0 for one per
// core, at most eight.
extern int samplingThreads;

// The number of threads in force: samplingThreads, or one per core up to eight.
int sharedWorkThreads();

// work(item, taker) for every item in 0..count-1, on up to takers threads;
// taker 0 is the calling thread, helpers are 1..takers-1 (for per-thread
// scratch). Returns the first item whose work met a fatal stop, or -1.
int shareItems(int count, int chunk, int takers, const std::function<void(int, int)>& work);

// shareItems in one run, with showDone(items done so far) called on the
// calling thread alone: after each chunk of its own, every 50 ms once it has
// run out of items and waits for the helpers (the count may not have moved:
// work that keeps a finer count of its own shows it then), and with count
// when every item is done. The helpers only add their chunks to a count;
// nobody waits for the bar. A run asked for from inside shared work shows
// nothing (the run outside it shows its own).
int shareItems(int count, int chunk, int takers, const std::function<void(int, int)>& work,
               const std::function<void(int)>& showDone);

// What FATALQUIT throws while this thread's fatal stops are held.
struct HeldFatalStop {
    std::string text;
};

// Holds this thread's fatal stops while alive.
class HoldFatalStops {
  public:
    HoldFatalStops();
    ~HoldFatalStops();
    HoldFatalStops(const HoldFatalStops&) = delete;
    HoldFatalStops& operator=(const HoldFatalStops&) = delete;
};

// FATALQUIT's first step: throws HeldFatalStop when this thread holds its
// fatal stops, else returns.
void holdFatalStopIfAsked(std::string_view text);

}  // namespace engine::detail
