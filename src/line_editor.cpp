#include "line_editor.hpp"

#include <stdexcept>

#ifdef STDDEV_HAVE_LIBEDIT

#include <clocale>
#include <cstdio>

#include <histedit.h>
#include <unistd.h>

namespace stddev {

struct line_editor::impl {
    std::string prompt;
    EditLine* el = nullptr;
    History* history = nullptr;
    HistEvent event{};

    static char* prompt_of(EditLine* el) {
        void* self = nullptr;
        el_get(el, EL_CLIENTDATA, &self);
        return static_cast<impl*>(self)->prompt.data();
    }
};

// The prompt and the echo of the line being edited go to standard error,
// so it must be the terminal too.
bool line_editor::available() { return ::isatty(STDERR_FILENO) == 1; }

line_editor::line_editor(std::string prompt) : impl_(std::make_unique<impl>()) {
    // libedit decodes keys by LC_CTYPE; UTF-8 lets digits of other scripts
    // be typed and edited as one character each. Only the character type
    // changes: no environment variable is consulted, and number conversion
    // does not depend on the locale.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    impl_->prompt = std::move(prompt);
    impl_->el = el_init("stddev", stdin, stderr, stderr);
    impl_->history = history_init();
    if (impl_->el == nullptr || impl_->history == nullptr) {
        if (impl_->el) el_end(impl_->el);
        if (impl_->history) history_end(impl_->history);
        throw std::runtime_error("cannot start line editing");
    }
    history(impl_->history, &impl_->event, H_SETSIZE, 1000);
    history(impl_->history, &impl_->event, H_SETUNIQUE, 1);
    el_set(impl_->el, EL_CLIENTDATA, impl_.get());
    el_set(impl_->el, EL_EDITOR, "emacs");
    el_set(impl_->el, EL_HIST, history, impl_->history);
    el_set(impl_->el, EL_PROMPT, &impl::prompt_of);
    // Restore the terminal when a signal such as Ctrl-C ends the program.
    el_set(impl_->el, EL_SIGNAL, 1);
    // Tab is whitespace here, not file-name completion.
    el_set(impl_->el, EL_BIND, "^I", "ed-insert", nullptr);
    el_set(impl_->el, EL_BIND, "^R", "em-inc-search-prev", nullptr);
}

line_editor::~line_editor() {
    el_end(impl_->el);
    history_end(impl_->history);
}

bool line_editor::next(std::string& line) {
    int count = 0;
    const char* text = el_gets(impl_->el, &count);
    if (text == nullptr || count <= 0) return false;
    line.assign(text, static_cast<std::size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) history(impl_->history, &impl_->event, H_ENTER, line.c_str());
    return true;
}

}  // namespace stddev

#else

namespace stddev {

struct line_editor::impl {};

bool line_editor::available() { return false; }
line_editor::line_editor(std::string) { throw std::logic_error("line editing is not built in"); }
line_editor::~line_editor() = default;
bool line_editor::next(std::string&) { return false; }

}  // namespace stddev

#endif
