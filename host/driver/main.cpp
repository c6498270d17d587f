// velmor-host-run: loads a plug-in into the emulated host the way the
// simulator does, runs one scenario for a number of frames, and writes every
// host call the plug-in made. Built for Linux and, cross-compiled, for
// Windows, where it loads the DLL under Wine; the two records are compared.
//
// Exit status: 0 when the plug-in's blocks and calls agree with the host's
// layout and no rule was broken, 1 when they do not, 2 when the run could not
// start (bad command line, plug-in or world not found, output not written).
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "host_call_csv.h"
#include "layout_check.h"
#include "plugin_session.h"

namespace {

using velmor::host::EmulatedHost;
using velmor::host::GeodesyBackend;
using velmor::host::PluginSession;

struct Options {
  std::string plugin;
  std::string world;
  std::string callsPath;
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;
  double altitudeFeet = 0.0;
  std::string start = "0";  // clock at the first frame: seconds of the day or "HH:MM[:SS]"
  std::string duration;     // simulated time to run, instead of a frame count
  double rate = 1.0;
  double framesPerSecond = 30.0;
  long long frames = 0;
  std::vector<std::string> models;  // the host's model catalog; empty: any title
  std::int32_t referenceNumber = 1;
  std::string geodesy = "spherical";
  std::size_t pointerBytes = 0;
};

// Seconds from "SECONDS", "HH:MM" or "HH:MM:SS"; nothing when malformed.
// More frames than velmor-sim runs at most are almost surely a typo.
constexpr double kMostFrames = 20'000'000;

std::optional<double> parseSeconds(const std::string& text) {
  int hours = 0, minutes = 0, seconds = 0;
  char tail = 0;
  const int fields = std::sscanf(text.c_str(), "%d:%d:%d%c", &hours, &minutes, &seconds, &tail);
  if ((fields == 2 || fields == 3) && text.find(':') != std::string::npos) {
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return std::nullopt;
    return hours * 3600.0 + minutes * 60.0 + seconds;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.0)
    return std::nullopt;
  return value;
}

// Writes the host's calls out as they come and empties its record, so a long
// run needs no memory for them (a 32-bit process could not hold them all).
class CallWriter {
 public:
  // `path` may be a named pipe read while the run goes on.
  explicit CallWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (file_ != nullptr) buffer_ = velmor::host::hostCallsCsvHeader();
  }
  ~CallWriter() { close(); }
  CallWriter(const CallWriter&) = delete;
  CallWriter& operator=(const CallWriter&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  void take(EmulatedHost& host) {
    for (const velmor::host::HostCall& call : host.calls()) velmor::host::appendHostCallRow(call, &buffer_);
    count_ += host.calls().size();
    host.clearCalls();
    if (buffer_.size() >= kFlushBytes) flush();
  }
  std::size_t count() const { return count_; }
  // False when anything could not be written.
  bool close() {
    if (file_ == nullptr) return ok_;
    flush();
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
  }

 private:
  // About what a pipe holds, so that a reader of a named pipe keeps pace.
  static constexpr std::size_t kFlushBytes = 64 * 1024;
  void flush() {
    if (file_ != nullptr && !buffer_.empty()) {
      ok_ = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size() && ok_;
    }
    buffer_.clear();
  }
  std::FILE* file_;
  bool ok_ = true;
  std::string buffer_;
  std::size_t count_ = 0;
};

void printReport(std::FILE* out, const velmor::host::LayoutReport& report) {
  for (const std::string& line : report.lines) std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Runs a scenario through a plug-in in the emulated host and records its host calls"};
  app.add_option("--plugin", o.plugin, "the plug-in library to load")->required();
  app.add_option("--world", o.world, "the world folder: the working directory, holding database/")
      ->required();
  app.add_option("--calls", o.callsPath, "the CSV file the host calls are written to")->required();
  app.add_option("--latitude", o.latitudeDegrees, "where the user aircraft is parked, degrees north")
      ->check(CLI::Range(-90.0, 90.0));
  app.add_option("--longitude", o.longitudeDegrees, "degrees east")->check(CLI::Range(-180.0, 180.0));
  app.add_option("--altitude", o.altitudeFeet, "feet");
  app.add_option("--start", o.start, "simulator clock at the first frame: seconds of the day or HH:MM[:SS]");
  app.add_option("--rate", o.rate, "time acceleration")->check(CLI::PositiveNumber);
  app.add_option("--fps", o.framesPerSecond, "frames per second of wall time")->check(CLI::PositiveNumber);
  auto* frames = app.add_option("--frames", o.frames, "frames to run")->check(CLI::NonNegativeNumber);
  auto* duration = app.add_option(
      "--duration", o.duration, "simulated time to run (seconds or HH:MM[:SS]): as many frames as it takes");
  frames->excludes(duration);
  app.add_option("--model", o.models, "a model title the host can create (repeat); without: any title");
  app.add_option("--reference", o.referenceNumber, "reference number handed to DLLInitPrivate");
  app.add_option("--geodesy", o.geodesy, "earth model of the host")
      ->check(CLI::IsMember({"spherical", "ellipsoid"}));
  app.add_option("--expect-pointer-bytes", o.pointerBytes,
                 "fail unless this build's pointers have this width (4: the host's 32-bit layout)")
      ->check(CLI::IsMember({0, 4, 8}));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  const std::optional<double> startSeconds = parseSeconds(o.start);
  if (!startSeconds || *startSeconds >= 86400.0) {
    std::fprintf(stderr, "velmor-host-run: --start: expected seconds of the day or HH:MM[:SS], got \"%s\"\n",
                 o.start.c_str());
    return 2;
  }
  if (!o.duration.empty()) {
    const std::optional<double> seconds = parseSeconds(o.duration);
    if (!seconds) {
      std::fprintf(stderr, "velmor-host-run: --duration: expected seconds or HH:MM[:SS], got \"%s\"\n",
                   o.duration.c_str());
      return 2;
    }
    // The frames that cover the duration, as velmor-sim counts them; the
    // count is checked as a double first, since a duration such as 1e308
    // gives one no integer holds.
    const double frames = std::ceil(*seconds / (o.rate / o.framesPerSecond) - 1e-9);
    if (!(frames <= kMostFrames)) {
      std::fprintf(
          stderr,
          "velmor-host-run: --duration: %s takes more than %.0f frames; raise --rate or lower --fps\n",
          o.duration.c_str(), kMostFrames);
      return 2;
    }
    o.frames = static_cast<long long>(frames);
  }

  EmulatedHost host;
  host.setGeodesy(o.geodesy == "ellipsoid" ? GeodesyBackend::GeographicLib : GeodesyBackend::Spherical);
  if (o.geodesy == "ellipsoid" && host.geodesy() != GeodesyBackend::GeographicLib) {
    std::fprintf(stderr, "velmor-host-run: this build has no ellipsoid geodesy; use --geodesy spherical\n");
    return 2;
  }
  host.setClock(*startSeconds);
  host.setTimeRate(o.rate);
  host.setFrameRate(o.framesPerSecond);
  host.setUserPosition({o.latitudeDegrees, o.longitudeDegrees, o.altitudeFeet});
  if (!o.models.empty()) host.setModelCatalog(std::set<std::string>(o.models.begin(), o.models.end()));

  CallWriter calls(o.callsPath);
  if (!calls.isOpen()) {
    std::fprintf(stderr, "velmor-host-run: cannot write %s\n", o.callsPath.c_str());
    return 2;
  }
  std::FILE* report = stdout;

  const auto wallStart = std::chrono::steady_clock::now();
  PluginSession session;
  std::string error;
  if (!session.load(o.plugin, o.world, host, o.referenceNumber, &error)) {
    std::fprintf(stderr, "velmor-host-run: %s\n", error.c_str());
    return 2;
  }
  // The load reads the data files: what a host waits for before its first frame.
  const std::chrono::duration<double> loadTime = std::chrono::steady_clock::now() - wallStart;
  velmor::host::LayoutReport layout =
      velmor::host::checkPluginLayout(session, o.referenceNumber, o.pointerBytes);
  calls.take(host);
  double pluginSeconds = 0.0;
  for (long long i = 0; i < o.frames; ++i) {
    pluginSeconds += session.frame();
    calls.take(host);
  }
  session.unload();
  calls.take(host);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
  velmor::host::checkCallsAgree(host, calls.count(), &layout);
  if (!calls.close()) {
    std::fprintf(stderr, "velmor-host-run: cannot write %s\n", o.callsPath.c_str());
    return 2;
  }

  printReport(report, layout);
  std::fprintf(report, "frames %lld, host calls %zu, objects created %zu, messages %zu\n", o.frames,
               calls.count(), host.objects().size(), host.messages().size());
  std::fprintf(report, "plug-in time %.3f s, run time %.3f s, load %.3f s\n", pluginSeconds, wall.count(),
               loadTime.count());
  if (!layout.failures.empty()) {
    std::fprintf(stderr, "velmor-host-run: %zu layout or call checks failed\n", layout.failures.size());
    return 1;
  }
  return 0;
}
