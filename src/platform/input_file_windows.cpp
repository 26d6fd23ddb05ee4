#include "platform/input_file.hpp"

#include "platform/standard_streams.hpp"
#include "platform/windows_files.hpp"
#include "platform/windows_text.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <algorithm>
#include <cerrno>

namespace stddev::platform {

namespace {

// The end mark of a Windows text file, when it is an input's last byte.
constexpr char ctrl_z = '\x1A';

// At the end of the file open on `h`, once `size` bytes long: whether it
// lost bytes that were never read (the offset reached and the size now
// both fall short).
bool shrank(HANDLE h, std::uint64_t size) {
    LARGE_INTEGER at{};
    const std::optional<std::uint64_t> now = windows::disk_file_size(h);
    return ::SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT) && at.QuadPart >= 0 &&
           static_cast<std::uint64_t>(at.QuadPart) < size && now && *now < size;
}

// Names in the device namespace (\\.\pipe\NAME, \\.\COM1): opening one
// may connect to it, so it is opened only when its turn comes.
bool is_device_path(std::string_view name) {
    return name.size() >= 4 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/') &&
           name[2] == '.' && (name[3] == '\\' || name[3] == '/');
}

// Opens `name` for reading; throws io_error "cannot open NAME: REASON",
// the reason "Is a directory" for a directory.
HANDLE open_for_reading(const std::string& name) {
    // Backup semantics let a directory open, so that it is named as one
    // below rather than refused as "Access is denied".
    HANDLE h = ::CreateFileW(windows::utf16_of(name).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) windows::throw_io_error("cannot open " + quoted_name(name), ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(h);
        throw_io_error("cannot open " + quoted_name(name), EISDIR);
    }
    return h;
}

}  // namespace

input_file::input_file(const std::string& name) : name_(name) {
    if (name == standard_input_name) {
        size_ = windows::disk_file_size(::GetStdHandle(STD_INPUT_HANDLE));
        return;
    }
    HANDLE h = open_for_reading(name);
    handle_ = reinterpret_cast<std::intptr_t>(h);
    size_ = windows::disk_file_size(h);
}

input_file::~input_file() {
    if (handle_ != -1) ::CloseHandle(windows::handle_of(handle_));
}

// The bytes as they are, but for a Ctrl-Z that is the last of them: one
// that ends a read is carried over, given at the start of the next read
// when more bytes come, and dropped when the end comes instead.
std::size_t input_file::read(char* buf, std::size_t cap) {
    if (cap == 0) return 0;
    std::size_t n = 0;
    if (carried_) {
        buf[n++] = *carried_;
        carried_.reset();
    }
    // With room for nothing past the carried byte, one more byte is read
    // to learn whether the carried one was the last.
    char spare = 0;
    const bool room = n < cap;
    const std::size_t got = read_bytes(room ? buf + n : &spare, room ? cap - n : 1);
    if (got == 0) return n == 1 && buf[0] == ctrl_z ? 0 : n;
    if (!room) {
        carried_ = spare;
        return n;
    }
    n += got;
    if (buf[n - 1] == ctrl_z) {
        carried_ = ctrl_z;
        if (--n == 0) return read(buf, cap);
    }
    return n;
}

std::size_t input_file::read_bytes(char* buf, std::size_t cap) {
    HANDLE h = handle_ != -1 ? windows::handle_of(handle_) : ::GetStdHandle(STD_INPUT_HANDLE);
    std::size_t n = 0;
    if (handle_ == -1) {
        n = read_stdin(buf, cap);
    } else {
        DWORD got = 0;
        if (::ReadFile(h, buf, static_cast<DWORD>(std::min(cap, windows::max_io)), &got, nullptr)) {
            n = got;
        } else if (DWORD err = ::GetLastError(); err != ERROR_HANDLE_EOF && err != ERROR_BROKEN_PIPE) {
            windows::throw_io_error("cannot read " + quoted_name(name_), err);
        }
    }
    if (n == 0 && size_ && shrank(h, *size_)) {
        throw io_error("cannot read " + operand_name(name_) + ": " + std::string(shrank_while_read));
    }
    return n;
}

void check_input(const std::string& name) {
    if (name == standard_input_name) {
        HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        BY_HANDLE_FILE_INFORMATION info{};
        if (in != nullptr && in != INVALID_HANDLE_VALUE && ::GetFileType(in) == FILE_TYPE_DISK &&
            ::GetFileInformationByHandle(in, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw_io_error("cannot read " + std::string(standard_input_in_messages), EISDIR);
        }
        return;
    }
    if (is_device_path(name)) return;
    ::CloseHandle(open_for_reading(name));
}

std::optional<std::uint64_t> regular_file_size(const std::string& name) {
    if (name == standard_input_name) return stdin_file_size();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(windows::utf16_of(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return std::nullopt;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace stddev::platform
