#include "common/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/diagnostic.h"
#include "common/version.h"
#include "common/writer.h"

namespace common {
namespace {

using Request = CommandLine::Request;

// What getopt_long gives for an option without a short name: its place in
// the table past every byte value, so that it is no short name's.
constexpr int kFirstLongOnly = 256;

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// A long option as written, without its value: "--name" of "--name=VALUE".
std::string_view long_form(std::string_view argument) {
  return argument.substr(0, argument.find('='));
}

// The program's options in getopt_long's terms, followed by --help and
// --version.
struct Options {
  std::string short_names;
  std::vector<std::string> names;  // the long names, in the table's order
  std::vector<struct option> longs;

  explicit Options(const ProgramUsage& usage) {
    // "-": every operand is given back in its place, so that the first
    // request or error decides; ":": a missing value is told apart.
    short_names = "-:";
    for (const Option& option : usage.options) {
      if (option.short_name == '\0') {
        add(option.name,
            option.takes_value      ? required_argument
            : option.optional_value ? optional_argument
                                    : no_argument,
            kFirstLongOnly + static_cast<int>(names.size()));
        continue;
      }
      add(option.name, option.takes_value ? required_argument : no_argument,
          static_cast<unsigned char>(option.short_name));
      short_names += option.short_name;
      if (option.takes_value) short_names += ':';
    }
    add("help", no_argument, kFirstLongOnly + static_cast<int>(names.size()));
    add("version", no_argument,
        kFirstLongOnly + static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
      longs[i].name = names[i].c_str();  // names no longer moves
    }
    longs.push_back({});  // the end of the table
  }

  // `has_arg` is getopt_long's: no_argument, required_argument or
  // optional_argument.
  void add(std::string_view name, int has_arg, int value) {
    names.emplace_back(name);
    longs.push_back({nullptr, has_arg, nullptr, value});
  }

  // The long name of the option that getopt_long gave as `value`.
  std::string_view name_of(int value) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (longs[i].val == value) return names[i];
    }
    return {};
  }
};

// What one answer of getopt_long means for `line`. `argument` is the
// argument it was read from, `value` its option's value or operand.
void take(int code, std::string_view argument, const char* value,
          const Options& options, const ProgramUsage& usage,
          CommandLine& line) {
  const auto refuse = [&line](std::string error) {
    line.request = Request::kUsageError;
    line.error = std::move(error);
  };
  if (code == 1) {  // an operand
    if (static_cast<int>(line.operands.size()) >= usage.max_operands) {
      refuse("unexpected argument " + quoted(value));
    } else {
      line.operands.emplace_back(value);
    }
    return;
  }
  // A short option in error is named by its byte; a long one as written.
  const bool is_long = argument.substr(0, 2) == "--";
  const int known = code == '?' || code == ':' ? optopt : code;
  const std::string shown =
      is_long ? std::string(long_form(argument))
              : "-" + std::string(1, static_cast<char>(known));
  // getopt_long takes a long name by any prefix of it; ours are whole.
  if (known == 0 || (is_long && shown.substr(2) != options.name_of(known))) {
    refuse("unknown option " + quoted(shown));
  } else if (code == '?' && is_long) {
    refuse("option " + quoted(shown) + " takes no value");
  } else if (code == '?') {
    refuse("unknown option " + quoted(shown));
  } else if (code == ':') {
    refuse("option " + quoted(shown) + " needs a value");
  } else if (options.name_of(code) == "help") {
    line.request = Request::kHelp;
  } else if (options.name_of(code) == "version") {
    line.request = Request::kVersion;
  } else {
    line.uses.emplace_back(options.name_of(code), value ? value : "");
  }
}

std::string usage_line(const ProgramUsage& usage) {
  std::string line = "usage: ";
  line += usage.name;
  if (!usage.synopsis.empty()) {
    line += ' ';
    line += usage.synopsis;
  }
  line += '\n';
  return line;
}

}  // namespace

bool CommandLine::given(std::string_view name) const {
  return std::any_of(uses.begin(), uses.end(),
                     [name](const auto& use) { return use.first == name; });
}

std::vector<std::string> CommandLine::values(std::string_view name) const {
  std::vector<std::string> found;
  for (const auto& [option, value] : uses) {
    if (option == name) found.push_back(value);
  }
  return found;
}

// getopt_long reads the arguments, without messages of its own (opterr);
// the messages are ours. It keeps its place in globals: optind = 0 makes
// glibc's getopt start afresh, a bundle of short options half read in an
// earlier call forgotten.
CommandLine parse_command_line(std::span<const std::string_view> arguments,
                               const ProgramUsage& usage) {
  std::vector<std::string> texts = {std::string(usage.name)};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());

  const Options options(usage);
  CommandLine line;
  optind = 0;
  opterr = 0;
  while (line.request == Request::kRun) {
    // The argument being read: a bundle of short options keeps its place
    // until its last one.
    const int at = std::max(optind, 1);
    const int code = getopt_long(argc, argv.data(), options.short_names.c_str(),
                                 options.longs.data(), nullptr);
    if (code == -1) break;
    take(code, at < argc ? argv[static_cast<std::size_t>(at)] : "", optarg,
         options, usage, line);
  }
  // What follows "--" is operands, each in its place.
  for (int i = optind; i < argc && line.request == Request::kRun; ++i) {
    take(1, "", argv[static_cast<std::size_t>(i)], options, usage, line);
  }
  return line;
}

CommandLine read_command_line(int argc, const char* const* argv,
                              const ProgramUsage& usage) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  return parse_command_line(arguments, usage);
}

std::optional<int> answer_command_line(const CommandLine& line,
                                       const ProgramUsage& usage) {
  constexpr int kOutput = 1;
  switch (line.request) {
    case Request::kRun:
      return std::nullopt;
    case Request::kHelp: {
      const std::string text = usage_line(usage) + std::string(usage.help);
      return write_all(kOutput, text) ? 0 : 1;
    }
    case Request::kVersion: {
      std::string text(usage.name);
      text += " (";
      text += kProjectName;
      text += ") ";
      text += kProjectVersion;
      text += '\n';
      return write_all(kOutput, text) ? 0 : 1;
    }
    case Request::kUsageError:
      break;
  }
  return refuse_command_line(usage, line.error);
}

int refuse_command_line(const ProgramUsage& usage, std::string_view error) {
  constexpr int kErrors = 2;
  std::string text(usage.name);
  text += ": ";
  text += shown(error);  // an argument's control bytes as \xNN
  text += '\n';
  text += usage_line(usage);
  (void)write_all(kErrors, text);
  return 2;
}

int run_main(int argc, const char* const* argv, const ProgramUsage& usage,
             Program program) {
  const CommandLine line = read_command_line(argc, argv, usage);
  if (const auto status = answer_command_line(line, usage)) return *status;
  return program(line);
}

}  // namespace common
