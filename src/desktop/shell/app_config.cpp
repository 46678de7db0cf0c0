/*
 * Builds the AppConfig the shell starts from. prepare_app_config keeps a ConfigJob on its own
 * stack and starts a thread that stores the result of generated_context in it; the caller joins
 * that thread before reading the result. Failures travel as text in std::expected, whether they
 * come from the version, the asset table or the thread calls.
 */
#include "desktop/shell/app_config.hpp"

#include <pthread.h>

#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "desktop/shell/origin.hpp"

namespace rv::desktop {
namespace {

constexpr std::size_t kConfigStackBytes = 8 * 1024 * 1024;

// Reads one version part. "0" is accepted and "01" is not. A leading sign or space, or a value too
// large for unsigned, makes from_chars fail, and the end check refuses trailing text such as
// "3-rc1".
std::optional<unsigned> read_number(std::string_view part) {
  if (part.empty() || (part.size() > 1 && part.front() == '0')) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

struct ConfigJob {
  std::string_view version_text;
  AssetTable assets;
  std::expected<AppConfig, std::string> result = std::unexpected(std::string{});
};

void* run_config_job(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  job->result = generated_context(job->version_text, job->assets);
  return nullptr;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  unsigned parts[3] = {};
  std::string_view rest = text;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? rest.find('.') : rest.size();
    const auto number =
        dot == std::string_view::npos ? std::nullopt : read_number(rest.substr(0, dot));
    if (!number) {
      return std::unexpected(fmt::format("version \"{}\" is not a semantic version", text));
    }
    parts[i] = *number;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return SemVer{parts[0], parts[1], parts[2]};
}

std::expected<AppConfig, std::string> generated_context(std::string_view version_text,
                                                        AssetTable assets) {
  auto version = parse_semver(version_text);
  if (!version) return std::unexpected(version.error());
  if (find_asset(assets, "/index.html") == nullptr) {
    return std::unexpected(std::string{"the embedded front end has no /index.html"});
  }
  AppConfig config;
  config.version_text = std::string{version_text};
  config.version = *version;
  config.window.entry_uri = std::string{kAppEntryUri};
  // Only the view is copied, so the table must outlive the configuration.
  config.assets = assets;
  return config;
}

std::expected<AppConfig, std::string> prepare_app_config(std::string_view version_text,
                                                         AssetTable assets) {
  ConfigJob job{version_text, assets};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    return std::unexpected(std::string{"cannot prepare the configuration thread"});
  }
  int rc = pthread_attr_setstacksize(&attr, kConfigStackBytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, run_config_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    return std::unexpected(
        fmt::format("cannot start the configuration thread: {}", std::strerror(rc)));
  }
  // The thread writes into job, which lives in this frame, so it must have ended before the result
  // is moved out and the frame goes away.
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace rv::desktop
