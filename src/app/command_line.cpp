#include "app/command_line.hpp"

#include "app/byte_size.hpp"
#include "app/help_text.hpp"
#include "numbers/number_grammar.hpp"
#include "base/program_error.hpp"
#include "base/program_name.hpp"
#include "text/quoting.hpp"
#include "text/text_format.hpp"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace stddev {

namespace {

#ifdef _WIN32
constexpr bool windows_help_forms = true;  // "/?", "-?", "/h", "/help"
#else
constexpr bool windows_help_forms = false;
#endif

// What getopt_long gives for each option; 1 is an operand, as getopt
// gives one when its option string starts with "-".
enum option_code : int {
    operand = 1,
    help = 'h',
    version = 0x100,
    max_memory,
    no_progress,
    exact,
    partial,
    merge,
    digits,
    no_accuracy_warning,
    strict,
    decimal_comma,
    delimiter = 'd',
    field = 'f',
};

// Each table of long options with its short ones: -h for both programs,
// -d C and -f N for a run.
constexpr const char* info_short_options = "-h";
constexpr const char* run_short_options = "-hd:f:";

constexpr ::option info_options[] = {
    {"help", no_argument, nullptr, help},
    {"version", no_argument, nullptr, version},
    {nullptr, 0, nullptr, 0},
};

constexpr ::option run_options_table[] = {
    {"decimal-comma", no_argument, nullptr, decimal_comma},
    {"delimiter", required_argument, nullptr, delimiter},
    {"digits", required_argument, nullptr, digits},
    {"exact", no_argument, nullptr, exact},
    {"field", required_argument, nullptr, field},
    {"help", no_argument, nullptr, help},
    {"max-memory", required_argument, nullptr, max_memory},
    {"merge", no_argument, nullptr, merge},
    {"no-accuracy-warning", no_argument, nullptr, no_accuracy_warning},
    {"no-progress", no_argument, nullptr, no_progress},
    {"partial", no_argument, nullptr, partial},
    {"strict", no_argument, nullptr, strict},
    {"version", no_argument, nullptr, version},
    {nullptr, 0, nullptr, 0},
};

// The number that `text` writes in decimal digits alone; nothing for any
// other text, or past six digits.
std::optional<std::uint64_t> parse_digits(std::string_view text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (char c : text) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
}

// One option or operand of a command line, in order.
struct item {
    int code;
    std::string value;      // an operand, or an option's value
    std::size_t index = 0;  // an operand's argument: args[index]
};

bool is_windows_help(std::string_view arg) {
    return windows_help_forms &&
           (arg == "/?" || tokens::equals_ignoring_case(arg, "/h") || tokens::equals_ignoring_case(arg, "/help"));
}

// Why getopt_long refused the long option `arg` ("--..."), in GNU's
// words: the same matching again (an exact name, else the options it is a
// prefix of) tells which refusal it was.
std::string long_option_fault(std::string_view arg, const ::option* options) {
    const std::string_view text = arg.substr(2);
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    std::vector<const ::option*> matches;
    for (const ::option* o = options; o->name != nullptr; ++o) {
        if (name == o->name) {
            matches.assign(1, o);
            break;
        }
        if (std::string_view(o->name).starts_with(name)) matches.push_back(o);
    }
    if (matches.empty()) return "unrecognized option " + quoted_argument(arg);
    if (matches.size() > 1) {
        std::string message = "option " + quoted_argument(arg) + " is ambiguous; possibilities:";
        for (const ::option* o : matches) message.append(" ").append(quoted_argument(std::string("--") + o->name));
        return message;
    }
    const std::string option = quoted_argument(std::string("--") + matches.front()->name);
    if (equals != std::string_view::npos && matches.front()->has_arg == no_argument) {
        return "option " + option + " doesn't allow an argument";
    }
    return "option " + option + " requires an argument";
}

// args[1..] by getopt_long with `short_options` and `options`: every
// option and every operand in order, the arguments after "--" as
// operands. Throws usage_error for the first fault.
std::vector<item> scan(std::span<const platform::argument> args, const char* short_options, const ::option* options) {
    std::vector<std::string> copies;
    for (const platform::argument& arg : args) copies.push_back(arg.text);
    if (copies.empty()) copies.emplace_back(program_name);
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());
    std::vector<item> items;
    ::opterr = 0;  // the faults are reported as the program reports failures
    ::optind = 0;  // a scan of its own: glibc and mingw-w64 both start over
    for (;;) {
        const auto at = static_cast<std::size_t>(std::max(::optind, 1));
        const int code = ::getopt_long(argc, argv.data(), short_options, options, nullptr);
        if (code == -1) break;
        if (code == '?') {
            const std::string_view arg = copies[at];
            if (arg.starts_with("--")) throw usage_error(long_option_fault(arg, options));
            if (windows_help_forms && ::optopt == '?') {
                items.push_back({help, {}});
                continue;
            }
            const std::string option = quoted_argument(std::string(1, static_cast<char>(::optopt)));
            if (::optopt != 0 &&
                std::string_view(short_options).find(static_cast<char>(::optopt)) != std::string_view::npos)
                throw usage_error("option requires an argument -- " + option);
            throw usage_error("invalid option -- " + option);
        }
        std::string value = ::optarg != nullptr ? ::optarg : "";
        if (code == operand && is_windows_help(value)) {
            items.push_back({help, {}});
        } else if (code == operand) {
            // getopt_long gives an operand as the argument itself.
            const auto index = static_cast<std::size_t>(std::find(argv.begin(), argv.end(), ::optarg) - argv.begin());
            items.push_back({code, std::move(value), index});
        } else {
            items.push_back({code, std::move(value)});
        }
    }
    for (auto i = static_cast<std::size_t>(std::max(::optind, 1)); i < copies.size(); ++i) {
        items.push_back({operand, copies[i], i});
    }
    return items;
}

// The delimiter of -d: one ASCII character that cannot be part of a field.
char delimiter_of(std::string_view text) {
    if (text.size() != 1 || static_cast<unsigned char>(text[0]) >= 0x80 || text[0] == '"' || text[0] == '\n' ||
        text[0] == '\r') {
        throw usage_error("invalid delimiter " + quoted_argument(text) + ": one ASCII character such as " +
                          quoted_argument(",") + " " + quoted_argument(";") + " or a tab, not " +
                          quoted_argument("\"") + " or a line end");
    }
    return text[0];
}

// -f N or -f NAME into `choice`: digits alone are a number.
void set_field(fields::field_choice& choice, std::string_view text) {
    const std::optional<std::uint64_t> number = parse_digits(text);
    if (number && *number >= 1) {
        choice.number = static_cast<std::size_t>(*number);
    } else if (text.find_first_not_of("0123456789") != std::string_view::npos) {
        choice.name = text;
    } else {
        throw usage_error("invalid field " + quoted_argument(text) +
                          ": a number from 1, or the NAME a header line gives the field");
    }
}

// The fields of -d, -f and --decimal-comma, checked together.
std::optional<fields::field_choice> field_choice_of(const std::optional<std::string>& delimiter,
                                                    const std::optional<std::string>& field, bool decimal_comma) {
    if (!delimiter && !field && !decimal_comma) return std::nullopt;
    fields::field_choice choice;
    choice.decimal_comma = decimal_comma;
    choice.delimiter = delimiter ? delimiter_of(*delimiter) : decimal_comma ? ';' : ',';
    if (decimal_comma && choice.delimiter == ',') {
        throw usage_error("option " + quoted_argument("--decimal-comma") + " needs a delimiter other than " +
                          quoted_argument(",") + ", such as -d " + quoted_argument(";"));
    }
    if (field) set_field(choice, *field);
    return choice;
}

// The FILE operands of `operands`, each pattern among them replaced by the
// files it matches.
std::vector<std::string> expanded_operands(std::span<const platform::argument> args, std::vector<item>& operands) {
    std::vector<std::string> files;
    for (item& i : operands) {
        const platform::argument* arg = i.index < args.size() ? &args[i.index] : nullptr;
        if (arg == nullptr || !arg->matches) {
            files.push_back(std::move(i.value));
            continue;
        }
        std::vector<std::string> names = arg->matches();
        if (names.empty()) throw io_error("no file matches " + quoted_name(i.value));
        for (std::string& name : names) files.push_back(std::move(name));
    }
    return files;
}

// What the command line args of `program` asks for: a run with these
// options, or the first of --help and --version, once the whole line has
// been checked. Throws as read_command_line throws, and writes nothing.
std::variant<run_options, info_request> parse(const program_info& program, std::span<const platform::argument> args) {
    run_options options;
    std::vector<item> operands;
    std::optional<info_request> request;     // help or version, whichever came first
    std::optional<std::string> digits_text;  // checked once --exact is known
    std::optional<std::string> delimiter_text, field_text;
    bool decimal_comma_given = false;
    // -d and -f, each given once.
    auto once = [](std::optional<std::string>& value, std::string text, std::string_view name) {
        if (value) throw usage_error("option " + quoted_argument("--" + std::string(name)) + " may be given once");
        value = std::move(text);
    };
    auto items = program.takes_run_options ? scan(args, run_short_options, run_options_table)
                                           : scan(args, info_short_options, info_options);
    for (item& i : items) {
        switch (i.code) {
        case operand:
            if (!program.takes_run_options) throw usage_error("extra operand " + quoted_argument(i.value));
            operands.push_back(std::move(i));
            break;
        case max_memory:
            options.max_memory = parse_size(i.value);
            if (!options.max_memory) {
                throw usage_error("invalid size " + quoted_argument(i.value) + "; SIZE is " + std::string(size_forms));
            }
            break;
        case no_progress: options.progress = false; break;
        case exact: options.exact = true; break;
        case partial: options.partial = true; break;
        case merge: options.merge = true; break;
        case digits: digits_text = std::move(i.value); break;
        case no_accuracy_warning: options.accuracy_warning = false; break;
        case strict: options.strict = true; break;
        case decimal_comma: decimal_comma_given = true; break;
        case delimiter: once(delimiter_text, std::move(i.value), "delimiter"); break;
        case field: once(field_text, std::move(i.value), "field"); break;
        case help:
            if (!request) request = info_request::help;
            break;
        case version:
            if (!request) request = info_request::version;
            break;
        }
    }
    if (digits_text) {
        const unsigned most = options.exact || options.merge ? max_exact_digits : text::max_fixed_digits;
        const std::optional<std::uint64_t> n = parse_digits(*digits_text);
        if (!n || *n > most) {
            throw usage_error("invalid number of digits " + quoted_argument(*digits_text) + ": 0 to " +
                              std::to_string(text::max_fixed_digits) + ", or up to " +
                              std::to_string(max_exact_digits) + " with --exact or --merge");
        }
        options.digits = static_cast<unsigned>(*n);
    }
    options.fields = field_choice_of(delimiter_text, field_text, decimal_comma_given);
    if (request) return *request;
    if (options.merge && options.fields) {
        throw usage_error("option " + quoted_argument("--merge") +
                          " reads partial lines, not fields: it takes no -d, -f or --decimal-comma");
    }
    if (options.partial && !options.exact && !options.merge) {
        throw usage_error("option " + quoted_argument("--partial") + " needs " + quoted_argument("--exact") + " or " +
                          quoted_argument("--merge"));
    }
    options.files = expanded_operands(args, operands);
    return options;
}

}  // namespace

std::optional<run_options> read_command_line(const program_info& program, std::span<const std::string> args) {
    std::vector<platform::argument> plain;
    for (const std::string& arg : args) plain.push_back({arg, {}});
    return read_command_line(program, plain);
}

std::optional<run_options> read_command_line(const program_info& program, std::span<const platform::argument> args) {
    std::variant<run_options, info_request> asked = parse(program, args);
    if (const info_request* request = std::get_if<info_request>(&asked)) {
        answer(program, *request);
        return std::nullopt;
    }
    return std::get<run_options>(std::move(asked));
}

std::string numbers_as_operands_hint(const run_options& options) {
    // A merge's FILEs hold partial lines: numbers would not go there either.
    if (options.files.empty() || options.merge) return {};
    std::string numbers;
    for (const std::string& file : options.files) {
        if (!tokens::parse_number(file)) return {};
        numbers.append(numbers.empty() ? "" : " ").append(file);
    }
    return "numbers go on standard input, as in: echo " + numbers + " | " + program_name;
}

}  // namespace stddev
