// Windows: the console read and written in UTF-16, under Wine, with the
// console's calls played by the tests so that its pieces fall where they
// show a fault: a surrogate pair split between two reads, Ctrl-Z at the
// start of a line and elsewhere, a read Ctrl-C interrupted, partial writes
// and failed ones.
#include "platform/windows_console.hpp"

#include "platform/windows_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace windows = stddev::platform::windows;

namespace {

// The console's reads, one piece each; a read past the last piece is a
// fault of the reader, which should have stopped at its Ctrl-Z.
windows::console_read pieces_of(std::vector<std::wstring> pieces) {
    return [pieces = std::move(pieces), next = std::size_t{0}](wchar_t* units, std::size_t cap) mutable {
        if (next == pieces.size()) throw std::runtime_error("read again after the end");
        const std::wstring& piece = pieces[next++];
        if (piece.size() > cap) throw std::runtime_error("a piece larger than the read");
        std::memcpy(units, piece.data(), piece.size() * sizeof(wchar_t));
        return piece.size();
    };
}

// Everything the reader gives, `cap` bytes a read at most, to its end.
std::string read_all(windows::console_reader& reader, std::size_t cap) {
    std::string out;
    std::vector<char> buf(cap);
    while (const std::size_t n = reader.read(buf.data(), cap)) {
        EXPECT_LE(n, cap);
        out.append(buf.data(), n);
    }
    return out;
}

TEST(ConsoleReader, GivesUtf8ToTheFirstCtrlZThatStartsALine) {
    struct {
        std::vector<std::wstring> pieces;
        std::string text;
    } cases[] = {
        // U+1D7D9 split between two reads, and as a whole.
        {{L"1 \xD835", L"\xDFD9 3\r\n", L"\x1A\r\n"}, "1 \U0001D7D9 3\r\n"},
        {{L"\xD835\xDFD9 \u0663\r\n\x1A\r\n"}, "\U0001D7D9 \u0663\r\n"},
        // A line start carried from one read to the next, and not.
        {{L"1 3\r\n", L"\x1A\r\n"}, "1 3\r\n"},
        {{L"1 3", L"\x1A\r\n", L"\x1A"}, "1 3\x1A\r\n"},
        {{L"1\x1A"
          L"2\r\n\x1A"
          L"5\r\n"},
         "1\x1A"
         "2\r\n"},
        // A read that Ctrl-C interrupted gives nothing and is tried again,
        // the held half of a pair kept.
        {{L"1 \xD835", L"", L"\xDFD9\r\n", L"\x1A"}, "1 \U0001D7D9\r\n"},
        {{L"\x1A\r\n"}, ""},
    };
    for (const auto& c : cases) {
        for (std::size_t cap : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            SCOPED_TRACE(testing::Message() << c.text << " cap " << cap);
            windows::console_reader reader(pieces_of(c.pieces));
            EXPECT_EQ(read_all(reader, cap), c.text);
            // Ended for good: no further read of the console.
            char byte = 0;
            EXPECT_EQ(reader.read(&byte, 1), 0u);
        }
    }
}

// A console that takes at most `most` units a call, and fails once it has
// been called `calls` times: the units it took, and each call's size.
struct console_screen {
    explicit console_screen(std::size_t most_units, std::size_t most_calls = 1000)
        : most(most_units), calls(most_calls) {}
    std::size_t most;
    std::size_t calls;
    std::wstring shown;
    std::vector<std::size_t> sizes;

    windows::console_write writer() {
        return [this](const wchar_t* units, std::size_t size, std::size_t& written) -> DWORD {
            sizes.push_back(size);
            if (sizes.size() > calls) return ERROR_NO_DATA;
            written = std::min(size, most);
            shown.append(units, written);
            return 0;
        };
    }
};

TEST(ConsoleWrite, AllOfTheTextInWholeCharacters) {
    // A piece of 8192 bytes would end inside the euro sign, and the pair of
    // U+1D7D9 straddles the next one.
    const std::string text = std::string(8190, '1') + "\u20ac" + std::string(8190, '2') + "\U0001D7D9" + "3\r\n";
    for (std::size_t most : {std::size_t{1000}, std::size_t{1} << 20}) {
        SCOPED_TRACE(most);
        console_screen screen(most);
        EXPECT_EQ(windows::write_console(text, screen.writer()), 0u);
        EXPECT_EQ(screen.shown, windows::utf16_of(text));
        EXPECT_EQ(screen.shown.find(L'\uFFFD'), std::wstring::npos);
    }
    console_screen screen(1);
    EXPECT_EQ(windows::write_console("", screen.writer()), 0u);
    EXPECT_TRUE(screen.sizes.empty());
}

TEST(ConsoleWrite, AFailureIsItsError) {
    const std::string text(20000, '7');
    console_screen failing(1000, 3);
    EXPECT_EQ(windows::write_console(text, failing.writer()), DWORD{ERROR_NO_DATA});
    EXPECT_EQ(failing.sizes.size(), 4u);  // nothing tried past the failure
    console_screen taking_nothing(0);
    EXPECT_EQ(windows::write_console(text, taking_nothing.writer()), DWORD{ERROR_WRITE_FAULT});
    EXPECT_EQ(taking_nothing.sizes.size(), 1u);
}

}  // namespace
