#include "platform/windows_arguments.hpp"

#include "platform/windows_text.hpp"

#include <algorithm>

namespace stddev::platform::windows {

namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Closes a FindFirstFileExW search however the caller leaves.
class search {
public:
    search(std::wstring_view pattern, WIN32_FIND_DATAW& data)
        : h_(::FindFirstFileExW(std::wstring(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                0)) {}
    ~search() {
        if (found()) ::FindClose(h_);
    }
    search(const search&) = delete;
    search& operator=(const search&) = delete;
    bool found() const { return h_ != INVALID_HANDLE_VALUE; }
    bool next(WIN32_FIND_DATAW& data) { return ::FindNextFileW(h_, &data) != 0; }

private:
    HANDLE h_;
};

bool is_listed(const WIN32_FIND_DATAW& data) {
    constexpr DWORD unlisted = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (data.dwFileAttributes & unlisted) == 0;
}

}  // namespace

std::vector<command_line_argument> split_command_line(std::wstring_view line) {
    std::vector<command_line_argument> args;
    std::size_t at = 0;
    // The program's name: quotes toggle, backslashes are plain.
    {
        command_line_argument name;
        bool in_quotes = false;
        for (; at < line.size() && (in_quotes || !is_blank(line[at])); ++at) {
            if (line[at] == L'"') {
                in_quotes = !in_quotes;
                name.quoted = true;
            } else {
                name.text.push_back(line[at]);
            }
        }
        args.push_back(std::move(name));
    }
    for (;;) {
        while (at < line.size() && is_blank(line[at])) ++at;
        if (at == line.size()) break;
        command_line_argument arg;
        bool in_quotes = false;
        while (at < line.size() && (in_quotes || !is_blank(line[at]))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                arg.text.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    arg.text.push_back(L'"');
                } else if (in_quotes && at + 1 < line.size() && line[at + 1] == L'"') {
                    arg.text.push_back(L'"');
                    ++at;
                } else {
                    in_quotes = !in_quotes;
                    arg.quoted = true;
                }
                ++at;
            } else {
                arg.text.append(backslashes, L'\\');
                if (at < line.size() && (in_quotes || !is_blank(line[at]))) {
                    if (line[at] == L'*' || line[at] == L'?') (in_quotes ? arg.quoted_wildcard : arg.pattern) = true;
                    arg.text.push_back(line[at++]);
                }
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::vector<std::wstring> wildcard_matches(std::wstring_view pattern) {
    const std::size_t last = pattern.find_last_of(L"\\/:");
    const std::wstring_view directory = last == std::wstring_view::npos ? L"" : pattern.substr(0, last + 1);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    search found(pattern, data);
    if (!found.found()) return names;
    do {
        if (is_listed(data)) names.emplace_back(data.cFileName);
    } while (found.next(data));
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                      TRUE) == CSTR_LESS_THAN;
    });
    for (std::wstring& name : names) name.insert(0, directory);
    return names;
}

std::vector<std::string> pattern_matches(const command_line_argument& arg) {
    std::vector<std::string> names;
    if (!arg.pattern || arg.quoted_wildcard) return names;
    for (const std::wstring& name : wildcard_matches(arg.text)) names.push_back(utf8_of(name.data(), name.size()));
    return names;
}

}  // namespace stddev::platform::windows
