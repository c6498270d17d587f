// velmor-bgl on bad inputs, as a user meets them: each case sets up its
// files, runs the program and expects a status and a message. Nothing may
// crash, and every command-line mistake ends with the documented 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_directory.h"
#include "support/world_files.h"
#include "writer/bgl_writer.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;

// The tests edit this text by searching for exact pieces of it, spaces and line breaks included,
// so reformatting it breaks calls of replaced(). The codes EDFE and EDFZ and the registration
// D-EVAB are also named by the cases below.
constexpr const char* kSmallWorld = R"({
  "airports": [
    {"icao": "EDFE", "latitude": 49.9608, "longitude": 8.6436, "elevation": 118},
    {"icao": "EDFZ", "latitude": 49.9686, "longitude": 8.1472, "elevation": 233}
  ],
  "aircraft": [{"id": 6, "title": "Cessna 172 Skyhawk", "cruiseKnots": 115}],
  "flightPlans": [
    {"id": 2001, "registration": "D-EVAB", "aircraft": 6, "periodHours": 4,
     "legs": [
       {"departure": "00:10", "arrival": "00:36:30", "destination": "EDFZ", "altitude": 4500, "taxiPath": 1},
       {"departure": "01:10", "arrival": "01:36:30", "destination": "EDFE", "altitude": 4500, "taxiPath": 1}]}
  ],
  "taxiPaths": [
    {"airport": "EDFZ", "letter": "a", "number": 1, "origin": [49.969085, 8.154120],
     "segments": [{"to": [49.968826, 8.148770], "kind": 0}, {"to": [49.970050, 8.148490], "kind": 0}]}
  ]
})";

// Reads bytes as they are, so that compiled files can be compared too. A file that cannot be
// opened gives an empty string, not an error.
std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file that is already there. The stream is a temporary, closed at the end of its
// statement, so a program started next sees the whole text.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Changes the first match only, so `from` must be long enough to be found first at the wanted
// place. A piece that is not found fails the test and returns the source unchanged; EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
std::string replaced(const std::string& from, const std::string& to) {
  std::string text = kSmallWorld;
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The status is the program's exit status, or -1 when the shell itself did not exit normally.
struct BglRun {
  int status;
  std::string output;  // standard output and error together
};

// Runs the program inside `dir`, so relative names in `args` and in the messages refer to that
// folder, while VELMOR_BGL has to be an absolute path to be found after the cd.
BglRun runBgl(const test::TempDirectory& dir, const std::vector<std::string>& args) {
  std::string command = "cd '" + dir.path().string() + "' && '" VELMOR_BGL "'";
  // The single quotes keep spaces together and let an empty argument through as an argument of its
  // own. An argument must not hold a single quote itself.
  for (const std::string& arg : args) command += " '" + arg + "'";
  // The redirection comes after the cd, so out.txt lands in the test's folder and is overwritten
  // by the next run there. 2>&1 has to follow >out.txt, or the error messages would not reach the
  // file.
  command += " >out.txt 2>&1";
  const int raw = std::system(command.c_str());
  // A program killed by a signal shows up as 128 plus the signal number through the shell (139 for
  // a segmentation fault), or as -1. Neither equals a status that a test here expects.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contentsOf(dir.path() / "out.txt")};
}

// A compiled copy of the small world in `name`, its taxi path file then cut
// to `taxiBytes` (when given).
void compiledWorld(const test::TempDirectory& dir, const std::string& name, long taxiBytes = -1) {
  writeText(dir.path() / "small.json", kSmallWorld);
  // A failed compile ends this helper before the cut, but not the calling test, since ASSERT only
  // returns from the function it stands in.
  ASSERT_EQ(runBgl(dir, {"compile", "-q", "small.json", "-o", name}).status, 0);
  // Zero is a real size that empties the file, which is why -1 stands for no cut. A size above
  // that of the compiled file would lengthen it with zero bytes instead.
  if (taxiBytes >= 0) fs::resize_file(dir.path() / name / "database" / "taxipark.bgl", taxiBytes);
}

// One row of the table: `setUp` fills a new folder, `args` are then run in it, and the run must
// end with exactly `status` and print `message` somewhere in its output.
struct BadInput {
  const char* fault;
  std::function<void(const test::TempDirectory&)> setUp;
  std::vector<std::string> args;
  int status;
  const char* message;
};

TEST(BglBadInput, EachEndsWithItsStatusAndAMessageNamingTheFault) {
  const auto source = [](const std::string& text) {
    // The text is captured by value because the returned function runs later, in the loop, when
    // the string passed to `source` is gone.
    return [text](const test::TempDirectory& dir) { writeText(dir.path() / "w.json", text); };
  };
  const auto nothing = [](const test::TempDirectory&) {};
  // Each case holds one fault, so that the message can only come from that one. 1e400 is
  // well-formed JSON but above the largest double, about 1.8e308. The NUL is written as the JSON
  // escape, so the file itself holds no zero byte. The second plan is inserted by matching the end
  // of the list together with "taxiPaths", because the closing bracket alone is found first after
  // the airports.
  const BadInput cases[] = {
      {"compile a file that is not there",
       nothing,
       {"compile", "nothere.json", "-o", "out"},
       2,
       "nothere.json"},
      {"compile without -o", source(kSmallWorld), {"compile", "w.json"}, 2, "--output is required"},
      {"an unknown command",
       nothing,
       {"build", "w.json"},
       2,
       "unknown command \"build\" (the commands: dump"},
      {"an unknown option", source(kSmallWorld), {"compile", "w.json", "-o", "out", "--fast"}, 2, "--fast"},
      {"a number beyond a double",
       source(replaced("49.9608", "1e400")),
       {"compile", "w.json", "-o", "out"},
       2,
       "w.json: airports[0].latitude: is a number too large for a double"},
      {"a key given twice",
       source(replaced("\"elevation\": 118", "\"elevation\": 118, \"elevation\": 1")),
       {"compile", "w.json", "-o", "out"},
       2,
       "w.json: airports[0].elevation: is given twice"},
      {"a NUL in a registration",
       source(replaced("\"D-EVAB\"", "\"D-\\u0000AB\"")),
       {"compile", "w.json", "-o", "out"},
       2,
       "flightPlans[0].registration: holds the character \\u0000"},
      {"a typo in a field name",
       source(replaced("\"elevation\": 118", "\"elevaton\": 118")),
       {"compile", "w.json", "-o", "out"},
       2,
       "airports[0].elevaton: unknown field (did you mean \"elevation\"?)"},
      {"a typo in a list name",
       source(replaced("\"flightPlans\"", "\"flightplans\"")),
       {"compile", "w.json", "-o", "out"},
       2,
       "flightplans: unknown field (did you mean \"flightPlans\"?)"},
      {"a plan id twice",
       source(replaced(
           "\n  ],\n  \"taxiPaths\"",
           ",\n    {\"id\": 2001, \"registration\": \"D-EVAC\", \"aircraft\": 6, \"periodHours\": 4, "
           "\"legs\": [{\"departure\": \"02:10\", \"arrival\": \"02:36\", \"destination\": \"EDFZ\", "
           "\"altitude\": 4500}, {\"departure\": \"03:10\", \"arrival\": \"03:36\", \"destination\": "
           "\"EDFE\", \"altitude\": 4500}]}\n  ],\n  \"taxiPaths\"")),
       {"compile", "w.json", "-o", "out"},
       2,
       "flightPlans[1].id: flight plan 2001 is also flightPlans[0]"},
      {"check a world source",
       source(kSmallWorld),
       {"check", "w.json"},
       2,
       "w.json: is a world source, not a compiled world: compile it first"},
      {"check an empty taxi path file beside a good traffic file",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world", 0); },
       {"check", "world"},
       2,
       "taxipark.bgl: ends inside a record"},
      {"check a header-only taxi path file",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world", 272); },
       {"check", "world"},
       2,
       "taxipark.bgl: ends inside a record"},
      {"check a taxi path file cut inside a path",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world", 320); },
       {"check", "world"},
       2,
       "taxipark.bgl: ends inside a record"},
      {"check with the two files swapped",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world"); },
       {"check", "world/database/taxipark.bgl", "world/database/traffic.bgl"},
       2,
       "taxipark.bgl: is a taxi path file, not a traffic file"},
      {"check a folder that holds no world",
       [](const test::TempDirectory& dir) { writeText(dir.path() / "empty" / "readme.txt", "nothing here"); },
       {"check", "empty"},
       2,
       "empty: holds no database/ folder, nor traffic.bgl or taxipark.bgl: give the world folder"},
      {"check the database folder itself, its taxi path file too short",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world", 0); },
       {"check", "world/database"},
       2,
       "world/database/taxipark.bgl: ends inside a record"},
      {"at the end of the day",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world"); },
       {"at", "world", "--time", "24:00", "--near", "EDFE"},
       2,
       "velmor-bgl: --time 24:00: \"24:00\" is not a time of day: 24:00 is the end of the day"},
      {"at past the day",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world"); },
       {"at", "world", "--time", "24:30", "--near", "EDFE"},
       2,
       "velmor-bgl: --time 24:30: \"24:30\" is not a time of day: a time of day runs from 00:00 to 23:59:59"},
      {"board from the end of the day",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world"); },
       {"board", "world", "EDFE", "--from", "24:00"},
       2,
       "velmor-bgl: --from 24:00: \"24:00\" is not a time of day"},
      {"dump traffic of a taxi path file",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world"); },
       {"dump", "traffic", "world/database/taxipark.bgl"},
       2,
       "is a taxi path file, not a traffic file: use velmor-bgl dump taxipaths"},
      {"dump taxi paths of a traffic file",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "world"); },
       {"dump", "taxipaths", "world/database/traffic.bgl"},
       2,
       "is a traffic file, not a taxi path file: use velmor-bgl dump traffic"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new folder for each case: many of them use the same names, such as w.json, out and world,
    // and must not meet what an earlier case left.
    test::TempDirectory dir;
    c.setUp(dir);
    const BglRun run = runBgl(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    // A search, not a comparison, so that the program may print more around the message, and a row
    // may give just the telling part, as "--fast" does.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// Every command that reads data files refuses one that is not a regular
// file at once, naming it: a FIFO no one writes to would hold it for good
// (the run is stopped after a while, so a regression fails, not hangs).
TEST(BglBadInput, DataFilesThatAreNotRegularFilesAreRefusedAtOnce) {
  // Each `make` puts its kind of file at a path that must be free, since mkfifo and create_symlink
  // fail on an existing name. /dev/zero never comes to an end, so a program that read it whole
  // would not return.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* message;
  } kinds[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "is a FIFO, not a regular file"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); },
       "is a directory, not a regular file"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a device, not a regular file"},
  };
  // Commands that take the world folder stand beside ones that name the data files directly, so
  // both ways of finding a file are tried. The trace below prints args[1], so a row needs at least
  // two entries.
  const std::vector<std::vector<std::string>> commands = {
      {"check", "world"},
      {"board", "world", "EDFE"},
      {"titles", "world"},
      {"at", "world", "--time", "00:20", "--near", "EDFE"},
      {"decompile", "world", "-o", "back.json"},
      {"dump", "traffic", "world/database/traffic.bgl"},
      {"dump", "taxipaths", "world/database/taxipark.bgl"},
      {"check", "world/database/traffic.bgl", "world/database/taxipark.bgl"},
  };
  // Of 8 commands times 2 files, 3 pairs are skipped because the command does not read that file.
  // The 13 left, for 3 kinds, make 39 runs.
  for (const auto& kind : kinds) {
    for (const std::vector<std::string>& args : commands) {
      for (const char* file : {"traffic.bgl", "taxipark.bgl"}) {
        // The taxi path file alone is read by neither dump traffic nor titles.
        const bool reads = args[0] == "dump" ? args.back().find(file) != std::string::npos
                                             : !(args[0] == "titles" && std::string(file) == "taxipark.bgl");
        // A dump reads just the file it names last, so "dump traffic" is tried with traffic.bgl
        // replaced and skipped for taxipark.bgl.
        if (!reads) continue;
        SCOPED_TRACE(std::string(kind.what) + " as " + file + ": " + args[0] + " " + args[1]);
        test::TempDirectory dir;
        // The world is compiled whole first and one file is swapped afterwards, so the other data
        // file stays good and cannot be the cause of the error.
        compiledWorld(dir, "world");
        const fs::path path = dir.path() / "world" / "database" / file;
        fs::remove(path);
        kind.make(path);
        // Arguments for the timeout program: it asks the run to stop after 30 seconds and kills it
        // 5 seconds later if it is still there. runBgl() has no such limit, so the command line is
        // built here.
        std::vector<std::string> limited = {"--kill-after=5", "30", VELMOR_BGL};
        limited.insert(limited.end(), args.begin(), args.end());
        std::string command = "cd '" + dir.path().string() + "' && timeout";
        for (const std::string& arg : limited) command += " '" + arg + "'";
        command += " >out.txt 2>&1";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const std::string output = contentsOf(dir.path() / "out.txt");
        // 124 is the status timeout gives when the limit was reached. A run that had to be killed
        // gives 137 instead, which the check for 2 below catches.
        EXPECT_NE(status, 124) << "stopped after 30 s: " << output;
        // An error, as every command's help gives it, not a warning.
        EXPECT_EQ(status, 2) << output;
        // The name and the kind are looked for as one piece, as in "traffic.bgl: is a FIFO, not a
        // regular file", so a message that blames the other file does not pass.
        EXPECT_NE(output.find(std::string(file) + ": " + kind.message), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(dir.path() / "back.json"));
      }
    }
  }
}

// Every input file a user names (a world source, a timetable, a table, a
// schedule) that is not a regular file is refused at once, by name; the run
// is stopped after a while, so a regression fails, not hangs.
TEST(BglBadInput, InputFilesThatAreNotRegularFilesAreRefusedAtOnce) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* word;  // in the message, after the file's name
  } kinds[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
      {"a link to a FIFO",
       [](const fs::path& p) {
         // The FIFO gets a name of its own beside the link. The link's target is relative and is
         // resolved from the link's folder, so this also works for fg/L/ZZZ.xml.
         ASSERT_EQ(mkfifo((p.string() + ".fifo").c_str(), 0600), 0);
         fs::create_symlink(p.filename().string() + ".fifo", p);
       },
       "a FIFO"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "a device"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "directory"},
  };
  const std::string data = VELMOR_IMPORT_DATA;
  // This import reads four tables, and the cases below spoil each of them in turn while the other
  // three stay good.
  const std::vector<std::string> timetable = {"import", "timetable", "t.csv", "--airports",
                                              "a.csv",  "--runways", "r.csv", "--types",
                                              "y.csv",  "-o",        "x.json"};
  // Status 2 means that the whole command is refused, status 1 that the import went on without the
  // bad file and still wrote its output.
  struct Case {
    std::vector<std::string> args;
    const char* bad;  // the file made into something else
    int status;
  };
  const std::vector<Case> cases = {
      {{"compile", "w.json", "-o", "world"}, "w.json", 2},
      {{"board", "w.json", "EDFE"}, "w.json", 2},
      {timetable, "t.csv", 2},
      {timetable, "a.csv", 2},
      {timetable, "r.csv", 2},
      {timetable, "y.csv", 2},
      // One schedule among good ones: left out, the rest imported.
      {{"import", "flightgear", "fg", "--airports", "a.csv", "-o", "x.json"}, "fg/L/ZZZ.xml", 1},
  };
  // The 7 cases run for three kinds and 6 of them for a directory, 27 runs in all.
  for (const auto& kind : kinds) {
    for (const Case& c : cases) {
      // A folder among the schedules is walked into, not read.
      if (std::string(kind.what) == "a directory" && c.status == 1) continue;
      SCOPED_TRACE(std::string(kind.what) + " as " + c.bad + ": " + c.args[0] + " " + c.args[1]);
      test::TempDirectory dir;
      // Every case gets all the inputs, whether its command reads them or not, so the only thing
      // wrong is the one file replaced below. The tables are copies, which keeps the shared data
      // untouched when one is removed.
      writeText(dir.path() / "w.json", kSmallWorld);
      fs::copy_file(data + "/shuttles.csv", dir.path() / "t.csv");
      fs::copy_file(data + "/airports.csv", dir.path() / "a.csv");
      fs::copy_file(data + "/runways.csv", dir.path() / "r.csv");
      fs::copy_file(data + "/types.csv", dir.path() / "y.csv");
      fs::create_directories(dir.path() / "fg" / "L");
      fs::copy_file(data + "/flightgear/L/LSZ.xml", dir.path() / "fg" / "L" / "LSZ.xml");
      const fs::path bad = dir.path() / c.bad;
      // ZZZ.xml is not there yet; fs::remove then returns false without an error, so the same step
      // serves all cases.
      fs::remove(bad);
      kind.make(bad);
      std::vector<std::string> limited = {"--kill-after=5", "30", VELMOR_BGL};
      limited.insert(limited.end(), c.args.begin(), c.args.end());
      std::string command = "cd '" + dir.path().string() + "' && timeout";
      for (const std::string& arg : limited) command += " '" + arg + "'";
      command += " >out.txt 2>&1";
      const int raw = std::system(command.c_str());
      const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      const std::string output = contentsOf(dir.path() / "out.txt");
      EXPECT_NE(status, 124) << "stopped after 30 s: " << output;
      EXPECT_EQ(status, c.status) << output;
      // A folder given for a file is refused by the command line's own check, in its words.
      const std::string message =
          std::string(kind.word) == "directory" ? c.bad : std::string(c.bad) + ": is " + kind.word;
      EXPECT_NE(output.find(message), std::string::npos) << output;
      EXPECT_NE(output.find(kind.word), std::string::npos) << output;
      // compile must not even have created its output folder when its source is refused.
      EXPECT_FALSE(fs::exists(dir.path() / "world"));
      // Checks both directions: x.json must be there after the import that left one schedule out,
      // and must be missing after every refused command.
      EXPECT_EQ(fs::exists(dir.path() / "x.json"), c.status == 1);
    }
  }
}

// The second file cannot be put in place (a folder stands where it goes):
// the first, already renamed, must be the old one again.
TEST(BglBadInput, AFailedRenameLeavesThePreviousWorldWhole) {
  test::TempDirectory dir;
  compiledWorld(dir, "world");
  const fs::path database = dir.path() / "world" / "database";
  // The old bytes are kept here to compare with after the failed compile.
  const std::string traffic = contentsOf(database / "traffic.bgl");
  fs::remove(database / "taxipark.bgl");
  // The folder inside makes this one non-empty, so it cannot be cleared away by a plain remove
  // either.
  fs::create_directories(database / "taxipark.bgl" / "held");
  // The new source has to differ from the old one. With the same registration, a replaced
  // traffic.bgl could not be told from one left alone.
  writeText(dir.path() / "w.json", replaced("\"D-EVAB\"", "\"D-EVAX\""));
  const BglRun run = runBgl(dir, {"compile", "-q", "w.json", "-o", "world"});
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("taxipark.bgl: is a folder, not a file to write"), std::string::npos)
      << run.output;
  EXPECT_EQ(contentsOf(database / "traffic.bgl"), traffic);
  // No temporary file may stay beside the data files after the failure.
  for (const auto& entry : fs::directory_iterator(database)) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
}

// Each command that writes, onto each place that is no place for an output:
// refused with status 2 and a message naming it, the place left as it was.
TEST(BglBadInput, AnOutputIsOnlyEverARegularFileInItsPlace) {
  // `output` and `place` differ for compile, whose -o names a folder while the file under test
  // lies deeper in it. For the other commands they are the same. `place` is relative because the
  // message is expected to start with it in that form.
  struct Command {
    const char* name;
    std::function<void(const test::TempDirectory&)> setUp;
    std::vector<std::string> args;  // -o follows
    const char* output;             // what -o names
    const char* place;              // where the output file goes
  };
  // These paths are used after the cd in runBgl(), so the data folder must be given as an absolute
  // path.
  const std::string data = VELMOR_IMPORT_DATA;
  const Command commands[] = {
      {"compile",
       [](const test::TempDirectory& dir) { writeText(dir.path() / "w.json", kSmallWorld); },
       {"compile", "-q", "w.json"},
       "world",
       "world/database/traffic.bgl"},
      {"decompile",
       [](const test::TempDirectory& dir) { compiledWorld(dir, "cw"); },
       {"decompile", "cw"},
       "x.json",
       "x.json"},
      {"generate",
       [](const test::TempDirectory&) {},
       {"generate", "--airports", "2", "--plans", "2"},
       "x.json",
       "x.json"},
      {"import",
       [](const test::TempDirectory&) {},
       {"import", "timetable", data + "/shuttles.csv", "--airports", data + "/airports.csv", "--runways",
        data + "/runways.csv", "--types", data + "/types.csv"},
       "x.json",
       "x.json"},
  };
  // `make` puts the obstacle at the output's path, and `expectUntouched` checks after the run that
  // it is still there. `message` is the text expected right after the path, hence its leading
  // colon.
  struct Place {
    const char* kind;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> expectUntouched;
    const char* message;
  };
  const Place places[] = {
      {"a link to a file",
       [](const fs::path& p) {
         // The link points to a file with known content, so the check can tell both ways of going
         // wrong apart: the link replaced by a file, or the file written through the link.
         writeText(p.parent_path() / "mine.txt", "mine");
         fs::create_symlink("mine.txt", p);
       },
       [](const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_EQ(contentsOf(p.parent_path() / "mine.txt"), "mine");
       },
       ": is a symbolic link; an output is written only as a regular file"},
      {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
       [](const fs::path& p) { EXPECT_TRUE(fs::is_symlink(p)); }, ": is a symbolic link"},
      {"a special file (a FIFO)", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       [](const fs::path& p) { EXPECT_TRUE(fs::is_fifo(p)); }, ": is a device or other special file"},
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "held"); },
       [](const fs::path& p) { EXPECT_TRUE(fs::is_directory(p / "held")); }, ": is a folder, not a file"},
  };
  // Each command runs onto 4 places and once with an empty path, and compile twice more, which
  // makes 22 runs.
  for (const Command& command : commands) {
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(command.name) + " onto " + place.kind);
      test::TempDirectory dir;
      command.setUp(dir);
      const fs::path target = dir.path() / command.place;
      // For compile this creates world/database before the program does, so that the obstacle can
      // stand in it. For the others the parent is the test's own folder and the call changes
      // nothing.
      fs::create_directories(target.parent_path());
      place.make(target);
      // The list is copied because the same command is used again for the next place.
      std::vector<std::string> args = command.args;
      args.insert(args.end(), {"-o", command.output});
      const BglRun run = runBgl(dir, args);
      EXPECT_EQ(run.status, 2) << run.output;
      EXPECT_NE(run.output.find(std::string(command.place) + place.message), std::string::npos) << run.output;
      place.expectUntouched(target);
    }
    // A compiled world is a folder: a device or a file is none.
    if (std::string(command.name) == "compile") {
      // w.json is the source of this very compile, so its content is compared before and after:
      // the refusal must not cost the user the input.
      for (const char* output : {"/dev/null", "w.json"}) {
        SCOPED_TRACE(std::string("compile -o ") + output);
        test::TempDirectory dir;
        command.setUp(dir);
        const std::string before = contentsOf(dir.path() / "w.json");
        const BglRun run = runBgl(dir, {"compile", "-q", "w.json", "-o", output});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(std::string(output) + ": is not a folder"), std::string::npos)
            << run.output;
        EXPECT_EQ(contentsOf(dir.path() / "w.json"), before);
      }
    }
    // An empty path (an unset shell variable) names nothing: nothing is
    // written, least of all at the root.
    SCOPED_TRACE(std::string(command.name) + " -o \"\"");
    test::TempDirectory dir;
    command.setUp(dir);
    std::vector<std::string> args = command.args;
    // runBgl() passes this as '' to the shell. Without the quotes -o would have no value at all,
    // which is a different mistake.
    args.insert(args.end(), {"-o", ""});
    const BglRun run = runBgl(dir, args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("is an empty path"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("wrote"), std::string::npos) << run.output;
  }
}

TEST(BglBadInput, VersionIsTheProjectVersion) {
  test::TempDirectory dir;
  const BglRun run = runBgl(dir, {"--version"});
  EXPECT_EQ(run.status, 0);
  // An exact comparison of both output streams: one line with the name and version, and no warning
  // beside it. VELMOR_VERSION must be a string literal to join with its neighbours.
  EXPECT_EQ(run.output, "velmor-bgl " VELMOR_VERSION "\n");
}

}  // namespace
}  // namespace velmor
