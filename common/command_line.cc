#include "common/command_line.h"

#include <algorithm>
#include <cstddef>

#include "common/console.h"
#include "common/terminal.h"
#include "common/version.h"
#include "common/writer.h"

namespace common {
namespace {

using Request = CommandLine::Request;

const Option* find_long(const ProgramUsage& usage, std::string_view name) {
  const auto at = std::find_if(
      usage.options.begin(), usage.options.end(),
      [name](const Option& option) { return option.name == name; });
  return at == usage.options.end() ? nullptr : &*at;
}

const Option* find_short(const ProgramUsage& usage, char name) {
  const auto at = std::find_if(
      usage.options.begin(), usage.options.end(),
      [name](const Option& option) { return option.short_name == name; });
  return at == usage.options.end() ? nullptr : &*at;
}

// The reading of the arguments one by one, from the first; `use_next` takes
// the value of an option from the argument after it.
class Reader {
 public:
  Reader(std::span<const std::string_view> arguments, const ProgramUsage& usage)
      : arguments_(arguments), usage_(usage) {}

  CommandLine read() {
    bool options_end = false;
    while (at_ < arguments_.size() && line_.request == Request::kRun) {
      const std::string_view argument = arguments_[at_++];
      if (options_end || argument == "-" || argument.substr(0, 1) != "-") {
        add_operand(argument);
      } else if (argument == "--") {
        options_end = true;
      } else if (argument.substr(0, 2) == "--") {
        read_long(argument);
      } else {
        read_short(argument);
      }
    }
    return std::move(line_);
  }

 private:
  void refuse(std::string error) {
    line_.request = Request::kUsageError;
    line_.error = std::move(error);
  }

  static std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
  }

  void add_operand(std::string_view argument) {
    if (static_cast<int>(line_.operands.size()) >= usage_.max_operands) {
      refuse("unexpected argument " + quoted(argument));
      return;
    }
    line_.operands.emplace_back(argument);
  }

  // `--name`, `--name=VALUE` or `--name VALUE`.
  void read_long(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(2, equals - 2);
    const bool has_value = equals != std::string_view::npos;
    const std::string_view shown = argument.substr(0, equals);
    const Option* option = find_long(usage_, name);
    if (option == nullptr && (name == "help" || name == "version")) {
      if (has_value) {
        refuse("option " + quoted(shown) + " takes no value");
      } else {
        line_.request = name == "help" ? Request::kHelp : Request::kVersion;
      }
      return;
    }
    if (option == nullptr) {
      refuse("unknown option " + quoted(shown));
    } else if (!option->takes_value && has_value) {
      refuse("option " + quoted(shown) + " takes no value");
    } else if (!option->takes_value) {
      use(*option, "");
    } else if (has_value) {
      use(*option, argument.substr(equals + 1));
    } else {
      use_next(*option, shown);
    }
  }

  // `-x`, `-xy` (flags), `-xVALUE` or `-x VALUE`.
  void read_short(std::string_view argument) {
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const Option* option = find_short(usage_, argument[i]);
      if (option == nullptr) {
        refuse("unknown option " + quoted(std::string("-") + argument[i]));
        return;
      }
      if (!option->takes_value) {
        use(*option, "");
      } else if (i + 1 < argument.size()) {
        use(*option, argument.substr(i + 1));
        return;
      } else {
        use_next(*option, std::string("-") + argument[i]);
        return;
      }
    }
  }

  void use(const Option& option, std::string_view value) {
    line_.uses.emplace_back(std::string(option.name), std::string(value));
  }

  // A value may begin with "-": what follows an option that needs one is its
  // value, as getopt takes it.
  void use_next(const Option& option, std::string_view shown) {
    if (at_ == arguments_.size()) {
      refuse("option " + quoted(shown) + " needs a value");
      return;
    }
    use(option, arguments_[at_++]);
  }

  std::span<const std::string_view> arguments_;
  const ProgramUsage& usage_;
  std::size_t at_ = 0;
  CommandLine line_;
};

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

CommandLine parse_command_line(std::span<const std::string_view> arguments,
                               const ProgramUsage& usage) {
  return Reader(arguments, usage).read();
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
  text += error;
  text += '\n';
  text += usage_line(usage);
  (void)write_all(kErrors, text);
  return 2;
}

int run_main(int argc, const char* const* argv, const ProgramUsage& usage,
             std::string_view report_name, void (*program)(),
             void (*configure)(const CommandLine&)) {
  const CommandLine line = read_command_line(argc, argv, usage);
  if (const auto status = answer_command_line(line, usage)) return *status;
  if (configure != nullptr) configure(line);
  return run_program(report_name, program);
}

}  // namespace common
