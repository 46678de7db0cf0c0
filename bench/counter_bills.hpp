#pragma once
// The counter beside a long operation: a thread that saves a 5-line bill every ~100 ms (each
// quoted first, untimed) through post_bill, keeping how long the longest save took since it was
// last asked, so that a benchmark can say what a cashier waited at worst during each step.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/frame/app_state.hpp"
#include "app/frame/guards.hpp"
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

  // The longest save since the last call, in ms, and how many were saved.
  std::pair<double, std::int64_t> take_longest() {
    return {static_cast<double>(longest_us_.exchange(0)) / 1000.0, saved_.exchange(0)};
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
    while (!stop_) {
      app::BillInput in;
      in.request_id = storage::new_row_id();
      for (int i = 0; i < 5; ++i) in.lines.push_back({medicines_[next++ % medicines_.size()], std::nullopt, 1, 0});
      auto quote = app::quote_bill(app_, actor_, {in});
      if (!quote) {
        failure_ = "quote: " + quote.error().message;
        return;
      }
      in.payments = {{domain::PaymentMode::Cash, quote->totals.grand_total, ""}};
      in.expected_total = quote->totals.grand_total;
      const auto start = Clock::now();
      auto posted = app::post_bill(app_, actor_, {in});
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      if (!posted) {
        failure_ = "post: " + posted.error().message;
        return;
      }
      std::int64_t seen = longest_us_.load();
      while (took > seen && !longest_us_.compare_exchange_weak(seen, took)) {
      }
      ++saved_;
      std::this_thread::sleep_for(100ms);
    }
  }

  app::AppState& app_;
  const app::Actor actor_;
  const std::vector<storage::RowId> medicines_;
  std::atomic<bool> stop_ = false;
  std::atomic<std::int64_t> longest_us_ = 0;
  std::atomic<std::int64_t> saved_ = 0;
  std::string failure_;
  std::thread thread_;
};

}  // namespace rv::bench
