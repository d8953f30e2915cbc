#include "Search.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "SearchRules.h"
#include "TextModel.h"

namespace EncFun {

TBestResult BestResult;
std::int64_t CandidatesScored = 0;

namespace {

using detail::TTextModel;

int gSearchThreads = 0;  // 0: one per processor, from depth kAutoParallelDepth on

// Below this depth a search is over before threads would pay for themselves.
constexpr int kAutoParallelDepth = 3;

// The map followed by one more conversion, and its inverse, for the high half.
void Compose(const std::uint8_t* map, const std::uint8_t* inverse, TEncCode from, TEncCode to, std::uint8_t* out,
             std::uint8_t* outInverse) {
  const std::uint8_t* forward = RecodeTable(from, to);
  const std::uint8_t* backward = RecodeTable(to, from);
  for (int b = 0x80; b < 0x100; ++b) {
    out[b] = forward[map[b]];
    outInverse[b] = inverse[backward[b]];
  }
}

// The chain search without converting text: every candidate is the reduced
// text under one byte permutation (the chain's tables composed), and the
// model scores a permutation directly. Calls, events and answers are those of
// SearchChainsPlain, candidate for candidate; `events` receives them.
template <class Events>
class FastSearch {
 public:
  FastSearch(const TTextModel& model, const Events& events) : model_(model), events_(events) {}

  // map takes each byte of the reduced text to the byte it has under the
  // chain so far; inverse takes it back.
  bool Run(const std::uint8_t* map, const std::uint8_t* inverse, int depth, const TRecodeChain& chain,
           TSearchResult& result) {
    const int last = chain.empty() ? detail::kNoCode : CodeIndex(chain.back());
    events_.Pump();
    std::uint8_t next[256], nextInverse[256];
    for (int b = 0; b < 0x80; ++b) next[b] = nextInverse[b] = static_cast<std::uint8_t>(b);

    if (depth <= 0) {
      events_.Leaf(chain, last == detail::kNoCode ? kCodeCount : kCodeCount - 1);
      detail::LeafWinners leaf;
      for (int c = 0; c < kCodeCount; ++c) {
        if (c == last) continue;
        if (c == CodeIndex(kWin)) {
          leaf.Add(c, detail::ScoreMapped(model_, map, inverse));
        } else {
          Compose(map, inverse, CodeAt(c), kWin, next, nextInverse);
          leaf.Add(c, detail::ScoreMapped(model_, next, nextInverse));
        }
      }
      leaf.Answer(chain, result);
      return leaf.Accepted();
    }

    return detail::SearchInnerLevel(
        chain, last,
        [&](TEncCode from, TEncCode to, const TRecodeChain& childChain, TSearchResult& child) {
          Compose(map, inverse, from, to, next, nextInverse);
          return Run(next, nextInverse, depth - 1, childChain, child);
        },
        result, events_);
  }

 private:
  const TTextModel& model_;
  const Events& events_;
};

// ---- the first level's branches on worker threads --------------------------
// Workers search the branches below the first pairs, each recording what its
// search reports; the run's thread replays the records branch by branch in
// the plain order, so that the host sees the same calls, pumps included, and
// BestResult the same offers. If the run stops in a pump, the branch is
// searched again on the run's thread from that pump on, which gives exactly
// the answer the plain search gives when stopped there.

struct TEvent {
  enum class TKind : std::uint8_t { Pump, Leaf, Offer };
  TKind Kind = TKind::Pump;
  std::int8_t Candidates = 0;
  std::int32_t LexiconLetters = 0;
  double Deviation = 0.0;
  TRecodeChain Chain;
};

// One branch's records, written by a worker and read by the run's thread.
class TBranch {
 public:
  // A worker flushes in batches, and waits while the run's thread is far
  // behind, so that a deep branch keeps a bounded record.
  static constexpr std::size_t kBatch = 256;
  static constexpr std::size_t kMostPending = std::size_t{1} << 16;

  void Push(TEvent&& event, const std::atomic<bool>& cancel) {
    batch_.push_back(std::move(event));
    if (batch_.size() >= kBatch) Flush(cancel);
  }

  void Finish(bool accepted, const TSearchResult& result, const std::atomic<bool>& cancel) {
    Flush(cancel);
    const std::lock_guard<std::mutex> lock(mutex_);
    accepted_ = accepted;
    result_ = result;
    done_ = true;
    changed_.notify_all();
  }

  // Moves the records written so far into `out`, waiting for some; false once
  // the branch is done and every record was taken.
  bool Take(std::vector<TEvent>& out) {
    out.clear();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !pending_.empty() || done_; });
    if (pending_.empty()) return false;
    out.swap(pending_);
    changed_.notify_all();
    return true;
  }

  bool Accepted() const { return accepted_; }
  const TSearchResult& Result() const { return result_; }

  void Wake() {
    const std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }

 private:
  void Flush(const std::atomic<bool>& cancel) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return pending_.size() < kMostPending || cancel.load(std::memory_order_relaxed); });
    for (TEvent& e : batch_) pending_.push_back(std::move(e));
    batch_.clear();
    changed_.notify_all();
  }

  std::vector<TEvent> batch_;  // the worker's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TEvent> pending_;
  bool done_ = false;
  bool accepted_ = false;
  TSearchResult result_;
};

// Events of a worker: recorded, and a cancelled run stops searching.
struct TRecordingEvents {
  TBranch& Branch;
  const std::atomic<bool>& Cancel;

  void Pump() const { Branch.Push(TEvent{}, Cancel); }
  void Leaf(const TRecodeChain& chain, int candidates) const {
    Branch.Push(TEvent{TEvent::TKind::Leaf, static_cast<std::int8_t>(candidates), 0, 0.0, chain}, Cancel);
  }
  void Offer(const TSearchResult& kept) const {
    Branch.Push(TEvent{TEvent::TKind::Offer, 0, kept.LexiconLetters, kept.Deviation, kept.Chain}, Cancel);
  }
  bool Searching() const { return !Cancel.load(std::memory_order_relaxed); }
};

// Events of a branch searched again after the run stopped in its pump number
// StopPump (counted from 1): what came before was replayed already and stays
// silent, that pump itself ran, and from there on everything is live.
struct TResumedEvents {
  std::int64_t StopPump;
  mutable std::int64_t Pumps = 0;

  bool Live() const { return Pumps >= StopPump; }
  void Pump() const {
    if (Live()) RunHost().PumpEvents();
    ++Pumps;
  }
  void Leaf(const TRecodeChain& chain, int candidates) const {
    if (Live()) detail::TLiveEvents{}.Leaf(chain, candidates);
  }
  void Offer(const TSearchResult& kept) const {
    if (Live()) detail::TLiveEvents{}.Offer(kept);
  }
  bool Searching() const { return !Live() || EncFun::Searching; }
};

class ParallelSearch {
 public:
  ParallelSearch(const TTextModel& model, int workers) : model_(model), workers_(workers) {}

  bool Run(int depth, const TRecodeChain& chain, TSearchResult& result) {
    const int last = chain.empty() ? detail::kNoCode : CodeIndex(chain.back());
    RunHost().PumpEvents();
    // Every table is built here: the workers only read them.
    for (int a = 0; a < kCodeCount; ++a)
      for (int b = 0; b < kCodeCount; ++b)
        if (a != b) RecodeTable(CodeAt(a), CodeAt(b));
    for (int from = 0; from < kCodeCount; ++from)
      for (int to = 0; to < kCodeCount; ++to)
        if (to != from && from != last) pairs_.push_back({CodeAt(from), CodeAt(to)});
    branches_.resize(pairs_.size());
    for (auto& b : branches_) b = std::make_unique<TBranch>();
    chain_ = chain;
    depth_ = depth;

    // The workers end with the search, also when a host call throws.
    struct TJoin {
      ParallelSearch& search;
      std::vector<std::thread> threads;
      ~TJoin() {
        search.cancel_.store(true);
        for (auto& b : search.branches_) b->Wake();
        for (auto& t : threads) t.join();
      }
    } join{*this, {}};
    try {
      for (int i = 0; i < workers_; ++i) join.threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for; with none, the run's thread searches.
    }
    const bool threaded = !join.threads.empty();
    std::size_t branch = 0;
    return detail::SearchInnerLevel(
        chain, last,
        [&](TEncCode, TEncCode, const TRecodeChain&, TSearchResult& child) {
          const std::size_t k = branch++;
          return threaded ? Replay(k, child) : Search(k, detail::TLiveEvents{}, child);
        },
        result);
  }

 private:
  struct TPair {
    TEncCode From, To;
  };

  // Takes branches in order until none is left or the run is over.
  void Work() {
    for (;;) {
      const std::size_t k = next_.fetch_add(1);
      if (k >= pairs_.size() || cancel_.load()) return;
      TBranch& branch = *branches_[k];
      TSearchResult answer;
      const bool accepted = Search(k, TRecordingEvents{branch, cancel_}, answer);
      branch.Finish(accepted, answer, cancel_);
    }
  }

  template <class Events>
  bool Search(std::size_t k, const Events& events, TSearchResult& answer) {
    std::uint8_t identity[256], map[256], inverse[256];
    for (int b = 0; b < 256; ++b) identity[b] = map[b] = inverse[b] = static_cast<std::uint8_t>(b);
    Compose(identity, identity, pairs_[k].From, pairs_[k].To, map, inverse);
    TRecodeChain childChain = chain_;
    childChain += pairs_[k].From;
    childChain += pairs_[k].To;
    return FastSearch<Events>(model_, events).Run(map, inverse, depth_ - 1, childChain, answer);
  }

  bool Replay(std::size_t k, TSearchResult& child) {
    TBranch& branch = *branches_[k];
    std::vector<TEvent> events;
    std::int64_t pumps = 0;
    while (branch.Take(events)) {
      for (const TEvent& e : events) {
        switch (e.Kind) {
          case TEvent::TKind::Pump:
            RunHost().PumpEvents();
            ++pumps;
            if (!Searching) {
              cancel_.store(true);
              return Search(k, TResumedEvents{pumps}, child);
            }
            break;
          case TEvent::TKind::Leaf:
            detail::TLiveEvents{}.Leaf(e.Chain, e.Candidates);
            break;
          case TEvent::TKind::Offer:
            OfferBest(e.LexiconLetters, e.Chain, e.Deviation);
            break;
        }
      }
    }
    child = branch.Result();
    return branch.Accepted();
  }

  const TTextModel& model_;
  const int workers_;
  std::vector<TPair> pairs_;
  std::vector<std::unique_ptr<TBranch>> branches_;
  TRecodeChain chain_;
  int depth_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> cancel_{false};
};

}  // namespace

void SetSearchThreads(int threads) { gSearchThreads = threads < 0 ? 0 : threads; }

bool SearchChains(const std::uint8_t* text, int depth, const TRecodeChain& chain, TSearchResult& result) {
  TTextModel model;
  detail::BuildTextModel(text, model);
  const int threads = gSearchThreads > 0 ? gSearchThreads : static_cast<int>(std::thread::hardware_concurrency());
  const int parallelDepth = gSearchThreads > 0 ? 1 : kAutoParallelDepth;
  if (threads >= 2 && depth >= parallelDepth) return ParallelSearch(model, threads).Run(depth, chain, result);

  std::uint8_t identity[256];
  for (int b = 0; b < 256; ++b) identity[b] = static_cast<std::uint8_t>(b);
  const detail::TLiveEvents live;
  return FastSearch<detail::TLiveEvents>(model, live).Run(identity, identity, depth, chain, result);
}

void OfferBest(std::int32_t lexiconLetters, const TRecodeChain& chain, double deviation) {
  const bool store =
      BestResult.LexiconLetters == kNoResult ||
      (deviation <= BestResult.Deviation && lexiconLetters > BestResult.LexiconLetters) ||
      (deviation < BestResult.Deviation && lexiconLetters >= BestResult.LexiconLetters && chain != BestResult.Chain);
  if (!store) return;
  BestResult.Deviation = deviation;
  BestResult.LexiconLetters = lexiconLetters;
  BestResult.Chain = chain;
  if (RunHost().BestShown()) RunHost().ShowBest();
}

}  // namespace EncFun
