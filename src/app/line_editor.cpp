#include "app/line_editor.hpp"

#include <stdexcept>

#ifdef STDDEV_HAVE_LIBEDIT

#include "platform/shared_library.hpp"
#include "platform/standard_streams.hpp"
#include "base/program_name.hpp"
#include "text/unicode_tables.hpp"
#include "text/utf8.hpp"

#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include <histedit.h>

namespace stddev {

namespace {

// The functions of libedit this editor calls. libedit is loaded when the
// first editor starts, not linked: a batch run never pays for loading it
// and the libraries it needs. Each pointer has the type of the declaration
// in <histedit.h>, so a call that does not fit it does not compile.
struct libedit {
    decltype(&::el_init) el_init;
    decltype(&::el_end) el_end;
    decltype(&::el_get) el_get;
    decltype(&::el_set) el_set;
    decltype(&::el_wgets) el_wgets;
    decltype(&::history_init) history_init;
    decltype(&::history_end) history_end;
    decltype(&::history) history;
};

template <class Function>
bool resolve(void* library, const char* name, Function& function) {
    void* symbol = platform::library_symbol(library, name);
    if (symbol == nullptr) return false;
    function = reinterpret_cast<Function>(symbol);
    return true;
}

std::optional<libedit> load_libedit() {
    // The library the build found, by its soname, so the one at run time
    // has the same interface.
    void* library = platform::load_library(STDDEV_LIBEDIT_SONAME);
    if (library == nullptr) return std::nullopt;
    libedit f{};
    if (resolve(library, "el_init", f.el_init) && resolve(library, "el_end", f.el_end) &&
        resolve(library, "el_get", f.el_get) && resolve(library, "el_set", f.el_set) &&
        resolve(library, "el_wgets", f.el_wgets) && resolve(library, "history_init", f.history_init) &&
        resolve(library, "history_end", f.history_end) && resolve(library, "history", f.history)) {
        // Kept loaded until the program ends.
        return f;
    }
    platform::unload_library(library);
    return std::nullopt;
}

// libedit's functions, or nothing when it cannot be loaded. Loaded once.
const libedit* libedit_functions() {
    static const std::optional<libedit> loaded = load_libedit();
    return loaded ? &*loaded : nullptr;
}

constexpr char32_t replacement = U'\uFFFD';

// The control keys that libedit's emacs keymap binds to an editing
// command, by the letter after Ctrl-; Delete (0x7F) edits too. Ctrl-X is
// left out: it leads in the sequence Ctrl-X Ctrl-X only, and libedit
// swallows it together with whatever key follows it.
constexpr std::string_view editing_keys = "@ABDEFHJKLMNPRTUVWY[";

bool is_editing_key(char32_t c) {
    if (c == 0x7F) return true;
    return c < 0x20 && editing_keys.find(static_cast<char>(c | 0x40)) != std::string_view::npos;
}

// What libedit is given for one character from the terminal, so that the
// line it hands back means what the typed bytes mean. libedit would beep
// at or ignore the whitespace controls and the controls that edit
// nothing, drop invalid bytes, and run a meta command for some C1
// controls; every character from U+00A0 on it inserts as it is.
char32_t for_editor(const utf8::decoded& ch) {
    if (!ch.valid) return replacement;
    const char32_t c = ch.cp;
    if (is_editing_key(c)) return c;
    if (unicode::is_space(c)) return U' ';
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return replacement;
    return c;
}

}  // namespace

struct line_editor::impl {
    const libedit& edit;
    std::string prompt;
    EditLine* el = nullptr;
    History* history = nullptr;
    HistEvent event{};
    std::string pending;  // bytes read but not yet a whole character
    bool eof = false;
    bool at_start = true;        // nothing given out yet: a byte order mark may come
    std::exception_ptr failure;  // a read error, raised again outside libedit

    explicit impl(const libedit& functions) : edit(functions) {}

    static impl* of(EditLine* el) {
        void* self = nullptr;
        libedit_functions()->el_get(el, EL_CLIENTDATA, &self);
        return static_cast<impl*>(self);
    }

    static char* prompt_of(EditLine* el) { return of(el)->prompt.data(); }

    static int read_char_of(EditLine* el, wchar_t* c) { return of(el)->read_char(c); }

    // libedit's character source: the terminal's bytes one at a time (so
    // nothing typed ahead is taken from the terminal before it is needed),
    // decoded as the tokenizer decodes them. 1 with a character, 0 at the
    // end of input, -1 when reading fails.
    int read_char(wchar_t* c) {
        for (;;) {
            if (at_start) {
                // The input's first bytes may be a byte order mark, skipped
                // as the plain reader skips it.
                if (std::optional<std::size_t> skip = utf8::byte_order_mark_length(pending, eof)) {
                    pending.erase(0, *skip);
                    at_start = false;
                    continue;
                }
            } else if (!pending.empty()) {
                const auto p = reinterpret_cast<const unsigned char*>(pending.data());
                const utf8::decoded ch = utf8::decode(p, p + pending.size());
                if (!ch.truncated || eof) {
                    pending.erase(0, ch.len);
                    *c = static_cast<wchar_t>(for_editor(ch));
                    return 1;
                }
            } else if (eof) {
                return 0;
            }
            // No exception may pass through libedit's C frames.
            try {
                char byte;
                if (platform::read_stdin(&byte, 1) == 0) {
                    eof = true;
                } else {
                    pending.push_back(byte);
                }
            } catch (...) {
                failure = std::current_exception();
                return -1;
            }
        }
    }

    // What was typed before this line was asked for waits in the
    // terminal's canonical mode, where a Ctrl-D at the start of a line is
    // the end of input. Once the terminal is switched to raw mode, a
    // Ctrl-D waiting there reaches libedit as a NUL byte, the end of input
    // lost. So the lines (and the end) already typed are taken first, as
    // the terminal gives them, and handed to libedit before any other key.
    void take_typed_ahead() {
        while (!eof && platform::stdin_ready()) {
            char block[4096];
            const std::size_t n = platform::read_stdin(block, sizeof block);
            if (n == 0) {
                eof = true;
            } else {
                pending.append(block, n);
            }
        }
    }
};

std::unique_ptr<line_editor> line_editor::start(std::string prompt) {
    // The prompt and the echo of the line being edited go to standard
    // error, so it must be the terminal too.
    if (!platform::stderr_is_terminal()) return nullptr;
    try {
        return std::unique_ptr<line_editor>(new line_editor(std::move(prompt)));
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

line_editor::line_editor(std::string prompt) {
    const libedit* loaded = libedit_functions();
    if (loaded == nullptr) throw std::runtime_error("cannot load libedit");
    impl_ = std::make_unique<impl>(*loaded);
    const libedit& edit = impl_->edit;
    // libedit shows characters by LC_CTYPE, which must be UTF-8 for digits
    // of other scripts to be typed and edited as one character each. Only
    // the character type changes: no environment variable is consulted,
    // and number conversion does not depend on the locale.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) throw std::runtime_error("no UTF-8 locale");
    impl_->prompt = std::move(prompt);
    impl_->el = edit.el_init(program_name, stdin, stderr, stderr);
    impl_->history = edit.history_init();
    if (impl_->el == nullptr || impl_->history == nullptr) {
        if (impl_->el) edit.el_end(impl_->el);
        if (impl_->history) edit.history_end(impl_->history);
        throw std::runtime_error("cannot start line editing");
    }
    edit.history(impl_->history, &impl_->event, H_SETSIZE, 1000);
    edit.history(impl_->history, &impl_->event, H_SETUNIQUE, 1);
    edit.el_set(impl_->el, EL_CLIENTDATA, impl_.get());
    edit.el_set(impl_->el, EL_EDITOR, "emacs");
    edit.el_set(impl_->el, EL_HIST, edit.history, impl_->history);
    edit.el_set(impl_->el, EL_PROMPT, &impl::prompt_of);
    edit.el_set(impl_->el, EL_GETCFN, &impl::read_char_of);
    // Restore the terminal when a signal such as Ctrl-C ends the program.
    edit.el_set(impl_->el, EL_SIGNAL, 1);
    edit.el_set(impl_->el, EL_BIND, "^R", "em-inc-search-prev", nullptr);
}

line_editor::~line_editor() {
    const libedit& edit = impl_->edit;
    edit.el_end(impl_->el);
    edit.history_end(impl_->history);
}

bool line_editor::next(std::string& line) {
    const libedit& edit = impl_->edit;
    impl_->take_typed_ahead();
    // Raw mode before the prompt shows (libedit would switch only once it
    // reads, after the prompt), so that no key typed once it is seen waits
    // in canonical mode.
    edit.el_set(impl_->el, EL_PREP_TERM, 1);
    int count = 0;
    const wchar_t* text = edit.el_wgets(impl_->el, &count);
    if (impl_->failure) std::rethrow_exception(std::exchange(impl_->failure, nullptr));
    if (text == nullptr || count <= 0) return false;
    line.clear();
    for (int i = 0; i < count; ++i) utf8::append(line, static_cast<char32_t>(text[i]));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) edit.history(impl_->history, &impl_->event, H_ENTER, line.c_str());
    return true;
}

}  // namespace stddev

#else

namespace stddev {

struct line_editor::impl {};

std::unique_ptr<line_editor> line_editor::start(std::string) { return nullptr; }
line_editor::line_editor(std::string) { throw std::logic_error("line editing is not built in"); }
line_editor::~line_editor() = default;
bool line_editor::next(std::string&) { return false; }

}  // namespace stddev

#endif
