#pragma once
// The counter beside a long operation: a thread that saves a 5-line bill every ~100 ms (each
// quoted first) through post_bill, keeping how long the longest save and the longest quote
// took since it was last asked, so that a benchmark can say what a cashier waited at worst
// during each step.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/sales/bill_posting.hpp"
#include "app/sales/bill_quote.hpp"
#include "bench_support.hpp"

namespace rv::bench {

class CounterBills {
 public:
  // Sells a unit of each medicine in turn; the caller gives medicines that hold enough.
  CounterBills(app::AppState& app, app::Actor actor, std::vector<storage::RowId> medicines)
      : app_(app), actor_(std::move(actor)), medicines_(std::move(medicines)), thread_([this] { run(); }) {}
  ~CounterBills() { stop(); }

  struct Longest {
    double save_ms = 0;
    double quote_ms = 0;
    std::int64_t bills = 0;
  };
  // The longest save and quote since the last call, and how many bills were saved.
  Longest take_longest() {
    return {static_cast<double>(longest_us_.exchange(0)) / 1000.0,
            static_cast<double>(longest_quote_us_.exchange(0)) / 1000.0, saved_.exchange(0)};
  }
  // Stops saving; then failure() says why it stopped early, or is empty.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::string& failure() const { return failure_; }

 private:
  void run() {
    using namespace std::chrono_literals;
    std::size_t next = 0;
    // A shop too small to spare any medicine: nothing is sold, and the longest waits stay zero.
    if (medicines_.empty()) return;
    while (!stop_) {
      app::BillInput in;
      in.request_id = storage::new_row_id();
      for (int i = 0; i < 5; ++i) in.lines.push_back({medicines_[next++ % medicines_.size()], std::nullopt, 1, 0});
      const auto quoting = Clock::now();
      auto quote = app::quote_bill(app_, actor_, {in});
      keep_longest(longest_quote_us_, quoting);
      if (!quote) {
        failure_ = "quote: " + quote.error().message;
        return;
      }
      in.payments = {{domain::PaymentMode::Cash, quote->totals.grand_total, ""}};
      in.expected_total = quote->totals.grand_total;
      const auto start = Clock::now();
      auto posted = app::post_bill(app_, actor_, {in});
      keep_longest(longest_us_, start);
      if (!posted) {
        failure_ = "post: " + posted.error().message;
        return;
      }
      ++saved_;
      std::this_thread::sleep_for(100ms);
    }
  }

  static void keep_longest(std::atomic<std::int64_t>& longest, Clock::time_point start) {
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    std::int64_t seen = longest.load();
    while (took > seen && !longest.compare_exchange_weak(seen, took)) {
    }
  }

  app::AppState& app_;
  const app::Actor actor_;
  const std::vector<storage::RowId> medicines_;
  std::atomic<bool> stop_ = false;
  std::atomic<std::int64_t> longest_us_ = 0;
  std::atomic<std::int64_t> longest_quote_us_ = 0;
  std::atomic<std::int64_t> saved_ = 0;
  std::string failure_;
  std::thread thread_;
};

}  // namespace rv::bench
