#pragma once
// What the benchmarks on the synthetic shop share: samples in milliseconds reported as p50 and
// p95 counters, and the query plans of the statements one call really runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::bench {

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Nearest-rank percentile of the samples (p in 0..1); 0 without samples.
inline double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::ranges::sort(samples);
  const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(at, samples.size() - 1)];
}

// "{prefix}p50_ms" and "{prefix}p95_ms".
inline void report_percentiles(benchmark::State& state, const std::vector<double>& samples,
                               std::string_view prefix = "") {
  state.counters[std::string(prefix) + "p50_ms"] = percentile(samples, 0.50);
  state.counters[std::string(prefix) + "p95_ms"] = percentile(samples, 0.95);
}

// Times each call of the loop; a call answering false ends the benchmark with an error.
template <class F>
void time_calls(benchmark::State& state, F&& call) {
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = call();
    samples.push_back(ms_between(start, Clock::now()));
    if (!ok) {
      state.SkipWithError("the call failed");
      return;
    }
  }
  report_percentiles(state, samples);
}

// Times each call beside its floor (the bare SQL of the same rows), the two taking turns so
// that both see the same machine, after an untimed `prepare(n)` on the n-th turn (from 0);
// reports the call's p50 and p95, the floor's as "floor_", and their ratios. The call and the
// floor are given n; one answering false ends the benchmark with an error.
template <class Prepare, class Call, class Floor>
void time_against_floor_after(benchmark::State& state, Prepare&& prepare, Call&& call, Floor&& floor) {
  std::vector<double> calls, floors;
  std::int64_t n = 0;
  for (auto _ : state) {
    prepare(n);
    auto start = Clock::now();
    const bool ok = call(n);
    calls.push_back(ms_between(start, Clock::now()));
    start = Clock::now();
    const bool floor_ok = floor(n);
    floors.push_back(ms_between(start, Clock::now()));
    ++n;
    if (!ok || !floor_ok) {
      state.SkipWithError(ok ? "the floor failed" : "the call failed");
      return;
    }
  }
  report_percentiles(state, calls);
  report_percentiles(state, floors, "floor_");
  for (const double p : {0.50, 0.95}) {
    const double under = percentile(floors, p);
    state.counters[p < 0.9 ? "ratio_p50" : "ratio_p95"] = under > 0 ? percentile(calls, p) / under : 0;
  }
}

// The same with nothing to prepare and calls that take no turn number.
template <class Call, class Floor>
void time_against_floor(benchmark::State& state, Call&& call, Floor&& floor) {
  time_against_floor_after(
      state, [](std::int64_t) {}, [&](std::int64_t) { return call(); }, [&](std::int64_t) { return floor(); });
}

// Takes a flag (`--explain`) or, with `value`, an option (`--runs=` and its text) out of argv.
inline bool take_flag(int& argc, char** argv, std::string_view flag, std::string* value = nullptr) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (value ? !arg.starts_with(flag) : arg != flag) continue;
    if (value) *value = std::string(arg.substr(flag.size()));
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return true;
  }
  return false;
}

// Takes an option with a whole number (`--runs=` and its digits) out of argv; `fallback` when
// it is absent or not a number.
inline std::int64_t take_count(int& argc, char** argv, std::string_view flag, std::int64_t fallback) {
  std::string text;
  if (!take_flag(argc, argv, flag, &text)) return fallback;
  std::int64_t value = fallback;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Steps every row of the statement (from the connection's cache) with the arguments bound, on
// a connection the caller holds; false on a failure.
template <class... A>
bool step_all(storage::Db& db, std::string_view sql, const A&... args) {
  auto stmt = db.prepare(sql);
  if (!stmt) return false;
  stmt->bind_all(args...);
  while (true) {
    auto more = stmt->step();
    if (!more) return false;
    if (!*more) return true;
  }
}

namespace detail {
inline int collect_statement(unsigned, void* context, void* stmt, void*) {
  auto& ran = *static_cast<std::vector<std::string>*>(context);
  std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
  if (std::ranges::find(ran, sql) == ran.end()) ran.push_back(std::move(sql));
  return 0;
}
}  // namespace detail

// Runs the call once with the connection traced and prints EXPLAIN QUERY PLAN of every
// statement it ran (each once), as prepared (the parameters unbound: the plan is chosen at prepare time).
template <class F>
void print_plans(storage::Db& db, std::string_view label, F&& call) {
  std::vector<std::string> ran;
  sqlite3_trace_v2(db.raw(), SQLITE_TRACE_STMT, detail::collect_statement, &ran);
  call();
  sqlite3_trace_v2(db.raw(), 0, nullptr, nullptr);
  std::printf("== %.*s\n", static_cast<int>(label.size()), label.data());
  for (const std::string& sql : ran) {
    auto plan = db.prepare_uncached("EXPLAIN QUERY PLAN " + sql);
    if (!plan) continue;
    std::printf("-- %.160s%s\n", sql.c_str(), sql.size() > 160 ? "…" : "");
    while (true) {
      auto more = plan->step();
      if (!more || !*more) break;
      std::printf("   %s\n", plan->text(3).c_str());
    }
  }
}

}  // namespace rv::bench
