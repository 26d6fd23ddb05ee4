// Every kind of failure mapped to its message on standard error and its
// exit status, by the one guard around both programs.
#include "app/failure_report.hpp"

#include "base/program_error.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using stddev::run_guarded;

// What `body` writes on standard error under run_guarded, and the status.
std::pair<int, std::string> guarded(const std::function<void()>& body) {
    // Descriptor 2 itself is pointed at a temporary file, so text written through stderr and text
    // written straight to the descriptor are both caught; `saved` keeps the real standard error to
    // be put back.
    std::FILE* capture = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    const int status = run_guarded("stddev", body);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    // dup2 made both descriptors share one file offset, which the message has moved to its end:
    // without the rewind the loop would read nothing.
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    return {status, text};
}

TEST(FailureReport, EachFailureHasItsMessageAndStatus) {
    // Status 2 is for usage errors alone and 1 for the other failures; success must leave standard
    // error empty. The 42 is no std::exception, so it has no what() to print.
    struct {
        const char* what;
        std::function<void()> body;
        int status;
        std::string stderr_text;
    } cases[] = {
        {"success", [] {}, 0, ""},
        {"usage", [] { throw stddev::usage_error("invalid option -- 'x'"); }, 2,
         "stddev: invalid option -- 'x'\nTry 'stddev --help' for more information.\n"},
        {"out of memory", [] { throw std::bad_alloc(); }, 1, "stddev: out of memory\n"},
        {"with a note", [] { throw stddev::program_error("cannot read 'a'", "a hint"); }, 1,
         "stddev: cannot read 'a'\na hint\n"},
        {"any exception", [] { throw std::runtime_error("odd"); }, 1, "stddev: odd\n"},
        {"anything else", [] { throw 42; }, 1, "stddev: unknown failure\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [status, text] = guarded(c.body);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(text, c.stderr_text);
    }
}

}  // namespace
